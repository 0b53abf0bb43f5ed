// Replacing a file through a temporary beside it: what lies in the folder,
// what the target is, and what runs beside the write never make it land
// anywhere but in the target, nor leave the target half-written.
#include <gtest/gtest.h>

#include <sys/stat.h>
#if !defined(_WIN32)
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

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

#if !defined(_WIN32)
// A link that names nothing yet is followed as a live one is: the file it
// names is made, the link stays; relative links name files beside them.
TEST(ReplaceFile, DanglingLinksAreFollowed) {
    TempDir dir;
    fs::create_directory(dir.File("sub"));
    struct Case {
        const char *link, *aim, *made;
    } cases[] = {
        {"abs.pmd", nullptr, "sub/abs-target.pmd"},  // absolute aim
        {"rel.pmd", "sub/rel-target.pmd", "sub/rel-target.pmd"},
        {"sub/up.pmd", "../up-target.pmd", "up-target.pmd"},
        {"hop.pmd", "rel.pmd", "sub/rel-target.pmd"},  // a link to a link
    };
    for (const Case &c : cases) {
        const std::string aim = c.aim ? std::string(c.aim) : dir.File(c.made);
        fs::create_symlink(aim, dir.File(c.link));
        fs::remove(dir.File(c.made));
        ASSERT_EQ(Replace(dir.File(c.link), Content(8, 20)), ReplaceStatus::kOk) << c.link;
        EXPECT_TRUE(fs::is_symlink(dir.File(c.link))) << c.link;
        EXPECT_EQ(ReadFileBytes(dir.File(c.made)), Content(8, 20)) << c.link;
    }
    // Links that lead round in a circle reach no file.
    fs::create_symlink(dir.File("loop-b"), dir.File("loop-a"));
    fs::create_symlink(dir.File("loop-a"), dir.File("loop-b"));
    EXPECT_EQ(Replace(dir.File("loop-a"), Content(8, 20)), ReplaceStatus::kCannotCreate);
    EXPECT_EQ(errno, ELOOP);
    EXPECT_TRUE(fs::is_symlink(dir.File("loop-a")));
}

// Writers at once on a file with a second name: each copy into it is
// whole, so it ends as one writer's output, seen under both names.
TEST(ReplaceFile, WritersAtOnceIntoALinkedTargetLeaveOneWholeOutput) {
    TempDir dir;
    const std::string target = dir.File("T.pmd"), other = dir.File("other.pmd");
    ASSERT_TRUE(WriteFileBytes(target, Content(99, 10)));
    fs::create_hard_link(target, other);
    constexpr int kWriters = 12;
    for (int round = 0; round < 10; ++round) {
        std::vector<std::thread> writers;
        std::vector<ReplaceStatus> status(kWriters, ReplaceStatus::kCannotCreate);
        for (int w = 0; w < kWriters; ++w)
            writers.emplace_back([&, w] {
                // Sizes both sides of one another: copies grow and shrink the file.
                status[w] = Replace(target, Content(static_cast<unsigned char>(w + 1), 150000 + 9973 * (w % 5) - 977 * w));
            });
        for (std::thread &t : writers) t.join();
        for (int k = 0; k < kWriters; ++k) EXPECT_EQ(status[k], ReplaceStatus::kOk) << "round " << round;
        const Bytes got = ReadFileBytes(other);
        ASSERT_FALSE(got.empty()) << "round " << round;
        const int w = got[0] - 1;
        ASSERT_TRUE(w >= 0 && w < kWriters) << "round " << round;
        EXPECT_EQ(got, Content(got[0], 150000 + 9973 * (w % 5) - 977 * w)) << "round " << round;
        EXPECT_EQ(fs::hard_link_count(target), 2u);
        ASSERT_EQ(Listing(dir.path()), (std::vector<std::string>{"T.pmd", "other.pmd"})) << "round " << round;
    }
}

