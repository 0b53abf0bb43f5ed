// File operations the PMD writer and reader need beyond the C library:
// 64-bit file sizes and replacing a file in one step.
#ifndef PLATFORM_REPLACE_FILE_H
#define PLATFORM_REPLACE_FILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "platform/files.h"

namespace platform {

// Bytes from the current position to the end of an open file; the position
// is kept. False when the file cannot seek (a pipe) or the size is unknown.
bool RemainingBytes(std::FILE *file, uint64_t *remaining);

// Renames `from` over `to`, replacing an existing `to`. Both paths are taken
// the Windows way, as OpenFile takes them. False when nothing was renamed.
bool RenameOver(const char *from, const char *to);

// Removes a file; false when it could not be removed.
bool RemoveFile(const char *path);

// Creates a new file for writing; null when it cannot, with taken set when
// the name exists (a symbolic link too, dangling or not, which is never
// followed).
std::FILE *CreateNewFile(const char *path, bool *taken = nullptr);

enum class ReplaceStatus {
    kOk = 0,
    kRefused,       // the target is read-only, or not a regular file
    kCannotCreate,  // no temporary file could be made beside the target
    kWriteFailed,   // a write or the close failed: the target is as it was
    kCannotReplace  // the file is written but could not take the target's place
};

// Writes a file so that it replaces its target only once every byte is
// written: the bytes go to a new temporary file beside the target (created
// exclusively, never through a link, with a short name of its own whatever
// the target's length), which is then renamed over the target with the
// target's permissions. A target with more than one link is rewritten in
// place from the finished temporary, so its other names see the new bytes:
// only once room for all of them is taken, so a full disk leaves it as it
// was, and one writer at a time (writers at once leave one whole output).
// A symbolic link is followed, a dangling one too. A read-only target, a
// directory or a device is refused. Paths are taken the Windows way, as
// OpenFile takes them. Needs no heap: running out of memory never looks
// like a full disk. A failure leaves errno as the failed call set it.
class FileReplacement {
public:
    FileReplacement() = default;
    ~FileReplacement();  // an unfinished temporary is removed
    FileReplacement(const FileReplacement &) = delete;
    FileReplacement &operator=(const FileReplacement &) = delete;

    // Opens the temporary for target; file() then takes the bytes.
    ReplaceStatus Begin(const char *target);
    std::FILE *file() const { return file_; }
    // Closes the temporary and puts it in the target's place; on any failure
    // the temporary is gone and the target is as it was.
    ReplaceStatus Commit();

private:
    void Discard();
    ReplaceStatus PutInPlace();
    ReplaceStatus RenameTemp();
    ReplaceStatus CopyTempInto(void *held);

    std::FILE *file_ = nullptr;
    bool haveTarget_ = false;  // the target exists: its mode and owner go over
    unsigned long mode_ = 0;
    long owner_ = -1, group_ = -1;
    char target_[kMaxPath] = {0};  // native, links followed
    char temp_[kMaxPath] = {0};
};

// Writes size bytes as the whole new content of path through a
// FileReplacement; kOk when they all landed.
ReplaceStatus ReplaceFileWith(const char *path, const void *bytes, std::size_t size);

}  // namespace platform

#endif
