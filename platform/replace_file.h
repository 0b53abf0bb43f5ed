// File operations the PMD writer and reader need beyond the C library:
// 64-bit file sizes and replacing a file in one step.
#ifndef PLATFORM_REPLACE_FILE_H
#define PLATFORM_REPLACE_FILE_H

#include <cstdint>
#include <cstdio>

namespace platform {

// Bytes from the current position to the end of an open file; the position
// is kept. False when the file cannot seek (a pipe) or the size is unknown.
bool RemainingBytes(std::FILE *file, uint64_t *remaining);

// Renames `from` over `to`, replacing an existing `to`. Both paths are taken
// the Windows way, as OpenFile takes them. False when nothing was renamed.
bool RenameOver(const char *from, const char *to);

// Removes a file; false when it could not be removed.
bool RemoveFile(const char *path);

}  // namespace platform

#endif
