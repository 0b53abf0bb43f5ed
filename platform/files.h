// Opening files named the Windows way on every platform.
#ifndef PLATFORM_FILES_H
#define PLATFORM_FILES_H

#include <cstddef>
#include <cstdio>

namespace platform {

// fopen; on POSIX backslashes in the path open as '/'.
std::FILE *OpenFile(const char *path, const char *mode);

// Length of the directory part of a path: up to and including its last
// separator ('\\' on Windows; '\\' or '/' elsewhere). 0 when it has none.
std::size_t DirectoryPartLength(const char *path);

// fgets as Windows text mode delivers it: a CR before the LF is dropped on
// POSIX (Windows does it in the C library). Null at end of file.
char *ReadTextLine(char *buffer, int size, std::FILE *file);

}  // namespace platform

#endif
