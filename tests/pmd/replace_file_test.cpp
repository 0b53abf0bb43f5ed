// Replacing a file through a temporary beside it: what lies in the folder,
// what the target is, and what runs beside the write never make it land
// anywhere but in the target, nor leave the target half-written.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "platform/replace_file.h"
#include "tests/support/test_support.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<unsigned char>;
using platform::ReplaceStatus;
using testsupport::ReadFileBytes;
using testsupport::TempDir;
using testsupport::WriteFileBytes;

Bytes Content(unsigned char fill, std::size_t size) { return Bytes(size, fill); }

ReplaceStatus Replace(const std::string &path, const Bytes &bytes) {
    return platform::ReplaceFileWith(path.c_str(), bytes.data(), bytes.size());
}

std::vector<std::string> Listing(const std::string &dir) {
    std::vector<std::string> names;
    for (const auto &entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

TEST(ReplaceFile, NewAndExistingTargetsTakeTheBytes) {
    TempDir dir;
    const std::string target = dir.File("t.pmd");
    ASSERT_EQ(Replace(target, Content(1, 10)), ReplaceStatus::kOk);
    EXPECT_EQ(ReadFileBytes(target), Content(1, 10));
    ASSERT_EQ(Replace(target, Content(2, 3)), ReplaceStatus::kOk);
    EXPECT_EQ(ReadFileBytes(target), Content(2, 3));
    ASSERT_EQ(Replace(target, Bytes()), ReplaceStatus::kOk);
    EXPECT_TRUE(ReadFileBytes(target).empty());
    EXPECT_EQ(Listing(dir.path()), std::vector<std::string>{"t.pmd"});
}

// Eight writers on one target at once, round after round: the target is
// always one writer's whole output, and no temporary stays behind.
TEST(ReplaceFile, WritersAtOnceLeaveOneWholeOutput) {
    TempDir dir;
    const std::string target = dir.File("T.pmd");
    constexpr int kWriters = 8;
    for (int round = 0; round < 30; ++round) {
        std::vector<std::thread> writers;
        std::vector<ReplaceStatus> status(kWriters, ReplaceStatus::kCannotCreate);
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                status[w] = Replace(target, Content(static_cast<unsigned char>(w + 1), 200000 + 977 * w));
            });
        for (std::thread &t : writers) t.join();
        const Bytes got = ReadFileBytes(target);
        ASSERT_FALSE(got.empty()) << "round " << round;
        const int w = got[0] - 1;
        ASSERT_TRUE(w >= 0 && w < kWriters) << "round " << round;
        EXPECT_EQ(got, Content(got[0], 200000 + 977 * w)) << "round " << round;
        // Windows may refuse a rename over a file another writer holds; never
        // is a write reported done that did not land whole.
        for (int k = 0; k < kWriters; ++k)
            EXPECT_TRUE(status[k] == ReplaceStatus::kOk || status[k] == ReplaceStatus::kCannotReplace);
        ASSERT_EQ(Listing(dir.path()), std::vector<std::string>{"T.pmd"}) << "round " << round;
    }
}

// A file name as long as the system allows: the temporary's name is its own.
TEST(ReplaceFile, LongestFileNameIsWritten) {
    TempDir dir;
    for (std::size_t length : {252u, 255u}) {
        const std::string name = std::string(length - 4, 'n') + ".pmd";
        const std::string target = dir.File(name);
        ASSERT_EQ(Replace(target, Content(7, 100)), ReplaceStatus::kOk) << length;
        EXPECT_EQ(ReadFileBytes(target), Content(7, 100)) << length;
        fs::remove(target);
    }
}

// Old temporaries and whatever else lies in the folder do not block a write,
// and nothing is written through a link planted there.
TEST(ReplaceFile, StaleTemporariesAndPlantedLinksAreLeftAlone) {
    TempDir dir;
    const std::string target = dir.File("T.pmd");
    const std::string elsewhere = dir.File("elsewhere");
    fs::create_directory(elsewhere);
    for (int i = 0; i < 100; ++i) {
        WriteFileBytes(target + ".~" + std::to_string(i), Content(9, 1));
#if !defined(_WIN32)
        fs::create_symlink(elsewhere + "/caught" + std::to_string(i), dir.File("~" + std::to_string(i) + ".tmp"));
#endif
    }
    ASSERT_EQ(Replace(target, Content(3, 50)), ReplaceStatus::kOk);
    EXPECT_EQ(ReadFileBytes(target), Content(3, 50));
    EXPECT_TRUE(fs::is_empty(elsewhere));
    EXPECT_EQ(ReadFileBytes(target + ".~0"), Content(9, 1));
}

