// Out of memory at each allocation of the X reader and of a whole
// PMD_X_Loader run, failing only that one or every one from it on. The
// command is linked in here so that its allocations can be made to fail.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "module/alloc.h"
#include "module/servers.h"
#include "tests/support/linked_servers.h"
#include "tests/support/test_support.h"
#include "tests/xload/x_samples.h"
#include "xload/x_model.h"
#include "xload/x_reader.h"

namespace {

// One X file for both tests: the name labels failures, the text is written to disk as it stands.
struct Input {
    const char *name;
    std::string text;
};

// The samples differ in where materials stand and in frames, so that different allocation paths
// get their turn at failing.
std::vector<Input> Inputs() {
    return {{"many top-level materials and a framed mesh", xsamples::ManyMaterials()},
            {"inline materials", xsamples::FramedMesh()},
            {"top-level materials", xsamples::TopLevelMaterials()},
            {"small mesh", xsamples::SmallMesh()}};
}

// XReadFile on a file opened as the command opens it (text mode).
int32_t ReadFile(const std::string &path) {
    std::FILE *file = std::fopen(path.c_str(), "r");
    if (!file) return 99;
    // The model ends with this function, so a block still outstanding afterwards was left behind
    // by the reader or the model.
    pmd::XModel model;
    const int32_t status = pmd::XReadFile(file, &model);
    std::fclose(file);
    return status;
}

// A clean read first counts the allocations; then the read is repeated with each of them failing
// in turn, in both failure modes.
TEST(XReadFileOutOfMemory, EveryAllocationGivesMinusTwoAndLeavesNothing) {
    testsupport::TempDir dir;
    const std::string path = dir.File("model.x");
    for (const Input &input : Inputs()) {
        SCOPED_TRACE(input.name);
        ASSERT_TRUE(testsupport::WriteFileBytes(path, {input.text.begin(), input.text.end()}));
        // Restarts the count with no failure set, so that the number taken below belongs to this
        // read alone.
        pmd::SetAllocFailure(0, false);
        ASSERT_EQ(ReadFile(path), pmd::kXOk);
        const long needed = pmd::AllocationsSinceReset();
        ASSERT_GT(needed, 2);
        const long before = pmd::OutstandingAllocations();
        for (const linked::FailureMode &mode : linked::kFailureModes) {
            // The two extra rounds set a failure that is never reached: if a read needs 10
            // allocations, rounds 1 to 10 must run out of memory and 11 and 12 must succeed.
            for (long n = 1; n <= needed + 2; ++n) {
                SCOPED_TRACE(std::string(mode.name) + ", allocation " + std::to_string(n));
                int32_t status = 0;
                {
                    // Its scope ends before the checks, so failures are off again by then.
                    linked::FailingAllocations failing(n, mode.fromThenOn);
                    status = ReadFile(path);
                }
                EXPECT_EQ(status, n <= needed ? pmd::kXNoMemory : pmd::kXOk);
                EXPECT_EQ(pmd::OutstandingAllocations(), before) << "blocks left behind";
            }
        }
    }
}

// What one run of the command left.
struct XRun {
    // Starts at -1 so that a run that never happened does not pass for a result of the command.
    int result = -1;
    std::string shown;
    bool ranNew = false;
    std::size_t objects = 0;
    std::vector<std::string> surfaces;  // of the current object
    std::size_t points = 0;
    std::vector<unsigned char> saved;
    long allocations = 0;
};

// Each load gets a host of its own and the same files on disk, so two runs differ only in the
// allocation that fails.
class XLoaderOutOfMemory : public ::testing::Test {
protected:
    void SetUp() override {
        pmd::SetAllocFailure(0, false);
        // Writing a file does not make its directory, so the directories come before the files.
        std::filesystem::create_directory(dir_.File("models"));
        path_ = dir_.File("models/model.x");
        // The textures the samples name, so that images are loaded too.
        std::filesystem::create_directory(dir_.File("models/tex"));
        for (const char *file : {"models/red.png", "models/t.bmp", "models/tex/skin.bmp"})
            ASSERT_TRUE(testsupport::WriteImageFile(dir_.File(file)));
    }