// The same with writers in processes of their own, as pmdlab runs beside
// itself: eighteen at once, each leaving a whole output or none.
TEST(ReplaceFile, ProcessesAtOnceIntoALinkedTargetLeaveOneWholeOutput) {
    TempDir dir;
    const std::string target = dir.File("T.pmd"), other = dir.File("other.pmd");
    ASSERT_TRUE(WriteFileBytes(target, Content(99, 10)));
    fs::create_hard_link(target, other);
    constexpr int kWriters = 18;
    auto size = [](int w) { return static_cast<std::size_t>(120000 + 7919 * (w % 7) - 613 * w); };
    for (int round = 0; round < 5; ++round) {
        std::vector<pid_t> children;
        for (int w = 0; w < kWriters; ++w) {
            const pid_t child = fork();
            ASSERT_GE(child, 0);
            if (child == 0)
                _exit(Replace(target, Content(static_cast<unsigned char>(w + 1), size(w))) == ReplaceStatus::kOk ? 0 : 1);
            children.push_back(child);
        }
        for (pid_t child : children) {
            int how = 0;
            ASSERT_EQ(waitpid(child, &how, 0), child);
            EXPECT_TRUE(WIFEXITED(how) && WEXITSTATUS(how) == 0) << "round " << round;
        }
        const Bytes got = ReadFileBytes(other);
        ASSERT_FALSE(got.empty()) << "round " << round;
        const int w = got[0] - 1;
        ASSERT_TRUE(w >= 0 && w < kWriters) << "round " << round;
        EXPECT_EQ(got, Content(got[0], size(w))) << "round " << round;
        ASSERT_EQ(Listing(dir.path()), (std::vector<std::string>{"T.pmd", "other.pmd"})) << "round " << round;
    }
}

// A file-size limit: the write fails (the signal ignored, as pmdlab does)
// and leaves neither a temporary nor a changed target.
TEST(ReplaceFile, FileSizeLimitKeepsTheTarget) {
    TempDir dir;
    const std::string target = dir.File("limit.pmd");
    ASSERT_TRUE(WriteFileBytes(target, Content(1, 100)));
    for (bool linked : {false, true}) {
        if (linked) fs::create_hard_link(target, dir.File("second.pmd"));
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);
            struct rlimit limit = {4096, 4096};
            setrlimit(RLIMIT_FSIZE, &limit);
            const ReplaceStatus status = Replace(target, Content(2, 64 * 1024));
            _exit(status == ReplaceStatus::kWriteFailed && errno == EFBIG ? 0 : 1);
        }
        int how = 0;
        ASSERT_EQ(waitpid(child, &how, 0), child);
        EXPECT_TRUE(WIFEXITED(how) && WEXITSTATUS(how) == 0) << "linked " << linked << ", status " << how;
        EXPECT_EQ(ReadFileBytes(target), Content(1, 100)) << "linked " << linked;
        for (const std::string &name : Listing(dir.path()))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}
#endif

// A name longer than any path the system takes.
TEST(ReplaceFile, OverlongNameIsRefusedAsTooLong) {
    TempDir dir;
    const std::string target = dir.File(std::string(platform::kMaxPath, 'n'));
    errno = 0;
    EXPECT_EQ(Replace(target, Content(1, 1)), ReplaceStatus::kCannotCreate);
    EXPECT_EQ(errno, ENAMETOOLONG);
    EXPECT_TRUE(fs::is_empty(dir.path()));
}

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

#if !defined(_WIN32)
// A target with a second name is copied into in place; when the disk has
// room for the temporary but not for the copy beside it, the target keeps
// every old byte (under both names) and no temporary is left.
TEST(ReplaceFile, FullDiskKeepsALinkedTarget) {
    testsupport::SmallDisk disk(512 * 1024);
    if (!disk.ready()) GTEST_SKIP() << disk.why();
    const std::string target = disk.File("linked.pmd"), other = disk.File("other.pmd");
    const Bytes old = Content(1, 40 * 1024);
    ASSERT_TRUE(WriteFileBytes(target, old));
    fs::create_hard_link(target, other);
    // Room for the temporary, not for it and the copy's growth together.
    const std::size_t newSize = 96 * 1024;
    const std::size_t free = fs::space(disk.File("")).available;
    ASSERT_GT(free, newSize + 8 * 1024);
    ASSERT_TRUE(WriteFileBytes(disk.File("filler"), Content(9, free - newSize - 8 * 1024)));
    ASSERT_LT(fs::space(disk.File("")).available, 2 * newSize - old.size());
    EXPECT_EQ(Replace(target, Content(2, newSize)), ReplaceStatus::kWriteFailed);
    EXPECT_EQ(ReadFileBytes(other), old);
    EXPECT_EQ(fs::hard_link_count(target), 2u);
    for (const std::string &name : Listing(disk.File("")))
        EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    // With the room back the same write goes through.
    fs::remove(disk.File("filler"));
    EXPECT_EQ(Replace(target, Content(2, newSize)), ReplaceStatus::kOk);
    EXPECT_EQ(ReadFileBytes(other), Content(2, newSize));
}
#endif

}  // namespace