#if !defined(_WIN32)
TEST(ReplaceFile, ANewFileIsNeverMadeThroughALink) {
    TempDir dir;
    const std::string planted = dir.File("planted"), aim = dir.File("aim");
    fs::create_symlink(aim, planted);  // dangling
    bool taken = false;
    EXPECT_EQ(platform::CreateNewFile(planted.c_str(), &taken), nullptr);
    EXPECT_TRUE(taken);
    EXPECT_FALSE(fs::exists(aim));
    WriteFileBytes(aim, Content(4, 4));  // and one that points at a file
    EXPECT_EQ(platform::CreateNewFile(planted.c_str(), &taken), nullptr);
    EXPECT_EQ(ReadFileBytes(aim), Content(4, 4));
}
#endif

TEST(ReplaceFile, ReadOnlyTargetsAndNonFilesAreRefused) {
    TempDir dir;
    const std::string target = dir.File("ro.pmd");
    ASSERT_TRUE(WriteFileBytes(target, Content(5, 5)));
    fs::permissions(target, fs::perms::owner_write | fs::perms::group_write | fs::perms::others_write,
                    fs::perm_options::remove);
    EXPECT_EQ(Replace(target, Content(6, 6)), ReplaceStatus::kRefused);
    EXPECT_EQ(ReadFileBytes(target), Content(5, 5));
    fs::permissions(target, fs::perms::owner_write, fs::perm_options::add);

    const std::string folder = dir.File("folder.pmd");
    fs::create_directory(folder);
    EXPECT_EQ(Replace(folder, Content(6, 6)), ReplaceStatus::kRefused);
    EXPECT_TRUE(fs::is_directory(folder));
#if !defined(_WIN32)
    // A device stays a device (as root a rename would put a file there).
    EXPECT_EQ(Replace("/dev/null", Content(6, 6)), ReplaceStatus::kRefused);
    EXPECT_TRUE(fs::is_character_file("/dev/null"));
#endif
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"folder.pmd", "ro.pmd"}));
}

#if !defined(_WIN32)
TEST(ReplaceFile, TargetKeepsItsModeLinksAndSymbolicLink) {
    TempDir dir;
    const std::string target = dir.File("m.pmd");
    ASSERT_TRUE(WriteFileBytes(target, Content(1, 1)));
    ASSERT_EQ(chmod(target.c_str(), 0640), 0);
    ASSERT_EQ(Replace(target, Content(2, 2)), ReplaceStatus::kOk);
    struct stat info;
    ASSERT_EQ(stat(target.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0640u);

    // Another name of the same file sees the new bytes.
    const std::string other = dir.File("other-name.pmd");
    fs::create_hard_link(target, other);
    ASSERT_EQ(Replace(target, Content(3, 3)), ReplaceStatus::kOk);
    EXPECT_EQ(ReadFileBytes(other), Content(3, 3));
    EXPECT_EQ(fs::hard_link_count(target), 2u);

    // Through a symbolic link the file it names is replaced; the link stays.
    const std::string link = dir.File("link.pmd");
    fs::create_symlink(target, link);
    ASSERT_EQ(Replace(link, Content(4, 4)), ReplaceStatus::kOk);
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(ReadFileBytes(target), Content(4, 4));
    EXPECT_EQ(Listing(dir.path()), (std::vector<std::string>{"link.pmd", "m.pmd", "other-name.pmd"}));
}
#endif

TEST(ReplaceFile, FullDiskKeepsTheTarget) {
    testsupport::SmallDisk disk(256 * 1024);
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    const std::string target = disk.File("full.pmd");
    ASSERT_TRUE(WriteFileBytes(target, Content(1, 1000)));
    disk.Fill();
    EXPECT_EQ(Replace(target, Content(2, 64 * 1024)), ReplaceStatus::kWriteFailed);
    EXPECT_EQ(ReadFileBytes(target), Content(1, 1000));
    for (const std::string &name : Listing(disk.File("")))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
}

}  // namespace
