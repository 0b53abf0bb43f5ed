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
#include <unistd.h>
#endif

namespace platform {

bool RemainingBytes(std::FILE *file, uint64_t *remaining) {
    if (!file || !remaining) return false;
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

// Copies the finished temporary into the target in place (its other links
// see the new bytes). False when a read or write fails.
bool CopyInto(const char *from, const char *to) {
    std::FILE *in = std::fopen(from, "rb");
    if (!in) return false;
    std::FILE *out = std::fopen(to, "wb");  // truncates the file, keeps its links
    if (!out) {
        std::fclose(in);
        return false;
    }
    char block[1 << 15];
    bool ok = true;
    for (;;) {
        const std::size_t n = std::fread(block, 1, sizeof block, in);
        if (n > 0 && std::fwrite(block, 1, n, out) != n) ok = false;
        if (!ok || n < sizeof block) break;
    }
    if (std::ferror(in)) ok = false;
    std::fclose(in);
    if (std::fclose(out) != 0) ok = false;
    return ok;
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
    if (file_) {
        std::fclose(file_);
        file_ = nullptr;
    }
    if (temp_[0]) std::remove(temp_);
    temp_[0] = 0;
}

ReplaceStatus FileReplacement::Begin(const char *target) {
    Discard();
    haveTarget_ = inPlace_ = false;
    if (!target || !*target || !NativePath(target, target_, sizeof target_))
        return ReplaceStatus::kCannotCreate;

#if defined(_WIN32)
    const DWORD attributes = GetFileAttributesA(target_);
    if (attributes != INVALID_FILE_ATTRIBUTES) {
        if (attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DEVICE))
            return ReplaceStatus::kRefused;
        haveTarget_ = true;
        mode_ = attributes;
        HANDLE h = CreateFileA(target_, 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                               nullptr, OPEN_EXISTING, 0, nullptr);
        if (h != INVALID_HANDLE_VALUE) {
            BY_HANDLE_FILE_INFORMATION info;
            if (GetFileInformationByHandle(h, &info)) inPlace_ = info.nNumberOfLinks > 1;
            CloseHandle(h);
        }
    }
#else
    struct stat info;
    if (lstat(target_, &info) == 0 && S_ISLNK(info.st_mode)) {
        // The file the link names is the one to replace; the link stays.
        char resolved[kMaxPath];
        if (realpath(target_, resolved)) std::memcpy(target_, resolved, std::strlen(resolved) + 1);
    }
    if (stat(target_, &info) == 0) {
        if (!S_ISREG(info.st_mode)) return ReplaceStatus::kRefused;
        // Marked read-only (no write bit for anyone) stays so, for root too.
        if ((info.st_mode & 0222) == 0 || access(target_, W_OK) != 0) return ReplaceStatus::kRefused;
        haveTarget_ = true;
        inPlace_ = info.st_nlink > 1;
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
    if (dir + sizeof kPattern > sizeof temp_) return ReplaceStatus::kCannotCreate;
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

ReplaceStatus FileReplacement::Commit() {
    if (!file_) return ReplaceStatus::kCannotCreate;
    const bool written = !std::ferror(file_);
#if !defined(_WIN32)
    if (written && haveTarget_ && !inPlace_) {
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
    if (inPlace_) {
        const bool copied = CopyInto(temp_, target_);
        Discard();
        return copied ? ReplaceStatus::kOk : ReplaceStatus::kWriteFailed;
    }
#if defined(_WIN32)
    // The target's hidden, system and archive marks go over with the bytes.
    const DWORD kept = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE;
    if (haveTarget_ && (mode_ & kept)) SetFileAttributesA(temp_, static_cast<DWORD>(mode_ & kept));
    const bool moved = MoveFileExA(temp_, target_, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    const bool moved = std::rename(temp_, target_) == 0;
#endif
    if (!moved) {
        Discard();
        return ReplaceStatus::kCannotReplace;
    }
    temp_[0] = 0;
    return ReplaceStatus::kOk;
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
