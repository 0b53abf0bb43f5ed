/*
 * Gives tests their file access, tiny image files and scratch directories. WriteImageFile picks a
 * format from the extension, has ImageFileBytes build the bytes by hand, without an image library,
 * and passes them to WriteFileBytes. TempDir owns a directory on disk; SmallDisk holds a TempDir
 * and mounts a size-limited tmpfs over it, so the mount must go before the directory does.
 * Failures come back as empty results, false or -1, or as the text in why(), not as test failures.
 */
#include "tests/support/test_support.h"

#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <random>

#if defined(_WIN32)
#include <windows.h>
#else
#include <sys/mount.h>
#include <unistd.h>
#include <cerrno>
#include <cstring>
#endif

#include "platform/sjis.h"

namespace testsupport {

// A file that exists but cannot be opened also gives the empty string.
std::string SharedFixture(const std::string &relative) {
    std::string path = std::string(PMD_SHARED_DIR) + "/fixtures/" + relative;
    return FileExists(path) ? path : std::string();
}

std::string Sjis(const std::string &utf8) { return platform::Utf8ToSjis(utf8); }

long long BytesReadByProcess() {
#if defined(_WIN32)
    return -1;
#else
    std::FILE *io = std::fopen("/proc/self/io", "r");
    if (!io) return -1;
    char line[128];
    long long bytes = -1;
    // A line that does not match leaves bytes at -1. rchar counts what read calls return, this
    // file's own text included, so the difference between two calls contains a little from the
    // first.
    while (std::fgets(line, sizeof line, io))
        if (std::sscanf(line, "rchar: %lld", &bytes) == 1) break;
    std::fclose(io);
    return bytes;
#endif
}

std::string FloatBits(float value) {
    uint32_t bits;
    // Copying the bytes keeps the exact pattern, so 0.0f and -0.0f differ: 00000000 and 80000000.
    std::memcpy(&bits, &value, sizeof bits);
    char text[12];
    std::snprintf(text, sizeof text, "%08X", static_cast<unsigned>(bits));
    return text;
}

bool ShiftJisPaths() {
#if defined(_WIN32)
    return GetACP() == 932;
#else
    return true;
#endif
}

// An empty result can mean an empty file or one that could not be opened.
std::vector<unsigned char> ReadFileBytes(const std::string &path) {
    std::vector<unsigned char> bytes;
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return bytes;
    unsigned char buf[65536];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) bytes.insert(bytes.end(), buf, buf + n);
    std::fclose(f);
    return bytes;
}

bool WriteFileBytes(const std::string &path, const std::vector<unsigned char> &bytes) {
    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    // An empty vector skips fwrite, as its data() may be null; the file is still created.
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    // fclose writes out what is still buffered, so a full disk may show only here. It stands first
    // in the condition so that the file is closed after a short write too.
    return std::fclose(f) == 0 && ok;
}

