// The size of an open file, asked of the system rather than found by
// seeking (a seek to the end reads the file's last block).
#ifndef PLATFORM_FILE_SIZE_H
#define PLATFORM_FILE_SIZE_H

#include <cstdint>
#include <cstdio>

namespace platform {

// Bytes of the regular file open as file; false for anything else.
bool FileBytes(std::FILE *file, uint64_t *bytes);

}  // namespace platform

#endif
