// Our PMX exports read by the independent readers: mmd-parser (UTF-16 PMX
// 2.0, what three.js reads) and babylon-mmd's PmxReader (both encodings and
// 2.1). Each must parse the file and see the counts and names our reader
// reads. tests/support/mmd_parse_pmx.js and babylon_pmx.mjs print their views.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "pmx/pmx_file.h"
#include "tests/support/assimp_run.h"
#include "tests/support/pmx_samples.h"
#include "tests/support/test_support.h"

namespace {

using assimprun::Command;
using assimprun::Quoted;
using assimprun::Shell;

// Just the exact value "1" counts; unset, empty or "true" leaves the readers required. SetUp asks
// only after its probe has failed, so the variable cannot switch the test off where both packages
// are found.
bool ReadersOff() {
    const char *off = std::getenv("PMD_NO_MMD_PARSER");
    return off && std::string(off) == "1";
}

// The assignment in front sets NODE_PATH for this one command, so require() finds the packages in
// PMD_NODE_MODULES. args goes into the shell line as it stands, so callers quote paths themselves.
std::string Node(const std::string &args) {
    return "NODE_PATH=" + Quoted(PMD_NODE_MODULES) + " node " + args;
}

// A reader's view, or why there is none.
bool View(const char *script, const std::string &file, const testsupport::TempDir &dir, nlohmann::json *out,
          std::string *why) {
    const std::string errors = dir.File("reader.err");
    // Standard error goes to its own file, so a warning from node cannot mix with the JSON on
    // standard output and can still be quoted in why.
    const Command run = Shell("(" + Node(Quoted(script) + " " + Quoted(file)) + " 2>" + Quoted(errors) + ")");
    const std::vector<unsigned char> said = testsupport::ReadFileBytes(errors);
    *why = "exit " + std::to_string(run.status) + ": " + std::string(said.begin(), said.end());
    // By now why holds the exit status and error text even for a run that succeeded, so it means
    // something only when View returns false.
    if (run.status != 0) return false;
    *out = nlohmann::json::parse(run.out, nullptr, false);
    // The parse runs with exceptions off: bad JSON gives a discarded value, which is tested here,
    // instead of a throw.
    if (out->is_discarded()) *why = "no JSON: " + run.out;
    return !out->is_discarded();
}

// Takes entries that are plain strings or objects with a "name"; an object without one throws and
// fails the test. Order is kept, so comparing with OurNames checks count and order as well as
// spelling.
std::vector<std::string> Names(const nlohmann::json &list) {
    std::vector<std::string> names;
    for (const auto &e : list) names.push_back(e.is_string() ? e.get<std::string>() : e.at("name").get<std::string>());
    return names;
}

template <class T>
std::vector<std::string> OurNames(const std::vector<T> &list) {
    std::vector<std::string> names;
    for (const T &e : list) names.push_back(e.name);
    return names;
}

struct Case {
    // Also becomes the last part of the test's name, so it must be unique in kCases and hold only
    // letters, digits and underscores.
    const char *name;
    // Writes the export to be read; false (with why) when it could not.
    std::function<bool(hostsim::Host &, const testsupport::TempDir &, std::string *, std::string *)> make;
    bool utf16v20;  // mmd-parser reads it too
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in Case's namespace; without
// it a failing parameter would be printed as raw bytes.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

// Success is judged by whether the output file exists, so out must name a file that is not there
// yet.
bool Exported(hostsim::Host &host, const std::string &in, const std::string &out, std::string *why) {
    const hostsim::ImportOutcome loaded = host.ImportObject(in);
    if (loaded.result != LWOBJIM_OK) {
        *why = "the loader refused " + in + ": " + loaded.failure;
        return false;
    }
    // Queued before the command runs, because the exporter asks for its file name while RunCommand
    // is under way.
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
    host.RunCommand("PMX_Exporter");
    if (!testsupport::FileExists(out)) *why = "PMX_Exporter wrote nothing";
    return testsupport::FileExists(out);
}

// WritePmx only makes the input. The file handed back has gone through the module's loader and
// exporter, so that is what the readers judge.
bool FromModel(const pmx::Model &m, hostsim::Host &host, const testsupport::TempDir &dir, std::string *out,
               std::string *why) {
    std::vector<uint8_t> bytes;
    std::string reason;
    if (pmx::WritePmx(m, &bytes, &reason) != pmx::WriteStatus::kOk) {
        *why = reason;
        return false;
    }
    const std::string in = dir.File("in.pmx");
    testsupport::WriteFileBytes(in, std::vector<unsigned char>(bytes.begin(), bytes.end()));
    *out = dir.File("out.pmx");
    return Exported(host, in, *out, why);
}

bool FromFixture(const char *relative, hostsim::Host &host, const testsupport::TempDir &dir, std::string *out,
                 std::string *why) {
    const std::string in = testsupport::SharedFixture(relative);
    if (in.empty()) {
        *why = "skip";
        // The test body compares why with this exact word to tell an absent fixture from a
        // failure; change both together.
        return false;
    }
    *out = dir.File("out.pmx");
    return Exported(host, in, *out, why);
}

const Case kCases[] = {
    {"small", [](hostsim::Host &h, const testsupport::TempDir &d, std::string *o, std::string *w) {
         return FromModel(pmxsamples::SmallModel(), h, d, o, w); }, true},
    {"utf8", [](hostsim::Host &h, const testsupport::TempDir &d, std::string *o, std::string *w) {
         pmx::Model m = pmxsamples::SmallModel();
         m.header.encoding = pmx::kUtf8;
         return FromModel(m, h, d, o, w); }, false},
    {"version21", [](hostsim::Host &h, const testsupport::TempDir &d, std::string *o, std::string *w) {
         return FromModel(pmxsamples::Version21Model(), h, d, o, w); }, false},
    // Past 16-bit vertex indices, and past 16-bit signed bone indices.
    {"big_vertices", [](hostsim::Host &h, const testsupport::TempDir &d, std::string *o, std::string *w) {
         return FromModel(pmxsamples::GrowVertices(pmxsamples::SmallModel(), 65536 + 7), h, d, o, w); }, true},
    {"big_bones", [](hostsim::Host &h, const testsupport::TempDir &d, std::string *o, std::string *w) {
         // 40000 is above 32767, the top of a signed 16-bit index, yet below 65536, so a size
         // chosen as for unsigned vertex indices would be too narrow here.
         return FromModel(pmxsamples::GrowBones(pmxsamples::SmallModel(), 40000), h, d, o, w); }, true},
    {"shared_pmx", [](hostsim::Host &h, const testsupport::TempDir &d, std::string *o, std::string *w) {
         return FromFixture("gene/Gene_light.pmx", h, d, o, w); }, true},
    {"shared_pmd_converted", [](hostsim::Host &h, const testsupport::TempDir &d, std::string *o, std::string *w) {
         return FromFixture("gene/Gene_light.pmd", h, d, o, w); }, true},
};

class PmxReadersRead : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // mmd-parser is really loaded, while babylon-mmd is only located through its package.json.
        const Command probe = Shell(Node("-e \"require('mmd-parser'); require.resolve('babylon-mmd/package.json')\""));
        // Must come before the assertion: a skip or a fatal failure in SetUp both keep the test
        // body from running.
        if (probe.status != 0 && ReadersOff()) GTEST_SKIP() << "PMD_NO_MMD_PARSER=1";
        ASSERT_EQ(probe.status, 0) << "mmd-parser or babylon-mmd is missing (run scripts/setup.sh, or set "
                                      "PMD_NO_MMD_PARSER=1 where they cannot be installed): " << probe.out;
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    }
    hostsim::Host host;
    testsupport::TempDir dir;
};

