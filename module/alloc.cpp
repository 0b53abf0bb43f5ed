/*
 * Takes heap blocks through calloc, malloc and realloc and returns them through free, keeping a
 * count of those still held. The allocating functions turn away an overflowing product first and
 * then ask InjectedFailure, so a request that overflows is not counted as an attempt. A block
 * taken here must go back through Release, or the outstanding count stays too high.
 */
#include "module/alloc.h"

#include <cstdlib>
#include <cstring>

#include "platform/memory.h"

namespace pmd {
namespace {
long g_failAt = 0;
bool g_failFromThenOn = false;
long g_count = 0;
long g_outstanding = 0;

// From this size on a block is worth large pages (see AdviseLargeBlock).
constexpr std::size_t kLargeBlock = std::size_t(8) << 20;

// Counts before testing, so the first attempt after a reset is number 1: with g_failAt at 3,
// attempts 1 and 2 pass and 3 fails.
bool InjectedFailure() {
    ++g_count;
    if (g_failAt == 0) return false;
    return g_failFromThenOn ? g_count >= g_failAt : g_count == g_failAt;
}
}  // namespace

void *AllocZeroed(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    if (InjectedFailure()) return nullptr;
    // calloc may answer a zero size with null, which a caller would take for lack of memory, so at
    // least one byte is asked for.
    void *block = std::calloc(count ? count : 1, size ? size : 1);
    if (block) ++g_outstanding;
    if (block && count * size >= kLargeBlock) platform::AdviseLargeBlock(block, count * size);
    return block;
}

void *AllocUninitialized(std::size_t count, std::size_t size) {
    if (size != 0 && count > SIZE_MAX / size) return nullptr;
    if (InjectedFailure()) return nullptr;
    const std::size_t bytes = count * size;
    void *block = std::malloc(bytes != 0 ? bytes : 1);
    if (block) ++g_outstanding;
    if (block && bytes >= kLargeBlock) platform::AdviseLargeBlock(block, bytes);
    return block;
}

void *Reallocate(void *block, std::size_t oldCount, std::size_t newCount, std::size_t size) {
    if (!block) return AllocZeroed(newCount, size);
    if (size != 0 && newCount > SIZE_MAX / size) return nullptr;
    if (InjectedFailure()) return nullptr;
    const std::size_t bytes = newCount * size;
    // One block replaces another here, so the outstanding count stays as it is.
    void *grown = std::realloc(block, bytes != 0 ? bytes : 1);
    if (!grown) return nullptr;
    // realloc leaves the added tail undefined; growing 4 records of 8 bytes to 6 clears bytes 32
    // to 47.
    if (newCount > oldCount)
        std::memset(static_cast<char *>(grown) + oldCount * size, 0, (newCount - oldCount) * size);
    return grown;
}

void Release(void *block) {
    if (!block) return;
    --g_outstanding;
    std::free(block);
}

char *CopyText(const char *text, std::size_t length) {
    if (!text) return nullptr;
    char *copy = static_cast<char *>(AllocZeroed(length + 1, 1));
    if (copy) std::memcpy(copy, text, length);
    return copy;
}

char *CopyText(const char *text) { return text ? CopyText(text, std::strlen(text)) : nullptr; }

void SetAllocFailure(long n, bool fromThenOn) {
    g_failAt = n;
    g_failFromThenOn = fromThenOn;
    g_count = 0;
}

long AllocationsSinceReset() { return g_count; }
long OutstandingAllocations() { return g_outstanding; }

}  // namespace pmd
