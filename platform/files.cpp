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
    // The stream is locked once per line rather than once per character.
    if (size <= 0) return nullptr;
    flockfile(file);
    int stored = 0;
    while (stored < size - 1) {
        int c = getc_unlocked(file);
        if (c == EOF) break;
        if (c == '\r') {
            int next = getc_unlocked(file);
            if (next == '\n') {
                c = '\n';
            } else if (next != EOF) {
                std::ungetc(next, file);
            }
        }
        buffer[stored++] = static_cast<char>(c);
        if (c == '\n') break;
    }
    funlockfile(file);
    if (stored == 0) return nullptr;
    buffer[stored] = '\0';
    return buffer;
#endif
}

}  // namespace platform