namespace {

void Put32Be(std::vector<unsigned char> &out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

void Put32Le(std::vector<unsigned char> &out, uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<unsigned char>(v >> shift));
}

// Bitwise CRC-32 as PNG uses it. 0u - (crc & 1u) is all ones when the low bit is set and zero
// otherwise, so the polynomial is applied without a branch.
uint32_t Crc32(const unsigned char *data, std::size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// The length counts the data alone, while the CRC covers type and data. start is an index, not a
// pointer, because the inserts may move the buffer.
void PngChunk(std::vector<unsigned char> &out, const char *type, const std::vector<unsigned char> &data) {
    Put32Be(out, static_cast<uint32_t>(data.size()));
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    Put32Be(out, Crc32(out.data() + start, out.size() - start));
}

// One red RGB pixel: a row with filter 0, in one stored zlib block.
std::vector<unsigned char> Png() {
    std::vector<unsigned char> out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    std::vector<unsigned char> header;
    Put32Be(header, 1);
    Put32Be(header, 1);
    header.insert(header.end(), {8, 2, 0, 0, 0});
    PngChunk(out, "IHDR", header);
    const unsigned char row[4] = {0, 0xFF, 0, 0};
    uint32_t a = 1, b = 0;
    // Adler-32 of the row, a before b: 0, 255, 0, 0 gives a = 256 and b = 1 + 256 + 256 + 256 =
    // 769, stored as 03010100.
    for (unsigned char c : row) a = (a + c) % 65521, b = (b + a) % 65521;
    // Two zlib header bytes, the mark of a final stored block, then the length 4 and its
    // complement FFFB, low byte first. A longer row needs both changed.
    std::vector<unsigned char> z = {0x78, 0x01, 0x01, 4, 0, 0xFB, 0xFF};
    z.insert(z.end(), row, row + 4);
    Put32Be(z, (b << 16) | a);
    PngChunk(out, "IDAT", z);
    PngChunk(out, "IEND", {});
    return out;
}

std::vector<unsigned char> Bmp() {
    std::vector<unsigned char> out = {'B', 'M'};
    // File size: 14 bytes of file header, 40 of info header and 4 of pixel data. The pixels start
    // at 54.
    Put32Le(out, 58);
    Put32Le(out, 0);
    Put32Le(out, 54);
    Put32Le(out, 40);
    Put32Le(out, 1);  // width
    Put32Le(out, 1);  // height
    out.insert(out.end(), {1, 0, 24, 0});
    for (int i = 0; i < 6; ++i) Put32Le(out, i == 1 ? 4 : 0);  // compression, image size, ...
    out.insert(out.end(), {0, 0, 0xFF, 0});                     // one red pixel, row padded
    return out;
}

std::vector<unsigned char> Jpeg() {
    // The segment length 0x10 counts its own two bytes and the 14 after them.
    return {0xFF, 0xD8, 0xFF, 0xE0, 0x00, 0x10, 'J', 'F', 'I', 'F', 0x00, 0x01, 0x01,
            0x00, 0x00, 0x01, 0x00, 0x01, 0x00, 0x00, 0xFF, 0xD9};
}

std::vector<unsigned char> Tga() {
    std::vector<unsigned char> out(18, 0);
    out[2] = 2;   // uncompressed true colour
    out[12] = 1;  // width
    out[14] = 1;  // height
    out[16] = 24;
    // Pixels are stored blue, green, red.
    out.insert(out.end(), {0, 0, 0xFF});
    return out;
}

}  // namespace

// Names are matched exactly and in lower case; "jpeg" or "PNG" passed directly would give a BMP.
std::vector<unsigned char> ImageFileBytes(const std::string &format) {
    if (format == "png") return Png();
    if (format == "jpg") return Jpeg();
    if (format == "tga") return Tga();
    return Bmp();
}

bool WriteImageFile(const std::string &path) {
    const std::size_t dot = path.find_last_of('.');
    std::string ext = dot == std::string::npos ? "" : path.substr(dot + 1);
    // tolower needs a value in unsigned char range, and bytes of a non-ASCII path can be negative
    // as char.
    for (char &c : ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (ext == "jpeg") ext = "jpg";
    return WriteFileBytes(path, ImageFileBytes(ext));
}

bool FileExists(const std::string &path) {
    std::FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

TempDir::TempDir() {
    std::random_device rd;
    auto base = std::filesystem::temp_directory_path();
    for (;;) {
        auto candidate = base / ("pmdtest-" + std::to_string(rd()));
        std::error_code ec;
        // True only when this call made the directory; if the name is already taken, another
        // number is tried.
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    // The error_code form does not throw for file system errors, which matters in a destructor;
    // what cannot be removed stays behind.
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string &name) const { return path_ + "/" + name; }

SmallDisk::SmallDisk(std::size_t bytes) {
#if defined(_WIN32)
    (void)bytes;
    why_ = "no small disk can be mounted from a Windows program";
#else
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    // dir_ is a member and so already exists here as the mount point.
    if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
        mounted_ = true;
    else
        why_ = std::string("no tmpfs can be mounted here (") + std::strerror(errno) + ")";
#endif
}

SmallDisk::~SmallDisk() {
#if !defined(_WIN32)
    // Runs before dir_ is destroyed, so TempDir removes a plain directory and not a mount point.
    // MNT_DETACH lets the unmount go through even while a file is still open.
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
#endif
}

std::string SmallDisk::File(const std::string &name) const { return dir_.File(name); }

// Call it only when ready() is true: without the mount, File() names a path on the ordinary
// temporary file system, and that would be filled instead.
void SmallDisk::Fill() {
    const std::vector<unsigned char> block(4096, 0xAB);
    for (int i = 0;; ++i) {
        std::FILE *f = std::fopen(File("filler" + std::to_string(i)).c_str(), "wb");
        if (!f) return;
        // Unbuffered, so a full disk shows at the write itself and not later at fclose.
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::size_t written = 0;
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) written += block.size();
        // What is left is less than a block: a byte at a time takes it.
        while (std::fputc(0, f) != EOF) ++written;
        std::fclose(f);
        // A filler that took nothing ends the loop, as does one that cannot be opened; after any
        // other, a further file is tried.
        if (written == 0) return;
    }
}

}  // namespace testsupport
