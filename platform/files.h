// Opening files named the Windows way on every platform.
#ifndef PLATFORM_FILES_H
#define PLATFORM_FILES_H

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace platform {

// Room for the longest path the file layer takes, with its NUL (PATH_MAX on
// Linux; far beyond what Windows opens).
constexpr std::size_t kMaxPath = 4096;

// fopen; on POSIX backslashes in the path open as '/'. Null also for a path
// longer than kMaxPath - 1.
std::FILE *OpenFile(const char *path, const char *mode);

// The path as the system opens it, into room bytes: on POSIX backslashes
// become '/' (the second bytes of double-byte characters stay). False when
// it does not fit.
bool NativePath(const char *path, char *native, std::size_t room);

// The file a write to path really reaches, into room bytes: the native
// path, then on POSIX its symbolic links followed to the end (a dangling one
// too: the write makes the file it names). False when it does not fit
// (errno ENAMETOOLONG) or the links loop (ELOOP).
bool WriteTargetPath(const char *path, char *out, std::size_t room);

// True for an open regular file: not a directory, a device or a pipe.
bool IsRegularFile(std::FILE *file);
// The same for a path, before opening it (opening a pipe waits for a
// writer); exists, when given, tells whether it names anything.
bool NamesRegularFile(const char *path, bool *exists = nullptr);

// Bytes of the Shift-JIS character at text: 2 for a lead byte followed by
// one that can follow it, otherwise 1.
std::size_t ShiftJisCharLength(const char *text);

// Bytes of the character a path has at text (not at its end). On Windows
// paths are in the system's code page; in code page 932 the second byte of
// a double-byte character may be 0x5C and is no backslash. Elsewhere they
// are taken as Shift-JIS, as the host's texts are (a separator byte never
// follows a lead byte there, so UTF-8 names split the same).
std::size_t PathCharLength(const char *text);

// Length of the directory part of a path: up to and including its last
// separator ('\\' on Windows; '\\' or '/' elsewhere). 0 when it has none.
std::size_t DirectoryPartLength(const char *path);

// The absolute, canonical spelling of path (from the current directory, "."
// and ".." parts and doubled separators gone, the system's separator) into
// room bytes. False when it does not fit.
bool AbsolutePath(const char *path, char *out, std::size_t room);

// Where file lies below the directory that holds target: its rest after
// that directory, with '/' between the parts, into room bytes. Both are made
// absolute (from the current directory) and canonical first ("." and ".."
// parts and doubled separators gone; on POSIX links resolved where that
// makes them meet), so spellings of one folder meet; on Windows letters
// compare without case. False when file lies elsewhere, is that directory
// itself, or the rest does not fit.
bool PathBelowDirectoryOf(const char *file, const char *target, char *rest, std::size_t room);

// Every backslash to '/' (the second byte of a double-byte character stays).
void UseForwardSlashes(char *path);

// fgets as Windows text mode delivers it: a CR before the LF is dropped on
// POSIX (Windows does it in the C library). Null at end of file.
char *ReadTextLine(char *buffer, int size, std::FILE *file);

// The lines ReadTextLine would give, served from a block the caller lends
// (a few large reads instead of one call into the C library per line). It
// reads ahead: the file's position is not where the last line ended.
class TextLineReader {
public:
    TextLineReader(std::FILE *file, char *block, std::size_t blockSize)
        : file_(file), block_(block), capacity_(blockSize) {}
    // textLength, when given, is what strlen(buffer) gives (the line may hold NULs).
    char *ReadLine(char *buffer, int size, std::size_t *textLength = nullptr);
    // The same line, but left where it lies when the block holds all of it
    // (else copied into buffer). Its stored length and what strlen would
    // give come back; a line in the block has no NUL after it, and may be
    // changed until the next call. Null at end of file.
    char *NextLine(char *buffer, int size, std::size_t *stored, std::size_t *textLength) {
        // The usual line lies whole in the block: no call for it.
        if (size > 1 && capacity_ >= 2 && pos_ < end_) {
            const std::size_t room = static_cast<std::size_t>(size) - 1;
            const std::size_t want = end_ - pos_ < room ? end_ - pos_ : room;
            char *line = block_ + pos_;
            const char *lf = static_cast<const char *>(std::memchr(line, '\n', want));
            if (lf || want == room) return TakeFromBlock(line, lf, want, stored, textLength);
        }
        return NextLineSlow(buffer, size, stored, textLength);
    }

    // For a caller that reads the next line where it lies: the block's bytes
    // from it on (null when none are read ahead yet) and how far into them
    // the first NUL is; Advance then passes over the bytes it took.
    char *Peek(std::size_t *available, std::size_t *nulAt) const {
        if (pos_ == end_) return nullptr;
        *available = end_ - pos_;
        *nulAt = nul_ - pos_;
        return block_ + pos_;
    }
    void Advance(std::size_t bytes) {
        pos_ += bytes;
        if (nul_ < pos_) FindNul();
    }

private:
    char *TakeFromBlock(char *line, const char *lf, std::size_t want, std::size_t *stored,
                        std::size_t *textLength) {
        const std::size_t take = lf ? static_cast<std::size_t>(lf - line) + 1 : want;
        *textLength = nul_ < pos_ + take ? nul_ - pos_ : take;
        *stored = take;
        pos_ += take;
        if (nul_ < pos_) FindNul();
        return line;
    }
    char *NextLineSlow(char *buffer, int size, std::size_t *stored, std::size_t *textLength);
    bool Fill();
    void FindNul();
    char *CopyLine(char *buffer, int size, std::size_t *stored, std::size_t *textLength);

    std::FILE *file_;
    char *block_;
    std::size_t capacity_;
    std::size_t pos_ = 0, end_ = 0;
    std::size_t nul_ = 0;     // first NUL at or after pos_ (end_ when none)
    bool atEnd_ = false;      // the file gave all it has
    bool pendingCr_ = false;  // a CR ended the last block: its LF may open the next
};

}  // namespace platform

#endif
