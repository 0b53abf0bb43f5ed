// Paths of texture images: the directory of the file the loader reads, and
// an image's place below the directory of the file the exporter writes.
// On Windows paths are in the system code page; the tests run there with
// code page 932, where the second byte of a double-byte character may be
// 0x5C without being a backslash.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/files.h"

#if defined(_WIN32)
#include <windows.h>
#endif

namespace {

// "ソ" and "表" in Shift-JIS: both end with the byte of a backslash.
const char kSo[] = "\x83\x5C";
const char kHyo[] = "\x95\x5C";

bool ShiftJisPaths() {
#if defined(_WIN32)
    return GetACP() == 932;
#else
    return false;
#endif
}

struct DirectoryCase {
    std::string path;
    std::size_t windows, posix;
};

TEST(TexturePaths, DirectoryPartOfTheLoadedFile) {
    const DirectoryCase cases[] = {
        {"C:\\models\\x.pmd", 10, 10},
        {"dir/sub/x.pmd", 0, 8},
        {"x.pmd", 0, 0},
        {"C:\\m\\" + std::string(kSo) + ".pmd", 5, 7},  // the file is named "ソ.pmd"
        {"C:\\" + std::string(kHyo) + "\\x.pmd", 6, 6},
    };
    for (const DirectoryCase &c : cases) {
        SCOPED_TRACE(c.path);
#if defined(_WIN32)
        if (!ShiftJisPaths()) GTEST_SKIP() << "the system code page is not 932";
        EXPECT_EQ(platform::DirectoryPartLength(c.path.c_str()), c.windows);
#else
        EXPECT_EQ(platform::DirectoryPartLength(c.path.c_str()), c.posix);
#endif
    }
    EXPECT_EQ(platform::DirectoryPartLength(nullptr), 0u);
}

struct BelowCase {
    const char *what;
    std::string file, target;
    const char *rest;  // null: not below
};

TEST(TexturePaths, ImageBelowTheExportedFilesDirectory) {
    const BelowCase cases[] = {
        {"sub-folder", "/a/b/tex/h.png", "/a/b/out.pmd", "tex/h.png"},
        {"same folder", "/a/b/h.png", "/a/b/out.pmd", "h.png"},
        {"other folder", "/a/c/h.png", "/a/b/out.pmd", nullptr},
        {"longer folder name", "/a/bc/h.png", "/a/b/out.pmd", nullptr},
        {"file shorter than the folder", "/a/b", "/a/b/out.pmd", nullptr},
        {"climbs out", "/a/b/../c/h.png", "/a/b/out.pmd", nullptr},
        {"climbs out at its end", "/a/b/tex/..", "/a/b/out.pmd", nullptr},
        {"dots in a name", "/a/b/..x/h..png", "/a/b/out.pmd", "..x/h..png"},
        {"either separator", "C:\\a\\b\\tex\\h.png", "C:/a/b\\out.pmd", "tex\\h.png"},
        {"both relative", "light/h.png", "out.pmd", "light/h.png"},
        {"current folder written out", "./light/h.png", "./out.pmd", "light/h.png"},
        {"absolute image, relative export", "/abs/h.png", "out.pmd", nullptr},
        {"drive image, relative export", "C:\\h.png", "out.pmd", nullptr},
        {"relative image, absolute export", "light/h.png", "/a/out.pmd", nullptr},
        {"relative climbing out", "../h.png", "out.pmd", nullptr},
    };
    for (const BelowCase &c : cases) {
        SCOPED_TRACE(c.what);
        const char *rest = platform::PathBelowDirectoryOf(c.file.c_str(), c.target.c_str());
        if (!c.rest) {
            EXPECT_EQ(rest, nullptr) << rest;
        } else {
            ASSERT_NE(rest, nullptr);
            EXPECT_STREQ(rest, c.rest);
        }
    }
    EXPECT_EQ(platform::PathBelowDirectoryOf(nullptr, "/a/out.pmd"), nullptr);
    EXPECT_EQ(platform::PathBelowDirectoryOf("h.png", nullptr), nullptr);
}

TEST(TexturePaths, DoubleByteCharactersKeepTheirSecondByte) {
    char path[] = "tex\\\x95\x5C.png";
    platform::UseForwardSlashes(path);
    // An export named "ソ.pmd": in code page 932 its directory ends before "ソ".
    const std::string target = "C:\\m\\" + std::string(kSo) + ".pmd";
    const char *rest = platform::PathBelowDirectoryOf("C:\\m\\tex\\h.png", target.c_str());
    if (ShiftJisPaths()) {
        EXPECT_STREQ(path, "tex/\x95\x5C.png");
        ASSERT_NE(rest, nullptr);
        EXPECT_STREQ(rest, "tex\\h.png");
    } else {
        // Elsewhere every 0x5C is a backslash.
        EXPECT_STREQ(path, "tex/\x95/.png");
        EXPECT_EQ(rest, nullptr);
    }
}

}  // namespace
