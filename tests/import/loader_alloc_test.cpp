// Morv_PMD_Loader out of memory at each allocation of an import, failing only
// that one or every one from it on. The loader is linked in here so that its
// allocations can be made to fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "module/alloc.h"
#include "module/servers.h"
#include "tests/import/pmd_bytes.h"
#include "tests/pmd/pmd_test_files.h"
#include "tests/support/linked_servers.h"
#include "tests/support/test_support.h"

namespace {

using testpmd::Bone;
using testpmd::Model;
using testpmd::Surface;
using testpmd::Vertex;

// Every table of the loader in use: weights on two bones, an IK chain,
// a morph, display lists, and a texture found next to the file.
Model SmallModel() {
    Model m;
    m.comment = "small\nmodel";
    m.vertices = {Vertex(0, 0, 0, 0, 1, 60), Vertex(1, 0, 0, 1, 0, 100), Vertex(0, 1, 0)};
    m.indices = {0, 1, 2};
    m.surfaces = {Surface(3, "tex.bmp")};
    m.bones = {Bone("root", -1, 1, 0, 0, 0, 0), Bone("tip", 0, 0, 7, 0, 1, 0)};
    pmd::PmdIkChainHead ik{};
    ik.root = 1;
    ik.param1 = 3;
    ik.param2 = 0.5f;
    m.ik = {{ik, {0}}};
    m.skins = {{"base", 0, {{0, {0, 0, 0}}, {2, {0, 1, 0}}}}, {"smile", 1, {{1, {0, 0, 0.5f}}}}};
    m.skinDisplay = {1};
    m.groups = {"arms\n"};
    m.boneDisplay = {{1, 1}};
    return m;
}

// What one import left: its outcome, the messages and the object saved.
struct ImportRun {
    hostsim::ImportOutcome outcome;
    std::string shown;
    bool built = false;
    std::vector<unsigned char> saved;
    long allocations = 0;
};

class LoaderOutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        path_ = dir_.File("small.pmd");
        texture_ = dir_.File("tex.bmp");
        ASSERT_TRUE(testsupport::WriteFileBytes(path_, testpmd::Bytes(SmallModel())));
        ASSERT_TRUE(testsupport::WriteImageFile(texture_));
    }

    // One import in a fresh host, the n-th allocation failing (0: none),
    // with failureRoom bytes for the failure text.
    ImportRun Import(long nth, bool fromThenOn,
                     int failureRoom = hostsim::Host::kDefaultFailureRoom) {
        ImportRun run;
        hostsim::Host host;
        host.SetImagesDirectory(dir_.path());
        const long outstanding = pmd::OutstandingAllocations();
        {
            linked::FailingAllocations failing(nth, fromThenOn);
            run.outcome =
                linked::Import(host, Morv_PMD_Loader, "Morv_PMD_Loader", path_, failureRoom);
            run.allocations = failing.Made();
        }
        EXPECT_EQ(pmd::OutstandingAllocations(), outstanding) << "blocks left behind";
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
        run.shown = linked::Shown(host);
        const hostsim::Object *object = host.scene().Current();
        run.built = object != nullptr;
        if (object) run.saved = linked::SavedBytes(host, *object, dir_.File("saved.lwo"));
        return run;
    }

    testsupport::TempDir dir_;
    std::string path_, texture_;
};

