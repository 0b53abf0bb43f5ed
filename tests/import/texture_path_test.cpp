// Paths of texture images: the directory of the file the loader reads, and
// an image's place below the directory of the file the exporter writes.
// On Windows paths are in the system code page; the tests run there with
// code page 932, where the second byte of a double-byte character may be
// 0x5C without being a backslash.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/files.h"
#include "tests/support/test_support.h"


namespace {

// "ソ" and "表" in Shift-JIS: both end with the byte of a backslash.
const char kSo[] = "\x83\x5C";
const char kHyo[] = "\x95\x5C";

struct DirectoryCase {
    std::string path;
    std::size_t windows, posix;
};

TEST(TexturePaths, DirectoryPartOfTheLoadedFile) {
    const DirectoryCase cases[] = {
        {"C:\\models\\x.pmd", 10, 10},
        {"dir/sub/x.pmd", 0, 8},
        {"x.pmd", 0, 0},
        {"C:\\m\\" + std::string(kSo) + ".pmd", 5, 5},  // the file is named "ソ.pmd"
        {"tex/" + std::string(kSo) + "-do.png", 0, 4},
        {"C:\\" + std::string(kHyo) + "\\x.pmd", 6, 6},
    };
    for (const DirectoryCase &c : cases) {
        SCOPED_TRACE(c.path);
#if defined(_WIN32)
        if (!testsupport::ShiftJisPaths()) GTEST_SKIP() << "the system code page is not 932";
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

// The current directory with a separator after it, the system's way.
std::string Here() {
    std::string here = std::filesystem::current_path().string();
    if (!here.empty() && here.back() != '/' && here.back() != '\\') here += '/';
    return here;
}

const char *Below(const std::string &file, const std::string &target, char (&rest)[64]) {
    return platform::PathBelowDirectoryOf(file.c_str(), target.c_str(), rest, sizeof rest) ? rest
                                                                                          : nullptr;
}

void ExpectBelow(const BelowCase &c) {
    SCOPED_TRACE(c.what);
    char rest[64];
    const char *found = Below(c.file, c.target, rest);
    if (!c.rest) {
        EXPECT_EQ(found, nullptr) << found;
    } else {
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found, c.rest);
    }
}

TEST(TexturePaths, ImageBelowTheExportedFilesDirectory) {
    const std::string here = Here();
    const BelowCase cases[] = {
        {"sub-folder", "/a/b/tex/h.png", "/a/b/out.pmd", "tex/h.png"},
        {"same folder", "/a/b/h.png", "/a/b/out.pmd", "h.png"},
        {"other folder", "/a/c/h.png", "/a/b/out.pmd", nullptr},
        {"longer folder name", "/a/bc/h.png", "/a/b/out.pmd", nullptr},
        {"file shorter than the folder", "/a/b", "/a/b/out.pmd", nullptr},
        {"climbs out", "/a/b/../c/h.png", "/a/b/out.pmd", nullptr},
        {"climbs out at its end", "/a/b/tex/..", "/a/b/out.pmd", nullptr},
        {"climbs back in", "/a/c/../b/tex/h.png", "/a/b/out.pmd", "tex/h.png"},
        {"doubled separators and dots", "/a//b/./tex//h.png", "/a/b/./out.pmd", "tex/h.png"},
        {"dots in a name", "/a/b/..x/h..png", "/a/b/out.pmd", "..x/h..png"},
        {"either separator", "C:\\a\\b\\tex\\h.png", "C:/a/b\\out.pmd", "tex/h.png"},
        {"both relative", "light/h.png", "out.pmd", "light/h.png"},
        {"current folder written out", "./light/h.png", "./out.pmd", "light/h.png"},
        {"relative image, export named from the root", "tex/h.png", here + "out.pmd", "tex/h.png"},
        {"image named from the root, relative export", here + "tex/h.png", "out.pmd", "tex/h.png"},
        {"drive image, relative export", "C:\\h.png", "out.pmd", nullptr},
        {"relative climbing out", "../h.png", "out.pmd", nullptr},
        {"the folder itself", "/a/b/", "/a/b/out.pmd", nullptr},
    };
    for (const BelowCase &c : cases) ExpectBelow(c);
    // Letters compare as the system's file names do.
#if defined(_WIN32)
    ExpectBelow({"other case", "C:\\M\\Tex\\h.png", "c:\\m\\out.pmd", "Tex/h.png"});
#else
    ExpectBelow({"other case", "/M/tex/h.png", "/m/out.pmd", nullptr});
#endif
    char rest[64];
    EXPECT_EQ(Below("/a/b/" + std::string(80, 'n') + ".png", "/a/b/out.pmd", rest), nullptr)
        << "a rest longer than its buffer";
    EXPECT_FALSE(platform::PathBelowDirectoryOf(nullptr, "/a/out.pmd", rest, sizeof rest));
    EXPECT_FALSE(platform::PathBelowDirectoryOf("h.png", nullptr, rest, sizeof rest));
}

#if !defined(_WIN32)
// A folder reached through a link is the folder it names.
TEST(TexturePaths, FoldersMeetThroughALink) {
    testsupport::TempDir dir;
    std::filesystem::create_directories(dir.File("real/tex"));
    std::filesystem::create_directory_symlink(dir.File("real"), dir.File("link"));
    testsupport::WriteFileBytes(dir.File("real/tex/h.png"), {1});
    char rest[64];
    EXPECT_STREQ(Below(dir.File("real/tex/h.png"), dir.File("link/out.pmd"), rest), "tex/h.png");
    EXPECT_STREQ(Below(dir.File("link/tex/h.png"), dir.File("real/out.pmd"), rest), "tex/h.png");
    // A texture folder that is a link keeps its name below the export.
    std::filesystem::create_directory(dir.File("m"));
    std::filesystem::create_directory_symlink(dir.File("real/tex"), dir.File("m/tex"));
    EXPECT_STREQ(Below(dir.File("m/tex/h.png"), dir.File("m/out.pmd"), rest), "tex/h.png");
}
#endif

TEST(TexturePaths, DoubleByteCharactersKeepTheirSecondByte) {
    if (!testsupport::ShiftJisPaths()) GTEST_SKIP() << "the system code page is not 932";
    char path[] = "tex\\\x95\x5C.png";
    platform::UseForwardSlashes(path);
    EXPECT_STREQ(path, "tex/\x95\x5C.png");
    // An export named "ソ.pmd": its directory ends before "ソ".
    const std::string target = "C:\\m\\" + std::string(kSo) + ".pmd";
    char rest[64];
    EXPECT_STREQ(Below("C:\\m\\tex\\h.png", target, rest), "tex/h.png");
    // "tex/ソード.png" below the export keeps its name whole.
    const std::string sword = "tex/" + std::string(kSo) + "\x81\x5B\x83\x68.png";
    EXPECT_STREQ(Below("C:\\m\\" + sword, "C:\\m\\out.pmd", rest), sword.c_str());
}

}  // namespace
