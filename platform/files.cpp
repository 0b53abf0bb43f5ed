#include "platform/files.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <sys/stat.h>

#if defined(_WIN32)
#include <windows.h>
#else
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>
#endif

namespace platform {

std::size_t ShiftJisCharLength(const char *text) {
    const unsigned char lead = static_cast<unsigned char>(text[0]);
    const unsigned char next = static_cast<unsigned char>(text[1]);
    const bool isLead = (lead >= 0x81 && lead <= 0x9F) || (lead >= 0xE0 && lead <= 0xFC);
    const bool isTrail = (next >= 0x40 && next <= 0x7E) || (next >= 0x80 && next <= 0xFC);
    return isLead && isTrail ? 2 : 1;
}

std::size_t PathCharLength(const char *text) {
#if defined(_WIN32)
    // The system's code page decides, as it does for fopen.
    return IsDBCSLeadByte(static_cast<BYTE>(text[0])) && text[1] ? 2 : 1;
#else
    return ShiftJisCharLength(text);
#endif
}

bool NativePath(const char *path, char *native, std::size_t room) {
    if (!path || !native || room == 0) return false;
    const std::size_t length = std::strlen(path);
    if (length >= room) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(native, path, length + 1);
#if !defined(_WIN32)
    for (std::size_t i = 0; native[i]; i += PathCharLength(native + i))
        if (native[i] == '\\') native[i] = '/';
#endif
    return true;
}

bool WriteTargetPath(const char *path, char *out, std::size_t room) {
    if (!NativePath(path, out, room)) return false;
#if !defined(_WIN32)
    // As many hops as the system itself follows before it gives up.
    for (int hop = 0; hop < 40; ++hop) {
        struct stat info;
        if (lstat(out, &info) != 0 || !S_ISLNK(info.st_mode)) return true;
        char link[kMaxPath];
        const ssize_t n = readlink(out, link, sizeof link);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof link) {
            errno = ENAMETOOLONG;
            return false;
        }
        link[n] = 0;
        // A relative link names a file beside itself.
        const char *slash = std::strrchr(out, '/');
        const std::size_t dir = link[0] == '/' || !slash ? 0 : static_cast<std::size_t>(slash - out) + 1;
        if (dir + static_cast<std::size_t>(n) >= room) {
            errno = ENAMETOOLONG;
            return false;
        }
        std::memcpy(out + dir, link, static_cast<std::size_t>(n) + 1);
    }
    errno = ELOOP;
    return false;
#else
    return true;
#endif
}

std::FILE *OpenFile(const char *path, const char *mode) {
    // On the stack: opening a file takes no memory of its own.
    char native[kMaxPath];
    if (!NativePath(path, native, sizeof native)) return nullptr;
    return std::fopen(native, mode);
}

bool IsRegularFile(std::FILE *file) {
    if (!file) return false;
#if defined(_WIN32)
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0) return false;
    return (info.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat info;
    if (fstat(fileno(file), &info) != 0) return false;
    return S_ISREG(info.st_mode);
#endif
}