TEST_P(PmxReadersRead, TheExportAsOurReaderDoes) {
    const Case &c = GetParam();
    std::string file, why;
    if (!c.make(host, dir, &file, &why)) {
        if (why == "skip") GTEST_SKIP() << "../shared/fixtures is absent";
        FAIL() << why;
    }
    // The reference is our reading of the exported file, not the model it was made from, so the
    // checks below compare readers on the same bytes.
    pmx::Model ours;
    ASSERT_EQ(pmx::ReadPmxFile(file.c_str(), &ours, &why), pmx::ReadStatus::kOk) << why;

    nlohmann::json b;
    ASSERT_TRUE(View(PMD_BABYLON_SCRIPT, file, dir, &b, &why)) << why;
    EXPECT_TRUE(b.at("warnings").empty()) << b.at("warnings").dump();
    // On a non-const value, [] turns a missing key into null, which fails the comparison instead
    // of throwing as at() does.
    EXPECT_EQ(b["header"]["modelName"], ours.header.name);
    EXPECT_EQ(b["header"]["encoding"], ours.header.encoding);
    const nlohmann::json &n = b.at("counts");
    EXPECT_EQ(n["vertices"], ours.vertices.size());
    EXPECT_EQ(n["indices"], ours.indices.size());
    EXPECT_EQ(n["textures"], ours.textures.size());
    EXPECT_EQ(n["softBodies"], ours.softBodies.size());
    EXPECT_EQ(Names(b.at("bones")), OurNames(ours.bones));
    EXPECT_EQ(Names(b.at("materials")), OurNames(ours.materials));
    EXPECT_EQ(Names(b.at("morphs")), OurNames(ours.morphs));
    EXPECT_EQ(Names(b.at("displayFrames")), OurNames(ours.frames));
    EXPECT_EQ(Names(b.at("rigidBodies")), OurNames(ours.rigidBodies));
    EXPECT_EQ(Names(b.at("joints")), OurNames(ours.joints));
    // Bounded by both lists, since a differing morph count does not stop the test at the name
    // check above.
    for (std::size_t k = 0; k < ours.morphs.size() && k < b["morphs"].size(); ++k)
        EXPECT_EQ(b["morphs"][k]["offsets"], pmx::OffsetCount(ours.morphs[k])) << ours.morphs[k].name;

    if (!c.utf16v20) return;
    nlohmann::json p;
    ASSERT_TRUE(View(PMD_MMD_PMX_SCRIPT, file, dir, &p, &why)) << why;
    EXPECT_EQ(p["modelName"], ours.header.name);
    const nlohmann::json &q = p.at("counts");
    EXPECT_EQ(q["vertices"], ours.vertices.size());
    // This view counts triangles where ours counts corners: 12 indices make 4 faces.
    EXPECT_EQ(q["faces"], ours.indices.size() / 3);
    EXPECT_EQ(q["morphs"], ours.morphs.size());
    EXPECT_EQ(q["joints"], ours.joints.size());
    EXPECT_EQ(Names(p.at("bones")), OurNames(ours.bones));
    EXPECT_EQ(Names(p.at("morphs")), OurNames(ours.morphs));
    EXPECT_EQ(Names(p.at("frames")), OurNames(ours.frames));
    EXPECT_EQ(Names(p.at("rigidBodies")), OurNames(ours.rigidBodies));
}

INSTANTIATE_TEST_SUITE_P(Exports, PmxReadersRead, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case> &info) { return info.param.name; });

}  // namespace
