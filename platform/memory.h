// What the system can do for large blocks of memory.
#ifndef PLATFORM_MEMORY_H
#define PLATFORM_MEMORY_H

#include <cstddef>

namespace platform {

// Asks the system to back the block, not touched yet, with large pages
// where it can: a model of a million vertices otherwise spends more time
// taking its pages one by one than reading them. A hint; nothing changes
// where the system has no such pages.
void AdviseLargeBlock(void *block, std::size_t bytes);

}  // namespace platform

#endif
