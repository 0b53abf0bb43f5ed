#include "tests/support/test_support.h"

#include <cstdio>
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

std::string SharedFixture(const std::string &relative) {
    std::string path = std::string(PMD_SHARED_DIR) + "/fixtures/" + relative;
    return FileExists(path) ? path : std::string();
}

std::string Sjis(const std::string &utf8) { return platform::Utf8ToSjis(utf8); }

bool ShiftJisPaths() {
#if defined(_WIN32)
    return GetACP() == 932;
#else
    return true;
#endif
}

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
    bool ok = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
    return std::fclose(f) == 0 && ok;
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
        if (std::filesystem::create_directory(candidate, ec)) {
            path_ = candidate.string();
            break;
        }
    }
}

TempDir::~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::File(const std::string &name) const { return path_ + "/" + name; }

SmallDisk::SmallDisk(std::size_t bytes) {
#if defined(_WIN32)
    (void)bytes;
    why_ = "no small disk can be mounted from a Windows program";
#else
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0755";
    if (mount("tmpfs", dir_.path().c_str(), "tmpfs", 0, options.c_str()) == 0)
        mounted_ = true;
    else
        why_ = std::string("no tmpfs can be mounted here (") + std::strerror(errno) + ")";
#endif
}

SmallDisk::~SmallDisk() {
#if !defined(_WIN32)
    if (mounted_) umount2(dir_.path().c_str(), MNT_DETACH);
#endif
}

std::string SmallDisk::File(const std::string &name) const { return dir_.File(name); }

void SmallDisk::Fill() {
    const std::vector<unsigned char> block(4096, 0xAB);
    for (int i = 0;; ++i) {
        std::FILE *f = std::fopen(File("filler" + std::to_string(i)).c_str(), "wb");
        if (!f) return;
        std::setvbuf(f, nullptr, _IONBF, 0);
        std::size_t written = 0;
        while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) written += block.size();
        // What is left is less than a block: a byte at a time takes it.
        while (std::fputc(0, f) != EOF) ++written;
        std::fclose(f);
        if (written == 0) return;
    }
}

}  // namespace testsupport
