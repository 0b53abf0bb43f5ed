#include "platform/replace_file.h"

#include <cerrno>
#include <cstring>
#include <ctime>

#include <fcntl.h>
#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#else
#include <stdlib.h>
#include <sys/file.h>
#include <unistd.h>
#endif

namespace platform {

bool RemainingBytes(std::FILE *file, uint64_t *remaining) {
    if (!file || !remaining) return false;
    // A regular file's size comes from the system: seeking to the end reads
    // the last block, which the reader then reads again.
#if defined(_WIN32)
    struct _stat64 info;
    const bool regular = _fstat64(_fileno(file), &info) == 0 && (info.st_mode & _S_IFMT) == _S_IFREG;
    const int64_t at = regular ? _ftelli64(file) : -1;
#else
    struct stat info;
    const bool regular = fstat(fileno(file), &info) == 0 && S_ISREG(info.st_mode);
    const off_t at = regular ? ftello(file) : -1;
#endif
    if (at >= 0 && info.st_size >= at) {
        *remaining = static_cast<uint64_t>(info.st_size - at);
        return true;
    }
#if defined(_WIN32)
    // long is 32 bits here: go through the 64-bit calls.
    const int64_t here = _ftelli64(file);
    if (here < 0 || _fseeki64(file, 0, SEEK_END) != 0) return false;
    const int64_t end = _ftelli64(file);
    if (_fseeki64(file, here, SEEK_SET) != 0 || end < here) return false;
#else
    const off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
    if (fseeko(file, here, SEEK_SET) != 0 || end < here) return false;
#endif
    *remaining = static_cast<uint64_t>(end - here);
    return true;
}

bool RenameOver(const char *from, const char *to) {
    char nativeFrom[kMaxPath], nativeTo[kMaxPath];
    if (!NativePath(from, nativeFrom, sizeof nativeFrom) || !NativePath(to, nativeTo, sizeof nativeTo))
        return false;
#if defined(_WIN32)
    // rename() refuses an existing target on Windows.
    return MoveFileExA(nativeFrom, nativeTo, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(nativeFrom, nativeTo) == 0;
#endif
}

bool RemoveFile(const char *path) {
    char native[kMaxPath];
    if (!NativePath(path, native, sizeof native)) return false;
    return std::remove(native) == 0;
}

namespace {

// A name of its own for each try: the clock, the process and the try mixed.
uint32_t TemporaryNumber(unsigned attempt) {
    uint64_t seed = static_cast<uint64_t>(std::time(nullptr));
#if defined(_WIN32)
    LARGE_INTEGER ticks;
    if (QueryPerformanceCounter(&ticks)) seed ^= static_cast<uint64_t>(ticks.QuadPart) << 7;
    seed ^= static_cast<uint64_t>(GetCurrentProcessId()) << 32;
    seed ^= static_cast<uint64_t>(GetCurrentThreadId()) << 16;
#else
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    seed ^= static_cast<uint64_t>(now.tv_nsec) << 7 ^ static_cast<uint64_t>(now.tv_sec) << 40;
    seed ^= static_cast<uint64_t>(getpid()) << 32;
#endif
    uintptr_t here = reinterpret_cast<uintptr_t>(&seed);  // differs between threads
    seed ^= static_cast<uint64_t>(here);
    seed += 0x9E3779B97F4A7C15ull * (attempt + 1);
    seed ^= seed >> 31;
    seed *= 0xBF58476D1CE4E5B9ull;
    seed ^= seed >> 29;
    return static_cast<uint32_t>(seed);
}

// Tries before giving up when every name is taken: far more than anything
// but a deliberate flood of exactly these names leaves in the way.
constexpr unsigned kAttempts = 64;

// The target while it is held open: its size, its number of links, and
// reads and writes at an offset, one set of calls per system.
#if defined(_WIN32)
using Handle = HANDLE;
const Handle kNoHandle = INVALID_HANDLE_VALUE;

bool SizeOf(Handle h, uint64_t *size) {
    LARGE_INTEGER n;
    if (!GetFileSizeEx(h, &n)) return false;
    *size = static_cast<uint64_t>(n.QuadPart);
    return true;
}

bool At(Handle h, uint64_t offset) {
    LARGE_INTEGER to;
    to.QuadPart = static_cast<LONGLONG>(offset);
    return SetFilePointerEx(h, to, nullptr, FILE_BEGIN) != 0;
}

bool ReadAt(Handle h, uint64_t offset, char *bytes, std::size_t n) {
    DWORD got = 0;
    return At(h, offset) && ReadFile(h, bytes, static_cast<DWORD>(n), &got, nullptr) && got == n;
}

bool WriteAt(Handle h, uint64_t offset, const char *bytes, std::size_t n) {
    DWORD put = 0;
    return At(h, offset) && WriteFile(h, bytes, static_cast<DWORD>(n), &put, nullptr) && put == n;
}

bool SetSize(Handle h, uint64_t size) { return At(h, size) && SetEndOfFile(h) != 0; }
bool Settle(Handle h) { return FlushFileBuffers(h) != 0; }
void CloseHandleOf(Handle h) { CloseHandle(h); }
#else
using Handle = int;
const Handle kNoHandle = -1;

bool SizeOf(Handle fd, uint64_t *size) {
    struct stat info;
    if (fstat(fd, &info) != 0) return false;
    *size = static_cast<uint64_t>(info.st_size);
    return true;
}

bool ReadAt(Handle fd, uint64_t offset, char *bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t got = pread(fd, bytes, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        offset += static_cast<uint64_t>(got);
        n -= static_cast<std::size_t>(got);
    }
    return true;
}

bool WriteAt(Handle fd, uint64_t offset, const char *bytes, std::size_t n) {
    while (n > 0) {
        const ssize_t put = pwrite(fd, bytes, n, static_cast<off_t>(offset));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        bytes += put;
        offset += static_cast<uint64_t>(put);
        n -= static_cast<std::size_t>(put);
    }
    return true;
}

bool SetSize(Handle fd, uint64_t size) { return ftruncate(fd, static_cast<off_t>(size)) == 0; }
// A file system that finds out late that the blocks are not there says so here.
bool Settle(Handle fd) { return fdatasync(fd) == 0 || errno == EINVAL; }
void CloseHandleOf(Handle fd) { close(fd); }
#endif

// Copies bytes [from, to) of the temporary to the same place in the target.
bool CopyRange(Handle in, Handle out, uint64_t from, uint64_t to) {
    char block[1 << 15];
    for (uint64_t at = from; at < to;) {
        const std::size_t n = static_cast<std::size_t>(to - at < sizeof block ? to - at : sizeof block);
        if (!ReadAt(in, at, block, n) || !WriteAt(out, at, block, n)) return false;
        at += n;
    }
    return true;
}

// Puts the finished temporary's bytes into the held target in place, so its
// other links see them. Nothing of the old bytes goes before the new ones
// are sure to fit: room is taken first (and the part beyond the old end
// written), and on a failure there the target is cut back to its old size,
// unchanged. False with errno from the call that failed.
bool CopyInto(Handle in, Handle out) {
    uint64_t oldSize = 0, newSize = 0;
    if (!SizeOf(out, &oldSize) || !SizeOf(in, &newSize)) return false;
    const auto undo = [&] {
        const int saved = errno;
        SetSize(out, oldSize);
        errno = saved;
        return false;
    };
#if defined(__linux__)
    if (newSize > 0 && fallocate(out, FALLOC_FL_KEEP_SIZE, 0, static_cast<off_t>(newSize)) != 0 &&
        errno != EOPNOTSUPP && errno != ENOSYS)
        return undo();
#endif
    if (newSize > oldSize && (!CopyRange(in, out, oldSize, newSize) || !Settle(out))) return undo();
    if (!CopyRange(in, out, 0, newSize < oldSize ? newSize : oldSize)) return false;
    if (newSize < oldSize && !SetSize(out, newSize)) return false;
    return true;
}

}  // namespace

std::FILE *CreateNewFile(const char *path, bool *taken) {
    if (taken) *taken = false;
    char native[kMaxPath];
    if (!NativePath(path, native, sizeof native)) return nullptr;
#if defined(_WIN32)
    HANDLE h = CreateFileA(native, GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (taken) *taken = error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
        return nullptr;
    }
    const int fd = _open_osfhandle(reinterpret_cast<intptr_t>(h), _O_BINARY | _O_WRONLY);
    if (fd < 0) {
        CloseHandle(h);
        DeleteFileA(native);
        return nullptr;
    }
    std::FILE *file = _fdopen(fd, "wb");
    if (!file) {
        _close(fd);
        DeleteFileA(native);
    }
#else
    // O_EXCL: a name that exists, a link too (dangling or not), is refused.
    const int fd = open(native, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0) {
        if (taken) *taken = errno == EEXIST;
        return nullptr;
    }
    std::FILE *file = fdopen(fd, "wb");
    if (!file) {
        close(fd);
        unlink(native);
    }
#endif
    return file;
}

FileReplacement::~FileReplacement() { Discard(); }

void FileReplacement::Discard() {
    const int saved = errno;  // the failure that led here is the one to tell
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (temp_[0]) std::remove(temp_);
    temp_[0] = 0;
    errno = saved;
}

ReplaceStatus FileReplacement::Begin(const char *target) {
    Discard();
    haveTarget_ = false;
    // A link, live or dangling, is followed: the file it names is the one
    // replaced (or made), and the link stays.
    if (!target || !*target || !WriteTargetPath(target, target_, sizeof target_))
        return ReplaceStatus::kCannotCreate;

#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesA(target_);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE))
            return ReplaceStatus::kRefused;
        haveTarget_ = true;
        mode_ = attributes;
    }
#else
    struct stat info;
    if (stat(target_, &info) == 0) {
        if (!S_ISREG(info.st_mode)) return ReplaceStatus::kRefused;
        // Marked read-only (no write bit for anyone) stays so, for root too.
        if ((info.st_mode & 0222) == 0 || access(target_, W_OK) != 0) return ReplaceStatus::kRefused;
        haveTarget_ = true;
        mode_ = info.st_mode & 07777;
        owner_ = static_cast<long>(info.st_uid);
        group_ = static_cast<long>(info.st_gid);
    }
#endif

    // "~XXXXXXXX.tmp" in the target's folder (Windows takes '/' as a
    // separator too).
    std::size_t dir = 0;
    for (std::size_t i = 0; target_[i]; i += PathCharLength(target_ + i))
        if (target_[i] == '\\' || target_[i] == '/') dir = i + 1;
    static const char kPattern[] = "~00000000.tmp";
    if (dir + sizeof kPattern > sizeof temp_) {
        errno = ENAMETOOLONG;
        return ReplaceStatus::kCannotCreate;
    }
    std::memcpy(temp_, target_, dir);
    for (unsigned attempt = 0; attempt < kAttempts; ++attempt) {
        std::snprintf(temp_ + dir, sizeof temp_ - dir, "~%08x.tmp",
                      static_cast<unsigned>(TemporaryNumber(attempt)));
        bool taken = false;
        file_ = CreateNewFile(temp_, &taken);
        if (file_) return ReplaceStatus::kOk;
        if (!taken) break;  // not a name in the way: the folder refuses
    }
    temp_[0] = 0;
    return ReplaceStatus::kCannotCreate;
}

ReplaceStatus FileReplacement::RenameTemp() {
#if defined(_WIN32)
    // The target's hidden, system and archive marks go over with the bytes.
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (haveTarget_ && (mode_ & kept)) SetFileAttributesA(temp_, static_cast<DWORD>(mode_ & kept));
    const bool moved = MoveFileExA(temp_, target_, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool moved = std::rename(temp_, target_) == 0;
#endif
    if (!moved) return ReplaceStatus::kCannotReplace;
    temp_[0] = 0;
    return ReplaceStatus::kOk;
}

ReplaceStatus FileReplacement::CopyTempInto(void *held) {
    const Handle out = *static_cast<Handle *>(held);
#if defined(_WIN32)
    const Handle in = CreateFileA(temp_, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
#else
    const Handle in = open(temp_, O_RDONLY | O_CLOEXEC);
#endif
    if (in == kNoHandle) return ReplaceStatus::kWriteFailed;
    const bool copied = CopyInto(in, out);
    const int saved = errno;
    CloseHandleOf(in);
    errno = saved;
    return copied ? ReplaceStatus::kOk : ReplaceStatus::kWriteFailed;
}

#if defined(_WIN32)
ReplaceStatus FileReplacement::PutInPlace() {
    HANDLE h = CreateFileA(target_, GENERIC_READ | GENERIC_WRITE,
                           FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                           OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    // Not there, or not to be opened now: the rename decides.
    if (h == INVALID_HANDLE_VALUE) return RenameTemp();
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(h, &info) || info.nNumberOfLinks <= 1) {
        CloseHandle(h);  // a rename needs the name free of our handle
        return RenameTemp();
    }
    // Other writers of this file wait here; the copy is theirs after ours.
    OVERLAPPED whole{};
    if (!LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK, 0, MAXDWORD, MAXDWORD, &whole)) {
        CloseHandle(h);
        return ReplaceStatus::kCannotReplace;
    }
    const ReplaceStatus status = CopyTempInto(&h);
    UnlockFileEx(h, 0, MAXDWORD, MAXDWORD, &whole);
    CloseHandle(h);
    return status;
}
#else
ReplaceStatus FileReplacement::PutInPlace() {
    // A few rounds: another writer may put a new file under the name while
    // this one waits for the old one.
    for (int round = 0; round < 64; ++round) {
        int fd = open(target_, O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
        if (fd < 0) {
            if (errno == ENOENT) return RenameTemp();
            return errno == EACCES || errno == EPERM || errno == EISDIR ? ReplaceStatus::kRefused
                                                                         : ReplaceStatus::kCannotReplace;
        }
        // One writer at a time: a copy into the file and a rename over its
        // name must not interleave with another writer's.
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat held, named;
        if (fstat(fd, &held) != 0 || !S_ISREG(held.st_mode)) {
            close(fd);
            return ReplaceStatus::kRefused;
        }
        if (held.st_nlink == 0 || stat(target_, &named) != 0 || named.st_dev != held.st_dev ||
            named.st_ino != held.st_ino) {
            close(fd);  // replaced while we waited: hold the new one
            continue;
        }
        const ReplaceStatus status = held.st_nlink > 1 ? CopyTempInto(&fd) : RenameTemp();
        const int saved = errno;
        close(fd);
        errno = saved;
        return status;
    }
    return ReplaceStatus::kCannotReplace;
}
#endif

ReplaceStatus FileReplacement::Commit() {
    if (!file_) return ReplaceStatus::kCannotCreate;
    const bool written = !std::ferror(file_);
#if !defined(_WIN32)
    if (written && haveTarget_) {
        // The target's owner and group where the system lets us (as root),
        // else its group; then its mode, without set-id bits for a file
        // that did not get the target's owner.
        const int fd = fileno(file_);
        unsigned long mode = mode_;
        if (fchown(fd, static_cast<uid_t>(owner_), static_cast<gid_t>(group_)) != 0) {
            mode &= ~06000ul;
            if (fchown(fd, static_cast<uid_t>(-1), static_cast<gid_t>(group_)) != 0) mode &= ~02000ul;
        }
        const bool modeSet = fchmod(fd, static_cast<mode_t>(mode)) == 0;
        (void)modeSet;  // else the umask's mode stays
    }
#endif
    const bool closed = std::fclose(file_) == 0;  // the last bytes reach the disk here
    file_ = nullptr;
    if (!written || !closed) {
        Discard();
        return ReplaceStatus::kWriteFailed;
    }
    const ReplaceStatus status = PutInPlace();
    Discard();  // after a copy the temporary is left; after a rename it is gone
    return status;
}

ReplaceStatus ReplaceFileWith(const char *path, const void *bytes, std::size_t size) {
    FileReplacement replacement;
    const ReplaceStatus status = replacement.Begin(path);
    if (status != ReplaceStatus::kOk) return status;
    if (size > 0 && std::fwrite(bytes, 1, size, replacement.file()) != size)
        return ReplaceStatus::kWriteFailed;  // the temporary goes with the replacement
    return replacement.Commit();
}

}  // namespace platform