    // Runs the command once and gathers what it left; nth 0 means that no allocation fails.
    XRun Load(long nth, bool fromThenOn) {
        XRun run;
        hostsim::Host host;
        host.SetImagesDirectory(dir_.File("models"));
        // The answers are queued before the run, since the command takes its file name and its
        // panel's result from the host while running.
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, path_});
        host.QueuePanelAnswer(hostsim::PanelAnswer());
        const long outstanding = pmd::OutstandingAllocations();
        {
            linked::FailingAllocations failing(nth, fromThenOn);
            run.result = linked::RunCommand(host, PMD_X_Loader, "PMD_X_Loader");
            // Read inside the scope, because leaving it resets the allocation setting.
            run.allocations = failing.Made();
        }
        // Checked while the host is still alive, so blocks that only the host's end would release
        // count as left behind.
        EXPECT_EQ(pmd::OutstandingAllocations(), outstanding) << "blocks left behind";
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
        run.shown = linked::Shown(host);
        for (const auto &command : host.Commands()) run.ranNew = run.ranNew || command.name == "NEW";
        run.objects = host.scene().objects.size();
        if (const hostsim::Object *object = host.scene().Current()) {
            for (const auto &surface : object->surfaces) run.surfaces.push_back(surface->name);
            for (const auto &layer : object->layers) run.points += layer.second.points.size();
            // Each run overwrites the same file and reads it back at once, so the bytes kept are
            // its own.
            run.saved = linked::SavedBytes(host, *object, dir_.File("saved.lwo"));
        }
        return run;
    }

    testsupport::TempDir dir_;
    std::string path_;
};

// Out of memory shows nothing and returns 0. Before "NEW" no object is made;
// after it the new object keeps what was done: nothing when the surfaces
// fail, the surfaces when the mesh fails.
TEST_F(XLoaderOutOfMemory, EveryAllocationEndsTheLoadQuietly) {
    for (const Input &input : Inputs()) {
        SCOPED_TRACE(input.name);
        ASSERT_TRUE(testsupport::WriteFileBytes(path_, {input.text.begin(), input.text.end()}));
        // The undisturbed run is the measure: it gives the number of allocations to fail and the
        // object to compare with.
        const XRun good = Load(0, false);
        ASSERT_EQ(good.result, AFUNC_OK);
        ASSERT_EQ(good.shown, "");
        ASSERT_TRUE(good.ranNew);
        // The stages below are told apart by missing surfaces and points, so a whole load must
        // have both.
        ASSERT_FALSE(good.surfaces.empty());
        ASSERT_GT(good.points, 0u);

        for (const linked::FailureMode &mode : linked::kFailureModes) {
            // Listed in the order a load passes through them, so that stages can be compared as
            // numbers.
            enum Stage { kNoObject, kEmptyObject, kSurfacesOnly, kWhole } reached = kNoObject;
            bool sawEmpty = false, sawSurfaces = false;
            for (long n = 1; n <= good.allocations + 2; ++n) {
                SCOPED_TRACE(std::string(mode.name) + ", allocation " + std::to_string(n));
                const XRun run = Load(n, mode.fromThenOn);
                EXPECT_EQ(run.result, AFUNC_OK);
                EXPECT_EQ(run.shown, "");
                Stage stage;
                if (!run.ranNew) {
                    EXPECT_EQ(run.objects, 0u);
                    stage = kNoObject;
                } else if (run.surfaces.empty() && run.points == 0) {
                    stage = kEmptyObject;
                    sawEmpty = true;
                } else if (run.points == 0) {
                    // Surfaces come all or not at all: a partial list would fail here.
                    EXPECT_EQ(run.surfaces, good.surfaces);
                    stage = kSurfacesOnly;
                    sawSurfaces = true;
                } else {
                    // Any points at all mean a finished mesh, so the saved object must match the
                    // undisturbed one byte for byte.
                    EXPECT_EQ(run.saved, good.saved);
                    stage = kWhole;
                }
                EXPECT_GE(stage, reached) << "a later allocation undid more";
                // With 50 allocations in the good run, failures 1 to 50 must each leave less than
                // the whole object, and 51 and 52 must leave all of it.
                EXPECT_EQ(stage == kWhole, n > good.allocations);
                reached = stage;
            }
            // Without these two checks a load that jumped from no object straight to a whole one
            // would pass, and the stages between would go untested.
            EXPECT_TRUE(sawEmpty) << mode.name;
            EXPECT_TRUE(sawSurfaces) << mode.name;
        }
    }
}

}  // namespace
