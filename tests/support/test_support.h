// Small helpers every test program shares.
#ifndef TESTS_SUPPORT_TEST_SUPPORT_H
#define TESTS_SUPPORT_TEST_SUPPORT_H

#include <string>
#include <vector>

namespace testsupport {

// Path of a file under ../shared/fixtures, or "" when the shared directory
// is absent (a user's fresh clone): callers then GTEST_SKIP with a reason.
std::string SharedFixture(const std::string &relative);

// The Shift-JIS bytes of a UTF-8 text, converted independently of the
// module's literals (iconv or the Win32 code-page functions).
std::string Sjis(const std::string &utf8);

// Whether paths split as Shift-JIS here: always on POSIX (the host's texts
// are Shift-JIS), on Windows with code page 932 (a Japanese system).
bool ShiftJisPaths();

std::vector<unsigned char> ReadFileBytes(const std::string &path);
bool WriteFileBytes(const std::string &path, const std::vector<unsigned char> &bytes);
bool FileExists(const std::string &path);

// A whole one-pixel image file in a format the host reads: "bmp", "png",
// "jpg" (its header segments only) or "tga".
std::vector<unsigned char> ImageFileBytes(const std::string &format);
// Writes one, the format named by the file's extension (".bmp" for others).
bool WriteImageFile(const std::string &path);

// The bytes this process has read from files so far (Linux, /proc/self/io);
// -1 where that is not known (under wine /proc counts the emulator too).
long long BytesReadByProcess();

// The eight upper-case hexadecimal digits of a float's bits.
std::string FloatBits(float value);

// A field of a packed file record by value: gtest's checks take references,
// and such a field may not be aligned for one.
template <class T>
T Value(T field) {
    return field;
}

// A fresh directory removed with its contents at the end of the scope.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir &) = delete;
    TempDir &operator=(const TempDir &) = delete;
    const std::string &path() const { return path_; }
    std::string File(const std::string &name) const;  // path/name

private:
    std::string path_;
};

// A fresh directory on a file system of its own that holds only `bytes`
// (a tmpfs mounted for the test, unmounted at the end), for full-disk tests.
// Where none can be mounted (not root, no tmpfs, Windows) it is not ready
// and why() says so: the test skips with that message.
class SmallDisk {
public:
    explicit SmallDisk(std::size_t bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk &) = delete;
    SmallDisk &operator=(const SmallDisk &) = delete;
    bool ready() const { return mounted_; }
    const std::string &why() const { return why_; }
    std::string File(const std::string &name) const;
    // Writes filler files until the disk takes no more byte.
    void Fill();

private:
    TempDir dir_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace testsupport

#endif
