// A model loaded by the module's loader and exported again, in one
// simulated Modeler session, comes back as it was up to the normalisations
// of the trip.
#include <filesystem>

#include "pmd/pmd_sample.h"
#include "tests/export/export_fixture.h"
#include "tools/pmdlab/pmd_check.h"
#include "tools/pmdlab/pmd_diff.h"

namespace exporttest {
namespace {

// Imports in, exports to out; the differences beyond the trip's own.
std::vector<std::string> RoundTrip(int major, const std::string &in, const std::string &out,
                                   std::vector<std::string> *problems) {
    hostsim::Host host;
    std::string error;
    EXPECT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    host.SetHostVersion(major, 0);
    EXPECT_EQ(host.ImportObject(in).result, 0);
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
    host.RunCommand("PMD_Exporter");
    for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
    PmdDocument original, exported;
    EXPECT_TRUE(original.Read(in));
    EXPECT_TRUE(exported.Read(out)) << out;
    std::vector<std::string> found;
    for (const pmdlab::PmdDifference &d :
         pmdlab::DiffPmd(original.header, original.model, exported.header, exported.model, true))
        found.push_back(pmdlab::FormatDifference(d));
    if (problems) {
        // A viewer sees in the export what it saw in the original.
        std::vector<std::string> before, after;
        for (const pmdlab::PmdProblem &p : pmdlab::CheckPmd(original.model))
            before.push_back(pmdlab::FormatProblem(p));
        for (const pmdlab::PmdProblem &p : pmdlab::CheckPmd(exported.model))
            after.push_back(pmdlab::FormatProblem(p));
        EXPECT_EQ(after, before);
        *problems = after;
    }
    return found;
}

std::string First(const std::vector<std::string> &lines) { return lines.empty() ? "" : lines[0]; }

TEST(RoundTrip, SampleModelInBothHostGenerations) {
    testsupport::TempDir dir;
    pmd::PmdHeader header{};
    pmd::PmdModel model{};
    ASSERT_TRUE(pmd::MakeSampleModel(&header, &model));
    const int written = pmd::PmdWriteFile(dir.File("sample.pmd").c_str(), &header, &model);
    pmd::PmdFreeModel(&model);
    ASSERT_EQ(written, 0);
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        const std::vector<std::string> found =
            RoundTrip(major, dir.File("sample.pmd"), dir.File("out.pmd"), nullptr);
        EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << First(found);
    }
}

TEST(RoundTrip, RealModelInBothHostGenerations) {
    const std::string fixture = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (fixture.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
    // Its textures lie in a sub-folder; the export goes next to a copy.
    testsupport::TempDir dir;
    const std::filesystem::path source = std::filesystem::path(fixture).parent_path();
    std::filesystem::copy(source, dir.path(), std::filesystem::copy_options::recursive);
    const std::string in = dir.File("Gene_light.pmd");
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        std::vector<std::string> problems;
        const std::vector<std::string> found = RoundTrip(major, in, dir.File("out.pmd"), &problems);
        EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << First(found);
    }
}

}  // namespace
}  // namespace exporttest