bool NamesRegularFile(const char *path, bool *exists) {
    if (exists) *exists = false;
    char native[kMaxPath];
    if (!NativePath(path, native, sizeof native)) return false;
#if defined(_WIN32)
    struct _stat64 info;
    if (_stat64(native, &info) != 0) return false;
    if (exists) *exists = true;
    return (info.st_mode & _S_IFMT) == _S_IFREG;
#else
    struct stat info;
    if (stat(native, &info) != 0) return false;
    if (exists) *exists = true;
    return S_ISREG(info.st_mode);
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

// Windows spells paths with its own call; only POSIX splits them here.
[[maybe_unused]] bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// The absolute, canonical spelling of path: from the current directory,
// with "." and ".." parts and doubled separators gone, one kind of
// separator. False when it does not fit.
bool Canonical(const char *path, char *out, std::size_t room) {
#if defined(_WIN32)
    const DWORD n = GetFullPathNameA(path, static_cast<DWORD>(room), out, nullptr);
    return n > 0 && n < room;
#else
    char joined[kMaxPath];
    std::size_t at = 0;
    // A drive ("C:\\...", from a Windows object file) is a root of its own.
    const unsigned char c = static_cast<unsigned char>(path[0]);
    const bool drive = (c | 0x20) >= 'a' && (c | 0x20) <= 'z' && path[1] == ':';
    if (!IsSeparator(path[0]) && !drive) {
        if (!getcwd(joined, sizeof joined)) return false;
        at = std::strlen(joined);
        if (at + 1 >= sizeof joined) return false;
        joined[at++] = '/';
    }
    const std::size_t length = std::strlen(path);
    if (at + length >= sizeof joined || room < 4) return false;
    std::memcpy(joined + at, path, length + 1);
    // Parts one by one after the root; ".." takes back the last one written.
    std::size_t written = 0, root = 0;
    if (drive) {
        out[0] = path[0];
        out[1] = ':';
        written = root = 2;
    }
    for (std::size_t i = root; joined[i];) {
        while (IsSeparator(joined[i])) ++i;
        if (!joined[i]) break;
        std::size_t end = i;
        while (joined[end] && !IsSeparator(joined[end])) end += PathCharLength(joined + end);
        const std::size_t part = end - i;
        if (part == 1 && joined[i] == '.') {
        } else if (part == 2 && joined[i] == '.' && joined[i + 1] == '.') {
            while (written > root && out[written - 1] != '/') --written;
            if (written > root) --written;
        } else {
            if (written + 1 + part >= room) return false;
            out[written++] = '/';
            std::memcpy(out + written, joined + i, part);
            written += part;
        }
        i = end;
    }
    if (written == root) out[written++] = '/';
    out[written] = 0;
    return true;
#endif
}

#if !defined(_WIN32)
// The canonical path with links resolved: the whole of it where it exists,
// else its directory. False when neither exists.
bool Resolved(const char *canonical, char *out) {
    if (realpath(canonical, out)) return true;
    const std::size_t dir = DirectoryPartLength(canonical);
    if (dir <= 1) return false;
    char parent[kMaxPath];
    std::memcpy(parent, canonical, dir - 1);
    parent[dir - 1] = 0;
    if (!realpath(parent, out)) return false;
    const std::size_t at = std::strlen(out);
    const std::size_t rest = std::strlen(canonical + dir - 1);
    if (at + rest >= kMaxPath) return false;
    std::memcpy(out + at, canonical + dir - 1, rest + 1);
    return true;
}
#endif

bool SameByte(char a, char b) {
#if defined(_WIN32)
    // File names are compared without case, as the system does.
    const auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return fold(a) == fold(b);
#else
    return a == b;
#endif
}

// The rest of canonical file below canonical directory dir (which ends with
// its separator), or null.
const char *Below(const char *file, const char *dir, std::size_t dirLength) {
    for (std::size_t i = 0; i < dirLength;) {
        const std::size_t n = PathCharLength(dir + i);
        // Only a lead byte folds: a second byte is compared as it is.
        if (n == 1 ? !SameByte(file[i], dir[i]) : std::memcmp(file + i, dir + i, n) != 0)
            return nullptr;  // a NUL in file differs as well
        i += n;
    }
    return file[dirLength] ? file + dirLength : nullptr;
}

// Canonical file and canonical directory of target, each ending with its
// separator where it is a directory.
struct Spelling {
    char file[kMaxPath];
    char dir[kMaxPath];
    std::size_t dirLength;
};

bool Spell(const char *file, const char *target, Spelling *s) {
    if (!Canonical(file, s->file, sizeof s->file) || !Canonical(target, s->dir, sizeof s->dir))
        return false;
    s->dirLength = DirectoryPartLength(s->dir);
    s->dir[s->dirLength] = 0;
    return s->dirLength > 0;
}

}  // namespace

bool AbsolutePath(const char *path, char *out, std::size_t room) {
    return path && *path && out && room > 0 && Canonical(path, out, room);
}

bool PathBelowDirectoryOf(const char *file, const char *target, char *rest, std::size_t room) {
    if (!file || !target || !*file || !*target || !rest || room == 0) return false;
    Spelling lexical;
    if (!Spell(file, target, &lexical)) return false;
    const char *found = Below(lexical.file, lexical.dir, lexical.dirLength);
#if !defined(_WIN32)
    // Through a link the folders may still be one.
    Spelling resolved;
    if (!found && Resolved(lexical.file, resolved.file) && Resolved(lexical.dir, resolved.dir)) {
        resolved.dirLength = std::strlen(resolved.dir);
        if (resolved.dirLength + 1 >= kMaxPath) return false;
        if (resolved.dir[resolved.dirLength - 1] != '/') resolved.dir[resolved.dirLength++] = '/';
        resolved.dir[resolved.dirLength] = 0;
        found = Below(resolved.file, resolved.dir, resolved.dirLength);
    }
#endif
    if (!found) return false;
    const std::size_t length = std::strlen(found);
    if (length >= room) return false;
    std::memcpy(rest, found, length + 1);
    UseForwardSlashes(rest);
    return true;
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
