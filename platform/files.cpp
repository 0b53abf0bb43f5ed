#include "platform/files.h"

#include <cstring>
#include <string>

#if defined(_WIN32)
#include <windows.h>
#endif

namespace platform {

std::FILE *OpenFile(const char *path, const char *mode) {
    if (!path) return nullptr;
#if defined(_WIN32)
    return std::fopen(path, mode);
#else
    std::string unixPath(path);
    for (char &c : unixPath)
        if (c == '\\') c = '/';
    return std::fopen(unixPath.c_str(), mode);
#endif
}

std::size_t PathCharLength(const char *text) {
#if defined(_WIN32)
    // The system's code page decides, as it does for fopen.
    return IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] ? 2 : 1;
#else
    (void)text;
    return 1;
#endif
}

std::size_t DirectoryPartLength(const char *path) {
    if (!path) return 0;
    std::size_t end = 0;
    for (std::size_t i = 0; path[i]; i += PathCharLength(path + i)) {
#if defined(_WIN32)
        if (path[i] == '\\') end = i + 1;
#else
        if (path[i] == '\\' || path[i] == '/') end = i + 1;
#endif
    }
    return end;
}

namespace {

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

const char *SkipCurrentDirectory(const char *path) {
    while (path[0] == '.' && IsSeparator(path[1])) path += 2;
    return path;
}

// Up to and including the last separator of either kind.
std::size_t AnyDirectoryPartLength(const char *path) {
    std::size_t end = 0;
    for (std::size_t i = 0; path[i]; i += PathCharLength(path + i))
        if (IsSeparator(path[i])) end = i + 1;
    return end;
}

bool IsAbsolute(const char *path) {
    const unsigned char c = static_cast<unsigned char>(path[0]);
    const bool drive = (c | 0x20) >= 'a' && (c | 0x20) <= 'z' && path[1] == ':';
    return IsSeparator(path[0]) || drive;
}

bool ClimbsOut(const char *relative) {
    const char *part = relative;
    for (std::size_t i = 0;; i += PathCharLength(relative + i)) {
        if (!relative[i] || IsSeparator(relative[i])) {
            if (relative + i - part == 2 && part[0] == '.' && part[1] == '.') return true;
            if (!relative[i]) return false;
            part = relative + i + 1;
        }
    }
}

}  // namespace

const char *PathBelowDirectoryOf(const char *file, const char *target) {
    if (!file || !target) return nullptr;
    file = SkipCurrentDirectory(file);
    target = SkipCurrentDirectory(target);
    const std::size_t dirLength = AnyDirectoryPartLength(target);
    if (dirLength == 0 && IsAbsolute(file)) return nullptr;
    for (std::size_t i = 0; i < dirLength;) {
        const std::size_t n = PathCharLength(target + i);
        if (IsSeparator(target[i])) {
            if (!IsSeparator(file[i])) return nullptr;
        } else if (std::memcmp(file + i, target + i, n) != 0) {
            return nullptr;  // a NUL in file differs as well
        }
        i += n;
    }
    const char *rest = file + dirLength;
    return ClimbsOut(rest) ? nullptr : rest;
}

void UseForwardSlashes(char *path) {
    if (!path) return;
    for (std::size_t i = 0; path[i]; i += PathCharLength(path + i))
        if (path[i] == '\\') path[i] = '/';
}

char *ReadTextLine(char *buffer, int size, std::FILE *file) {
#if defined(_WIN32)
    return std::fgets(buffer, size, file);
#else
    // Read as fgets would, but a CR followed by LF counts as the LF alone, and
    // does not use up room in the buffer.
    if (size <= 1) return nullptr;
    // fgets does not say how much it stored, and the line may hold NULs: the
    // buffer is filled with LFs first. The first LF is the line's own when the
    // terminating NUL follows it; otherwise it is filler right behind that NUL.
    std::memset(buffer, '\n', static_cast<std::size_t>(size));
    if (!std::fgets(buffer, size, file)) return nullptr;
    const std::size_t room = static_cast<std::size_t>(size);
    const char *lf = static_cast<const char *>(std::memchr(buffer, '\n', room));
    std::size_t stored = room - 1;
    if (lf) {
        const std::size_t at = static_cast<std::size_t>(lf - buffer);
        stored = at + 1 < room && buffer[at + 1] == '\0' ? at + 1 : at - 1;
    }
    if (stored >= 2 && buffer[stored - 1] == '\n' && buffer[stored - 2] == '\r') {
        buffer[stored - 2] = '\n';
        buffer[stored - 1] = '\0';
    } else if (stored == room - 1 && buffer[stored - 1] == '\r') {
        // The buffer filled up on a CR: its LF, if it follows, takes its place.
        const int next = std::fgetc(file);
        if (next == '\n')
            buffer[stored - 1] = '\n';
        else if (next != EOF)
            std::ungetc(next, file);
    }
    return buffer;
#endif
}

}  // namespace platform
