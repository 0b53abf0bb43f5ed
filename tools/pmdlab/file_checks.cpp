#include "tools/pmdlab/file_checks.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <algorithm>
#include <string>

#if defined(_WIN32)
#include <process.h>
#include <windows.h>
#else
#include <sys/resource.h>
#include <unistd.h>
#endif

#include "platform/files.h"
#include "platform/replace_file.h"

namespace pmdlab {
namespace {

// Every question about a path asks about the file the reads and writes
// reach: the path converted as they convert it.
std::string Native(const std::string &path) {
    char native[platform::kMaxPath];
    return platform::NativePath(path.c_str(), native, sizeof native) ? std::string(native) : path;
}

#if defined(_WIN32)
using StatRecord = struct _stati64;
int StatNative(const std::string &native, StatRecord *record) { return _stati64(native.c_str(), record); }
#else
using StatRecord = struct stat;
int StatNative(const std::string &native, StatRecord *record) { return stat(native.c_str(), record); }
#endif

unsigned long ProcessId() {
#if defined(_WIN32)
    return static_cast<unsigned long>(_getpid());
#else
    return static_cast<unsigned long>(getpid());
#endif
}

int StatOf(const std::string &path, StatRecord *record) {
    if (path.size() >= platform::kMaxPath) {
        errno = ENAMETOOLONG;
        return -1;
    }
    return StatNative(Native(path), record);
}

}  // namespace

std::string ErrnoText(int error) {
    switch (error) {
    case ENOENT: return "no such file";
    case EISDIR: return "is a directory";
    case EACCES:
    case EPERM: return "permission denied";
    case ENOSPC: return "the disk is full";
#if defined(EDQUOT)
    case EDQUOT: return "the disk quota is used up";
#endif
    case EROFS: return "the file system is read-only";
    case ENOTDIR: return "a part of the path is not a directory";
    case ENAMETOOLONG: return "the name is too long";
    case EMFILE:
    case ENFILE: return "too many open files";
    case EIO: return "an input/output error";
    case EFBIG: return "the file would be larger than the system allows";
    case ELOOP: return "too many levels of symbolic links";
    default: return std::strerror(error);
    }
}

namespace {

bool IsSeparator(char c) {
#if defined(_WIN32)
    return c == '\\' || c == '/';
#else
    return c == '/';
#endif
}

// The folder a file is created in: "." for a bare name.
std::string FolderOf(const std::string &path) {
    // Scans back to the last separator, then drops the separators before the name but keeps a lone
    // one, so the root stays a folder: "/work//a.pmd" gives "/work", "/a.pmd" gives "/".
    std::size_t end = path.size();
    while (end > 0 && !IsSeparator(path[end - 1])) --end;
    if (end == 0) return ".";
    std::string folder = path.substr(0, end);
    while (folder.size() > 1 && IsSeparator(folder.back())) folder.pop_back();
#if defined(_WIN32)
    if (folder.size() == 2 && folder[1] == ':') folder += '\\';  // "C:" alone is the current folder there
#endif
    return folder;
}

// Makes a file of bytes bytes (at least a block, at most 16 MiB) in folder
// and removes it: 0 when all went well, else the errno of the call that
// failed.
int ProbeWrite(const std::string &folder, uint64_t bytes) {
    static unsigned counter = 0;
    const std::string name = folder + (IsSeparator(folder.back()) ? "" : "/") + ".pmdlab-probe-" +
                             std::to_string(ProcessId()) + "-" + std::to_string(++counter);
    errno = 0;
    std::FILE *file = platform::CreateNewFile(name.c_str());
    if (!file) return errno ? errno : EACCES;
    const uint64_t want = std::min<uint64_t>(std::max<uint64_t>(bytes, 4096), uint64_t(16) << 20);
    static const char block[4096] = {0};
    int error = 0;
    for (uint64_t done = 0; done < want && error == 0; done += sizeof block) {
        errno = 0;
        if (std::fwrite(block, 1, sizeof block, file) != sizeof block) error = errno ? errno : EIO;
    }
    errno = 0;
    if (error == 0 && std::fflush(file) != 0) error = errno ? errno : EIO;
    errno = 0;
    if (std::fclose(file) != 0 && error == 0) error = errno ? errno : EIO;
    platform::RemoveFile(name.c_str());
    return error;
}

// A write of bytes that the process's file-size limit stops.
bool BeyondSizeLimit(uint64_t bytes) {
#if defined(_WIN32)
    (void)bytes;
    return false;
#else
    struct rlimit limit;
    return bytes > 0 && getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY &&
           static_cast<uint64_t>(limit.rlim_cur) < bytes;
#endif
}

bool ReadOnlyFile(const std::string &path, const StatRecord &record) {
#if defined(_WIN32)
    (void)record;
    const DWORD attributes = GetFileAttributesA(Native(path).c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY);
#else
    (void)path;
    return (record.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0;
#endif
}

bool FolderWritable(const std::string &folder) {
#if defined(_WIN32)
    (void)folder;
    return true;  // no cheap question on Windows; the write said why
#else
    return access(folder.c_str(), W_OK) == 0;
#endif
}

struct FileIdentity {
    uint64_t volume = 0, file = 0;
};

bool IdentityOf(const std::string &path, FileIdentity *id) {
#if defined(_WIN32)
    // st_ino is always 0 there: ask for the volume and the file index.
    HANDLE h = CreateFileA(Native(path).c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                           nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (h == INVALID_HANDLE_VALUE) return false;
    BY_HANDLE_FILE_INFORMATION info;
    const bool ok = GetFileInformationByHandle(h, &info) != 0;
    CloseHandle(h);
    if (!ok) return false;
    id->volume = info.dwVolumeSerialNumber;
    id->file = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;
#else
    StatRecord record;
    if (StatOf(path, &record) != 0) return false;
    id->volume = static_cast<uint64_t>(record.st_dev);
    id->file = static_cast<uint64_t>(record.st_ino);
#endif
    return true;
}

}  // namespace

std::string ReadProblem(const std::string &path) {
    if (path.empty()) return "the name is empty";
    StatRecord record;
    if (StatOf(path, &record) != 0) return ErrnoText(errno);
    if (S_ISDIR(record.st_mode)) return "is a directory";
    // A device or a pipe has no end a reader could rely on.
    if (!S_ISREG(record.st_mode)) return "is not a regular file";
    errno = 0;
    std::FILE *file = platform::OpenFile(path.c_str(), "rb");
    if (!file) return ErrnoText(errno ? errno : EACCES);
    std::fclose(file);
    return std::string();
}

std::string WriteProblem(const std::string &path, int savedErrno, uint64_t bytesNeeded) {
    // The file the write went to: through links, dangling ones too.
    char reached[platform::kMaxPath];
    errno = 0;
    if (!platform::WriteTargetPath(path.c_str(), reached, sizeof reached))
        return ErrnoText(errno ? errno : ENAMETOOLONG);
    const std::string target = reached;
    StatRecord record;
    const bool exists = StatNative(target, &record) == 0;
    if (!exists && errno == ENAMETOOLONG) return ErrnoText(ENAMETOOLONG);
    if (exists && S_ISDIR(record.st_mode)) return "is a directory";
    if (exists && !S_ISREG(record.st_mode)) return "is not a regular file";
    const std::string folder = FolderOf(target);
    StatRecord folderRecord;
    if (StatNative(folder, &folderRecord) != 0 || !S_ISDIR(folderRecord.st_mode))
        return "the folder " + folder + " does not exist";
    if (exists && ReadOnlyFile(target, record)) return "permission denied (the file is read-only)";
    if (!FolderWritable(folder)) return "permission denied (the folder is not writable)";
    if (savedErrno == ENAMETOOLONG || savedErrno == EFBIG) return ErrnoText(savedErrno);
    if (savedErrno == 0 && BeyondSizeLimit(bytesNeeded)) return ErrnoText(EFBIG);
    // A write whose reason was not kept (the module's own) is made again
    // beside the target, so the reason is the system's, never a guess.
    const int error = savedErrno != 0 ? savedErrno : ProbeWrite(folder, bytesNeeded);
    if (error == ENOENT) return "no such file or directory (the folder " + folder + " takes no new files)";
    if (error != 0) return ErrnoText(error);
    return "a write failed";
}

// A name that does not exist has no identity, so a new output file never matches an input.
bool SameFile(const std::string &a, const std::string &b) {
    FileIdentity x, y;
    return IdentityOf(a, &x) && IdentityOf(b, &y) && x.volume == y.volume && x.file == y.file;
}

std::string OutputProblem(const std::string &output, const std::vector<std::string> &inputs,
                          bool force) {
    // What the write will reach, not the name as typed.
    char reached[platform::kMaxPath];
    // A name no write can take: the write says why.
    if (!platform::WriteTargetPath(output.c_str(), reached, sizeof reached)) return std::string();
    StatRecord record;
    if (StatNative(reached, &record) == 0 && S_ISDIR(record.st_mode)) return "is a directory";
    if (force) return std::string();
    for (const std::string &input : inputs)
        if (SameFile(reached, input))
            return output == input ? "is the input file (give --force to replace it)"
                                   : "is the input file " + input + " (give --force to replace it)";
    return std::string();
}

uint64_t FileSize(const std::string &path) {
    StatRecord record;
    if (StatOf(path, &record) != 0 || !S_ISREG(record.st_mode)) return 0;
    return static_cast<uint64_t>(record.st_size);
}

}  // namespace pmdlab
