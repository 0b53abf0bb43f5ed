// PMD_Exporter and PMX_Exporter out of memory at each allocation of an
// export, failing only that one or every one from it on, in both host
// generations (before major version 9 the exporter computes the point normals
// itself). The exporters and the loader that builds their object are linked
// in here so that their allocations can be made to fail.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "module/alloc.h"
#include "module/servers.h"
#include "tests/pmd/pmd_test_files.h"
#include "tests/support/linked_servers.h"
#include "tests/support/test_support.h"

namespace {

// A host generation and an exporter.
struct Setting {
    int major;
    bool pmx;
};

struct Export {
    int result = -1;
    std::string shown;
    std::vector<unsigned char> written;  // empty: no file
    std::vector<std::string> files;      // what the output directory holds
    long allocations = 0;
    bool objectUnchanged = false;
};

class ExporterOutOfMemory : public ::testing::TestWithParam<Setting> {
protected:
    void SetUp() override {
        pmd::SetAllocFailure(0, false);
        source_ = dir_.File("source.pmd");
        ASSERT_TRUE(testsupport::WriteFileBytes(source_, pmdtest::SmallCompleteFileBytes()));
        std::filesystem::create_directory(dir_.File("out"));
        out_ = dir_.File(GetParam().pmx ? "out/model.pmx" : "out/model.pmd");
    }

    // The small model imported into a fresh host, then exported with the
    // n-th allocation failing (0: none).
    Export Exported(long nth, bool fromThenOn) {
        Export run;
        hostsim::Host host;
        host.SetHostVersion(GetParam().major, 2000);
        const hostsim::ImportOutcome imported =
            linked::Import(host, Morv_PMD_Loader, "Morv_PMD_Loader", source_);
        EXPECT_EQ(imported.result, LWOBJIM_OK);
        const hostsim::Object *object = host.scene().Current();
        if (!object) {
            ADD_FAILURE() << "nothing imported";
            return run;
        }
        const std::vector<unsigned char> before = linked::SavedBytes(host, *object, dir_.File("before.lwo"));
        host.ClearMessages();
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out_});
        const long outstanding = pmd::OutstandingAllocations();
        {
            linked::FailingAllocations failing(nth, fromThenOn);
            run.result = GetParam().pmx ? linked::RunCommand(host, PMX_Exporter, "PMX_Exporter")
                                        : linked::RunCommand(host, PMD_Exporter, "PMD_Exporter");
            run.allocations = failing.Made();
        }
        EXPECT_EQ(pmd::OutstandingAllocations(), outstanding) << "blocks left behind";
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
        run.shown = linked::Shown(host);
        run.objectUnchanged = linked::SavedBytes(host, *object, dir_.File("after.lwo")) == before;
        if (testsupport::FileExists(out_)) run.written = testsupport::ReadFileBytes(out_);
        for (const auto &entry : std::filesystem::directory_iterator(dir_.File("out")))
            run.files.push_back(entry.path().filename().string());
        std::filesystem::remove(out_);
        return run;
    }

    testsupport::TempDir dir_;
    std::string source_, out_;
};

TEST_P(ExporterOutOfMemory, EveryAllocationShowsTheErrorAndWritesNothing) {
    const Export good = Exported(0, false);
    ASSERT_EQ(good.result, AFUNC_OK);
    ASSERT_EQ(good.shown, GetParam().pmx ? "info: PMX Exporter / Done.\n" : "info: PMD Exporter / Done.\n");
    ASSERT_FALSE(good.written.empty());
    ASSERT_GT(good.allocations, 0);
    for (const linked::FailureMode &mode : linked::kFailureModes) {
        for (long n = 1; n <= good.allocations + 2; ++n) {
            SCOPED_TRACE(std::string(mode.name) + ", allocation " + std::to_string(n));
            const Export run = Exported(n, mode.fromThenOn);
            EXPECT_EQ(run.result, AFUNC_OK);
            EXPECT_TRUE(run.objectUnchanged);
            if (n > good.allocations) {
                EXPECT_EQ(run.shown, good.shown);
                EXPECT_EQ(run.written, good.written);
                continue;
            }
            EXPECT_EQ(run.shown, "error: can't alloc memory\n");
            EXPECT_TRUE(run.written.empty());
            EXPECT_TRUE(run.files.empty()) << run.files.front();
        }
    }
}

std::string Name(const ::testing::TestParamInfo<Setting> &info) {
    return (info.param.pmx ? "Pmx" : "Pmd") + std::string("Host") + std::to_string(info.param.major);
}

INSTANTIATE_TEST_SUITE_P(Generations, ExporterOutOfMemory,
                         ::testing::Values(Setting{8, false}, Setting{9, false}, Setting{8, true}, Setting{9, true}),
                         Name);

}  // namespace
