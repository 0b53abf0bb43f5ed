#include "platform/files.h"

#include <algorithm>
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

bool TextLineReader::Fill() {
    pos_ = end_ = 0;
    while (end_ == 0) {
        if (atEnd_ && !pendingCr_) return false;
        std::size_t at = 0;
        if (pendingCr_) {
            block_[at++] = '\r';
            pendingCr_ = false;
        }
        const std::size_t want = capacity_ - at;
        const std::size_t got = atEnd_ ? 0 : std::fread(block_ + at, 1, want, file_);
        if (got < want) atEnd_ = true;  // end of file, or an error: both end the lines
        end_ = at + got;
#if !defined(_WIN32)
        // Text mode as Windows has it: a CR before an LF is dropped. A CR
        // that ends the block waits for the block after it.
        char *cr = static_cast<char *>(std::memchr(block_, '\r', end_));
        if (!cr) continue;
        std::size_t w = static_cast<std::size_t>(cr - block_);
        for (std::size_t r = w; r < end_; ++r) {
            const char c = block_[r];
            if (c == '\r') {
                if (r + 1 < end_ && block_[r + 1] == '\n') continue;
                if (r + 1 == end_ && !atEnd_) {
                    pendingCr_ = true;
                    continue;
                }
            }
            block_[w++] = c;
        }
        end_ = w;
#endif
    }
    FindNul();
    return true;
}

void TextLineReader::FindNul() {
    const void *nul = std::memchr(block_ + pos_, '\0', end_ - pos_);
    nul_ = nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - block_) : end_;
}

char *TextLineReader::ReadLine(char *buffer, int size, std::size_t *textLength) {
    std::size_t stored = 0, text = 0;
    char *line = CopyLine(buffer, size, &stored, &text);
    if (line && textLength) *textLength = text;
    return line;
}

char *TextLineReader::NextLineSlow(char *buffer, int size, std::size_t *stored,
                                   std::size_t *textLength) {
    if (size > 1 && capacity_ >= 2) {
        if (pos_ == end_) Fill();
        const std::size_t room = static_cast<std::size_t>(size) - 1;
        const std::size_t want = std::min(end_ - pos_, room);
        char *line = block_ + pos_;
        const char *lf = static_cast<const char *>(std::memchr(line, '\n', want));
        if (lf || want == room) return TakeFromBlock(line, lf, want, stored, textLength);
    }
    return CopyLine(buffer, size, stored, textLength);  // it runs past the block
}

char *TextLineReader::CopyLine(char *buffer, int size, std::size_t *storedOut,
                               std::size_t *textLength) {
    if (size <= 1 || capacity_ < 2) return nullptr;
    const std::size_t room = static_cast<std::size_t>(size) - 1;
    std::size_t stored = 0;
    std::size_t text = SIZE_MAX;  // where the first NUL of the line lies, once seen
    while (stored < room) {
        if (pos_ == end_ && !Fill()) break;
        const std::size_t want = std::min(end_ - pos_, room - stored);
        const char *from = block_ + pos_;
        const char *lf = static_cast<const char *>(std::memchr(from, '\n', want));
        const std::size_t take = lf ? static_cast<std::size_t>(lf - from) + 1 : want;
        std::memcpy(buffer + stored, from, take);
        // Known from the block, so the copy need not be read back.
        if (nul_ < pos_ + take) {
            if (text == SIZE_MAX) text = stored + (nul_ - pos_);
            pos_ += take;
            FindNul();
        } else {
            pos_ += take;
        }
        stored += take;
        if (lf) break;
    }
    if (stored == 0) return nullptr;
    buffer[stored] = '\0';
    *storedOut = stored;
    *textLength = text == SIZE_MAX ? stored : text;
    return buffer;
}

}  // namespace platform
