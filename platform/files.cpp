#include "platform/files.h"

#include <cstring>
#include <string>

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

std::size_t DirectoryPartLength(const char *path) {
    if (!path) return 0;
    std::size_t end = 0;
    for (std::size_t i = 0; path[i]; ++i) {
#if defined(_WIN32)
        if (path[i] == '\\') end = i + 1;
#else
        if (path[i] == '\\' || path[i] == '/') end = i + 1;
#endif
    }
    return end;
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
