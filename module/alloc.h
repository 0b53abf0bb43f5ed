// The module's one way to take memory from the heap. Every table of an
// activation comes from here, so running out of memory is a return value,
// never an exception, and tests can make any allocation fail.
#ifndef MODULE_ALLOC_H
#define MODULE_ALLOC_H

#include <cstddef>
#include <cstdint>
#include <utility>

namespace pmd {

// count * size zero-filled bytes, or null (also when the product overflows).
void *AllocZeroed(std::size_t count, std::size_t size);
// count * size bytes left as they are, for a caller that fills every byte at
// once (a block read); null on failure or overflow.
void *AllocUninitialized(std::size_t count, std::size_t size);
// Grows or shrinks a block from AllocZeroed; new bytes are zero. Null on
// failure, and the old block stays valid.
void *Reallocate(void *block, std::size_t oldCount, std::size_t newCount, std::size_t size);
void Release(void *block);
// A heap copy of a NUL-ended text, or null.
char *CopyText(const char *text);
char *CopyText(const char *text, std::size_t length);

// Failure injection for tests: the n-th allocation from now on (1-based)
// fails; with fromThenOn every later one fails too. n = 0 switches it off.
void SetAllocFailure(long n, bool fromThenOn);
long AllocationsSinceReset();
// Blocks taken and not yet released, for leak checks in tests.
long OutstandingAllocations();

// Owner of a zero-filled array of plain records.
template <class T>
class Table {
public:
    Table() = default;
    explicit Table(std::size_t count) { Allocate(count); }
    Table(const Table &) = delete;
    Table &operator=(const Table &) = delete;
    Table(Table &&other) noexcept : items_(other.items_), count_(other.count_) {
        other.items_ = nullptr;
        other.count_ = 0;
    }
    Table &operator=(Table &&other) noexcept {
        if (this != &other) {
            Reset();
            std::swap(items_, other.items_);
            std::swap(count_, other.count_);
        }
        return *this;
    }
    ~Table() { Reset(); }

    // Replaces the contents by count zeroed records; false when out of memory
    // (the table is then empty). A count of 0 gives an empty table and true.
    bool Allocate(std::size_t count) {
        Reset();
        if (count == 0) return true;
        items_ = static_cast<T *>(AllocZeroed(count, sizeof(T)));
        if (!items_) return false;
        count_ = count;
        return true;
    }
    // Keeps the first records; new ones are zero. False leaves it unchanged.
    // Shrinking keeps the block as it is, so it needs no memory and cannot fail.
    bool Resize(std::size_t count) {
        if (count == 0) {
            Reset();
            return true;
        }
        if (count <= count_) {
            count_ = count;
            return true;
        }
        void *grown = Reallocate(items_, count_, count, sizeof(T));
        if (!grown) return false;
        items_ = static_cast<T *>(grown);
        count_ = count;
        return true;
    }
    void Reset() {
        Release(items_);
        items_ = nullptr;
        count_ = 0;
    }
    // Hands the array to a C-style owner.
    T *Detach() {
        T *items = items_;
        items_ = nullptr;
        count_ = 0;
        return items;
    }

    T *data() { return items_; }
    const T *data() const { return items_; }
    std::size_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    T &operator[](std::size_t i) { return items_[i]; }
    const T &operator[](std::size_t i) const { return items_[i]; }
    T *begin() { return items_; }
    T *end() { return items_ + count_; }
    const T *begin() const { return items_; }
    const T *end() const { return items_ + count_; }

private:
    T *items_ = nullptr;
    std::size_t count_ = 0;
};

// Owner of one heap text from CopyText.
class OwnedText {
public:
    OwnedText() = default;
    explicit OwnedText(char *text) : text_(text) {}
    OwnedText(const OwnedText &) = delete;
    OwnedText &operator=(const OwnedText &) = delete;
    OwnedText(OwnedText &&other) noexcept : text_(other.text_) { other.text_ = nullptr; }
    OwnedText &operator=(OwnedText &&other) noexcept {
        std::swap(text_, other.text_);
        return *this;
    }
    ~OwnedText() { Release(text_); }
    void Reset(char *text = nullptr) {
        Release(text_);
        text_ = text;
    }
    const char *get() const { return text_; }
    char *get() { return text_; }
    explicit operator bool() const { return text_ != nullptr; }

private:
    char *text_ = nullptr;
};

}  // namespace pmd

#endif