TEST_F(LoaderOutOfMemory, EveryAllocationMayFail) {
    const ImportRun good = Import(0, false);
    ASSERT_EQ(good.outcome.result, LWOBJIM_OK);
    ASSERT_TRUE(good.built);
    ASSERT_EQ(good.shown, "info: PMD Loader / Done.\n");
    // The object as it is without its texture image, for failures after done.
    ASSERT_EQ(std::rename(texture_.c_str(), (texture_ + ".away").c_str()), 0);
    const ImportRun untextured = Import(0, false);
    ASSERT_EQ(std::rename((texture_ + ".away").c_str(), texture_.c_str()), 0);
    ASSERT_EQ(untextured.outcome.result, LWOBJIM_OK);
    ASSERT_NE(untextured.saved, good.saved);

    // The reader's own allocations come first.
    long readerAllocations = 0;
    {
        pmd::SetAllocFailure(0, false);
        pmdtest::Loaded read(path_);
        ASSERT_EQ(read.rc, 0);
        readerAllocations = pmd::AllocationsSinceReset();
    }
    ASSERT_GT(good.allocations, readerAllocations);

    for (const linked::FailureMode &mode : linked::kFailureModes) {
        enum Stage { kReading, kTables, kTextures, kWhole } reached = kReading;
        bool sawTables = false, sawTextures = false;
        for (long n = 1; n <= good.allocations + 2; ++n) {
            SCOPED_TRACE(std::string(mode.name) + ", allocation " + std::to_string(n));
            const ImportRun run = Import(n, mode.fromThenOn);
            EXPECT_EQ(run.outcome.activation, AFUNC_OK);
            if (n <= readerAllocations) {
                // A short read: the section's label, nothing sent to the host.
                pmd::SetAllocFailure(n, mode.fromThenOn);
                pmdtest::Loaded read(path_);
                pmd::SetAllocFailure(0, false);
                ASSERT_EQ(read.rc, -1);
                EXPECT_EQ(run.outcome.result, LWOBJIM_FAILED);
                EXPECT_EQ(run.outcome.failure, read.Label());
                EXPECT_FALSE(run.outcome.doneCalled);
                EXPECT_FALSE(run.built);
                EXPECT_EQ(run.shown, "");
                continue;
            }
            if (n > good.allocations) {
                EXPECT_EQ(run.outcome.result, LWOBJIM_OK);
                EXPECT_EQ(run.saved, good.saved);
                EXPECT_EQ(run.shown, good.shown);
                reached = kWhole;
                continue;
            }
            if (run.outcome.result == LWOBJIM_FAILED) {
                // The working tables, before anything reaches the host.
                EXPECT_EQ(run.outcome.failure, "can't alloc memory");
                EXPECT_FALSE(run.outcome.doneCalled);
                EXPECT_FALSE(run.built);
                EXPECT_EQ(run.shown, "");
                EXPECT_LE(reached, kTables) << "tables fail after the object was built";
                reached = kTables;
                sawTables = true;
            } else {
                // After done only the texture images are missing.
                EXPECT_EQ(run.outcome.result, LWOBJIM_OK);
                EXPECT_TRUE(run.outcome.doneCalled);
                EXPECT_EQ(run.saved, untextured.saved);
                EXPECT_EQ(run.shown, good.shown);
                reached = kTextures;
                sawTextures = true;
            }
        }
        EXPECT_TRUE(sawTables) << mode.name;
        EXPECT_TRUE(sawTextures) << mode.name;
        EXPECT_EQ(reached, kWhole) << mode.name;
    }
}

// The failure text keeps to the room the host gives, down to none at all:
// the reader's label and the loader's own text alike (the buffer is exactly
// that size, so the sanitizer leg sees any write past it).
TEST_F(LoaderOutOfMemory, FailureTextKeepsToTheRoomTheHostGives) {
    long readerAllocations = 0;
    {
        pmd::SetAllocFailure(0, false);
        pmdtest::Loaded read(path_);
        readerAllocations = pmd::AllocationsSinceReset();
    }
    for (long nth : {1L, readerAllocations + 1}) {
        const std::string full = Import(nth, false).outcome.failure;
        ASSERT_FALSE(full.empty()) << nth;
        for (int room : {0, 1, 2, 6, 64}) {
            SCOPED_TRACE(std::to_string(nth) + ", room " + std::to_string(room));
            const ImportRun run = Import(nth, false, room);
            EXPECT_EQ(run.outcome.result, LWOBJIM_FAILED);
            const std::size_t kept = room > 0 ? static_cast<std::size_t>(room - 1) : 0;
            EXPECT_EQ(run.outcome.failure, full.substr(0, kept));
        }
    }
}

}  // namespace
