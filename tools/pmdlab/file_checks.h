// What pmdlab checks about the files a verb reads and writes before the
// module or the PMD code gets them, so that a failure names the file and the
// reason in words.
#ifndef TOOLS_PMDLAB_FILE_CHECKS_H
#define TOOLS_PMDLAB_FILE_CHECKS_H

#include <cstdint>
#include <string>
#include <vector>

namespace pmdlab {

// What errno says, in the words pmdlab uses ("no such file", "the disk is
// full", ...).
std::string ErrnoText(int error);

// Why a file cannot be read: "no such file", "is a directory", "is not a
// regular file", "permission denied", ... Empty when it opens for reading.
std::string ReadProblem(const std::string &path);

// Why a file could not be written, for a write that failed with savedErrno
// (0 when unknown, as after the module's own export): a directory in the
// way, a missing folder, a read-only file or folder, a disk without room for
// bytesNeeded more bytes, or what errno said.
std::string WriteProblem(const std::string &path, int savedErrno, uint64_t bytesNeeded);

// Paths are taken as the reads and writes take them: converted the same way
// (backslashes are separators on every system), and for a write through
// its symbolic links, dangling ones too.

// True when both names lead to one existing file (the same device and file
// number, or volume and file index on Windows), whatever their spelling.
bool SameFile(const std::string &a, const std::string &b);

// Why a verb refuses to write output: it is one of the inputs (unless
// force), or a directory. Empty when the write may go ahead.
std::string OutputProblem(const std::string &output, const std::vector<std::string> &inputs,
                          bool force);

// The size of a file, 0 when it cannot be told.
uint64_t FileSize(const std::string &path);

}  // namespace pmdlab

#endif
