// Our exports read by mmd-parser (npm), the reader behind a common web
// viewer: every export must parse as the file is, with no byte added, and
// what the viewer sees must be what our own reader reads from the same file.
// tests/support/mmd_parse.js prints the parser's view as JSON.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "objconv/bone_tags.h"
#include "platform/sjis.h"
#include "tests/import/pmd_bytes.h"
#include "tests/support/assimp_run.h"
#include "tests/support/pmd_document.h"
#include "tests/support/test_support.h"
#include "tools/pmdlab/sample_model.h"
#include "tools/pmdlab/x_convert.h"

namespace {

using assimprun::Command;
using assimprun::Quoted;
using assimprun::Shell;
using testsupport::PmdDocument;
using testsupport::Sjis;

// Each entry of a summary by its place ("bones[3]", "counts.joints"), as text.
using Summary = std::map<std::string, std::string>;

// Where mmd-parser cannot be installed, PMD_NO_MMD_PARSER=1 turns these
// tests off; anywhere else a missing parser fails them (CI installs it).
bool MmdParserOff() {
    // Only the exact value "1" turns the tests off: unset, empty or "0" leaves them on. The null
    // check comes first because a std::string cannot be built from a null pointer.
    const char *off = std::getenv("PMD_NO_MMD_PARSER");
    return off && std::string(off) == "1";
}

// NODE_PATH is set for this one command, so that require finds the package in PMD_NODE_MODULES.
// The arguments go into the shell line as they are: callers quote any path first.
std::string Node(const std::string &args) {
    return "NODE_PATH=" + Quoted(PMD_NODE_MODULES) + " node " + args;
}

// The parser's view of a file, or the reason it gave none.
struct Parsed {
    // Starts false, so a return before the JSON is read counts as a failure.
    bool ok = false;
    // Filled after a good run too ("exit 0: ..."), so it is a reason only while ok is false.
    std::string why;
    nlohmann::json json;
};

// Runs the script in a node process of its own and takes its standard output as the summary. A
// failed run and unreadable output both come back as ok == false with why filled, so callers check
// ok before they touch json.
Parsed MmdParse(const std::string &file, const testsupport::TempDir &dir) {
    Parsed parsed;
    const std::string errors = dir.File("mmd_parse.err");
    // Only the summary on the pipe; what the parser says goes to a file.
    const Command run =
        Shell("(" + Node(Quoted(PMD_MMD_PARSE_SCRIPT) + " " + Quoted(file)) + " 2>" + Quoted(errors) + ")");
    // Read before the status is looked at, so that a failing run carries the parser's own words in
    // why.
    const std::vector<unsigned char> said = testsupport::ReadFileBytes(errors);
    parsed.why = "exit " + std::to_string(run.status) + ": " + std::string(said.begin(), said.end());
    if (run.status != 0) return parsed;
    // With exceptions turned off, bad text gives a discarded value instead of a throw, which the
    // next line turns into ok.
    parsed.json = nlohmann::json::parse(run.out, nullptr, false);
    parsed.ok = !parsed.json.is_discarded();
    if (!parsed.ok) parsed.why = "no JSON summary: " + run.out;
    return parsed;
}

// A fixed-width name up to its terminator, as UTF-8.
std::string Text(const char *field, std::size_t width) {
    // When there is no terminator, std::find returns the end of the field, so a name that fills
    // all 20 bytes is taken whole and the read stays inside the field. "root" followed by a zero
    // gives 4 bytes.
    return platform::SjisToUtf8(std::string(field, std::find(field, field + width, '\0')));
}

// Both summaries build their list keys here, so the same entry gets the same key on either side:
// At("bones", 3) is "bones[3]".
std::string At(const char *list, std::size_t i) { return std::string(list) + "[" + std::to_string(i) + "]"; }

// Puts our reader's model into the same keys and the same text as TheirSummary makes from the
// JSON. ExpectSameSummary compares plain strings, so a key or a number format changed here has to
// change there too.
Summary OurSummary(const PmdDocument &doc) {
    const pmd::PmdModel &m = doc.model;
    Summary s;
    s["modelName"] = Text(doc.header.modelName, 20);
    s["counts.vertices"] = std::to_string(m.vertexCount);
    // The model counts indices, three to a face: 3 indices give "1". A remainder would be dropped
    // by the division.
    s["counts.faces"] = std::to_string(m.indexCount / 3);
    s["counts.materials"] = std::to_string(m.surfaceCount);
    s["counts.bones"] = std::to_string(m.boneCount);
    s["counts.iks"] = std::to_string(m.ikCount);
    s["counts.morphs"] = std::to_string(m.skinCount);
    s["counts.morphDisplay"] = std::to_string(m.skinDisplayCount);
    s["counts.boneGroups"] = std::to_string(m.boneGroupCount);
    s["counts.boneDisplay"] = std::to_string(m.boneDisplayCount);
    s["counts.rigidBodies"] = std::to_string(m.rigidBodyCount);
    s["counts.joints"] = std::to_string(m.jointCount);
    // The section must have been read and its flag must be set. Otherwise the loops below add no
    // English entries at all.
    const bool english = m.extensionSections >= pmd::kPmdEnglish && m.englishFlag != 0;
    s["english.present"] = english ? "true" : "false";
    // Without English names this entry is still written, as an empty string, because TheirSummary
    // writes the key in both cases and a missing one would count as a difference.
    s["english.modelName"] = english ? Text(m.english.modelName, 20) : "";
    for (uint32_t i = 0; english && i < m.boneCount; ++i)
        s[At("english.bones", i)] = Text(m.englishBoneNames[i].name, 20);
    // The bound is EnglishSkinCount, not the skinCount that the "morphs" list below runs to.
    for (uint32_t i = 0; english && i < pmd::EnglishSkinCount(m); ++i)
        s[At("english.morphs", i)] = Text(m.englishSkinNames[i].name, 20);
    for (uint32_t i = 0; english && i < m.boneGroupCount; ++i)
        s[At("english.boneGroups", i)] = Text(m.englishGroupNames[i].name, 50);
    // Toon names are a fixed set of kPmdToonCount, so this loop asks for no count in the model.
    for (uint32_t i = 0; i < pmd::kPmdToonCount; ++i)
        s[At("toonTextures", i)] = Text(m.toonNames[i].name, 100);
    for (uint32_t i = 0; i < m.surfaceCount; ++i) s[At("textures", i)] = Text(m.surfaces[i].textureName, 20);
    for (uint32_t i = 0; i < m.boneCount; ++i) s[At("bones", i)] = Text(m.bones[i].name, 20);
    for (uint32_t i = 0; i < m.skinCount; ++i) s[At("morphs", i)] = Text(m.skins[i].head.name, 20);
    for (uint32_t i = 0; i < m.boneGroupCount; ++i) s[At("boneGroups", i)] = Text(m.boneGroups[i].name, 50);
    for (uint32_t i = 0; i < m.boneDisplayCount; ++i) {
        const pmd::PmdBoneDisplay d = m.boneDisplay[i];
        // The bone is printed signed, so 65535 reads "-1". The comparison is by text, so the sign
        // matters. Bone 1 in group 1 gives "1 1".
        s[At("boneDisplay", i)] = std::to_string(static_cast<int16_t>(d.bone)) + " " + std::to_string(d.group);
    }
    for (uint32_t i = 0; i < m.rigidBodyCount; ++i) {
        const pmd::PmdRigidBody &r = m.rigidBodies[i];
        // The bone is signed here as well: a body on no bone, stored as 65535, reads "on -1".
        s[At("rigidBodies", i)] =
            Text(r.name, 20) + " on " + std::to_string(static_cast<int16_t>(testsupport::Value(r.bone)));
    }
    for (uint32_t i = 0; i < m.jointCount; ++i) {
        const pmd::PmdJoint &j = m.joints[i];
        s[At("joints", i)] = Text(j.name, 20) + " " + std::to_string(testsupport::Value(j.bodyA)) + "-" +
                             std::to_string(testsupport::Value(j.bodyB));
    }
    return s;
}

// The script's JSON under the keys OurSummary uses. at() and get() throw on a missing key or a
// wrong type, so a change in the script's output fails the test instead of shrinking the
// comparison.
Summary TheirSummary(const nlohmann::json &j) {
    Summary s;
    s["modelName"] = j.at("modelName").get<std::string>();
    // Takes whatever counts the script prints, so one that OurSummary does not know shows up as
    // "(absent)" on our side. dump() of a number gives the same digits as std::to_string.
    for (const auto &count : j.at("counts").items()) s["counts." + count.key()] = count.value().dump();
    const nlohmann::json &english = j.at("english");
    s["english.present"] = english.at("present").dump();
    s["english.modelName"] = english.at("modelName").get<std::string>();
    auto list = [&](const nlohmann::json &names, const std::string &key) {
        for (std::size_t i = 0; i < names.size(); ++i) s[At(key.c_str(), i)] = names[i].get<std::string>();
    };
    // Read whatever english.present says: names reported for a file without the section would then
    // stand out as entries our side lacks.
    list(english.at("bones"), "english.bones");
    list(english.at("morphs"), "english.morphs");
    list(english.at("boneGroups"), "english.boneGroups");
    for (const char *key : {"toonTextures", "textures", "bones", "morphs", "boneGroups"}) list(j.at(key), key);
    const nlohmann::json &display = j.at("boneDisplay");
    for (std::size_t i = 0; i < display.size(); ++i)
        s[At("boneDisplay", i)] = display[i][0].dump() + " " + display[i][1].dump();
    const nlohmann::json &bodies = j.at("rigidBodies");
    for (std::size_t i = 0; i < bodies.size(); ++i)
        s[At("rigidBodies", i)] =
            bodies[i].at("name").get<std::string>() + " on " + bodies[i].at("bone").dump();
    const nlohmann::json &joints = j.at("joints");
    for (std::size_t i = 0; i < joints.size(); ++i) {
        const nlohmann::json &b = joints[i].at("bodies");
        s[At("joints", i)] = joints[i].at("name").get<std::string>() + " " + b[0].dump() + "-" + b[1].dump();
    }
    return s;
}

// Every entry either side has, compared; at most a few differences told.
void ExpectSameSummary(const Summary &ours, const Summary &theirs) {
    // The union of both key sets, so an entry that only one reader has is compared as well, and
    // each key is looked at once.
    std::set<std::string> keys;
    for (const auto &e : ours) keys.insert(e.first);
    for (const auto &e : theirs) keys.insert(e.first);
    int told = 0;
    for (const std::string &key : keys) {
        const auto a = ours.find(key), b = theirs.find(key);
        // The marker keeps a missing entry apart from an empty one: a material without a texture
        // has "" as its value, and that is not the same as having no such material.
        const std::string mine = a == ours.end() ? "(absent)" : a->second;
        const std::string seen = b == theirs.end() ? "(absent)" : b->second;
        if (mine == seen) continue;
        // Ten differences are told in full; the eleventh ends the list, so one shifted table does
        // not flood the log.
        if (++told > 10) {
            ADD_FAILURE() << "and more differences";
            return;
        }
        ADD_FAILURE() << key << ": our reader \"" << mine << "\", mmd-parser \"" << seen << "\"";
    }
}

// --- the models exported ----------------------------------------------------

// A source model written into dir; "" when it cannot be had here, with why.
using Source = std::string (*)(const testsupport::TempDir &dir, std::string *why);

std::string BundledSample(const testsupport::TempDir &dir, std::string *why) {
    const std::string path = dir.File("sample.pmd");
    return pmdlab::WriteSampleModel(path, why) ? path : "";
}

std::string RealModel(const testsupport::TempDir &dir, std::string *why) {
    // An empty path means that the shared fixtures are not there. The test compares why with the
    // exact text set below to skip instead of fail, so the two strings must stay the same.
    const std::string fixture = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (fixture.empty()) {
        *why = "../shared/fixtures is absent";
        return "";
    }
    // Beside its images, as a user has it.
    std::filesystem::copy(std::filesystem::path(fixture).parent_path(), dir.path(),
                          std::filesystem::copy_options::recursive);
    // The copy in dir, not the shared original, is what gets imported.
    return dir.File("Gene_light.pmd");
}

std::string Written(const testsupport::TempDir &dir, const testpmd::Model &model, std::string *why) {
    const std::string path = dir.File("source.pmd");
    if (testsupport::WriteFileBytes(path, testpmd::Bytes(model))) return path;
    *why = "cannot write " + path;
    return "";
}

// A skinned triangle, two bones, a morph and the display lists.
testpmd::Model SmallModel() {
    testpmd::Model m;
    m.vertices = {testpmd::Vertex(0, 0, 0, 0), testpmd::Vertex(1, 0, 0, 1), testpmd::Vertex(0, 1, 0, 1, 0, 60)};
    m.indices = {0, 1, 2};
    // The surface covers 3 indices, which is the whole index list above; the two must agree when
    // triangles are added.
    m.surfaces = {testpmd::Surface(3, "skin.bmp")};
    m.bones = {testpmd::Bone("root", -1, 1, 0, 0, 0, 0), testpmd::Bone("arm", 0, 0, 0, 1, 0, 0)};
    m.skins = {{"base", 0, {{0, {0, 0, 0}}, {1, {1, 0, 0}}}}, {"wink", 1, {{0, {0, 0.5f, 0}}}}};
    // Index 1 is "wink"; the base at index 0 is not in the display list.
    m.skinDisplay = {1};
    m.groups = {"Arms\n"};
    m.boneDisplay = {{1, 1}};
    return m;
}

// Older files end after the bone display list: the export adds the standard trailer.
std::string WithoutExtensionSections(const testsupport::TempDir &dir, std::string *why) {
    // SmallModel leaves the extension part as testpmd::Model sets it up. The test still expects
    // the export to reach kPmdJoints, and the source's counts to come through unchanged.
    return Written(dir, SmallModel(), why);
}

// Bone and morph names that fill their 20 bytes, with a double-byte
// character over the 19th byte (its first or second half there), also
// after half-width kana, which are one byte each.
std::string NamesThatFillTheirField(const testsupport::TempDir &dir, std::string *why) {
    const std::string names[] = {
        Sjis(u8"左腕捩れ補助ボーン一"),  // ten double-byte characters
        Sjis(u8"x右腕捩れ補助ボーンy"),   // the ninth over bytes 18 and 19
        Sjis(u8"ｱｲ左足捩れ補助ボーン"),    // two single, nine double
    };
    testpmd::Model m = SmallModel();
    for (const std::string &name : names) {
        // Guards the point of the case: an edited name of another length would no longer fill its
        // field, and the test would pass without trying anything. This reason fails the test
        // rather than skipping it.
        if (name.size() != 20) {
            *why = "a name is not 20 bytes in Shift-JIS";
            return "";
        }
        // size() is read before the push here, giving 2, 3 and 4, so the three bones differ in
        // this value. The display entry below is made after the push and takes size() - 1, the
        // index of the bone just added.
        m.bones.push_back(testpmd::Bone(name, 1, 0, 0, 2, static_cast<float>(m.bones.size()), 0));
        m.boneDisplay.push_back({static_cast<uint16_t>(m.bones.size() - 1), 1});
        m.skins.push_back({name, 2, {{1, {0.25f, 0, 0}}}});
        // Skins 0 and 1 are "base" and "wink", so the new ones are listed as 2, 3 and 4.
        m.skinDisplay.push_back(static_cast<uint16_t>(m.skins.size() - 1));
    }
    m.extension.sections = 4;
    m.extension.englishFlag = 1;
    m.extension.englishName = "Full names";
    // Bone 2 is the first of the long-named ones, after "root" and "arm".
    m.extension.rigidBodies = {testpmd::RigidBody("on the first", 2, 1.0f)};
    return Written(dir, m, why);
}

struct Case {
    // Becomes the last part of the test's name, so it must be unique and hold only letters, digits
    // or underscores.
    const char *name;
    Source source;
    // Indices count the skelegons as imported, before any is deleted. An empty list also turns on
    // the comparison with the source's counts at the end of the test.
    std::vector<int> goneBones;  // skelegons deleted before the export, then renumbered
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
// Without it a failure would print the raw bytes of the struct.
void PrintTo(const Case &c, std::ostream *os) { *os << c.name; }

class MmdParserReads : public ::testing::TestWithParam<Case> {
protected:
    void SetUp() override {
        // Loading the package in a separate node run tells a missing parser apart from an export
        // it refuses. The variable matters only if this fails: where the parser is installed, the
        // tests run even with it set.
        const Command probe = Shell(Node("-e \"require('mmd-parser')\""));
        if (probe.status != 0 && MmdParserOff()) GTEST_SKIP() << "PMD_NO_MMD_PARSER=1";
        ASSERT_EQ(probe.status, 0) << "mmd-parser is missing (run scripts/setup.sh, or set "
                                      "PMD_NO_MMD_PARSER=1 where it cannot be installed): "
                                   << probe.out;
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    }
    void TearDown() override {
        // Runs after the body even when an ASSERT ended it early, so broken host rules are
        // reported beside the first failure.
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
    }
    hostsim::Host host;
    testsupport::TempDir dir;
};

TEST_P(MmdParserReads, ExportAsOurReaderDoes) {
    const Case &c = GetParam();
    std::string why;
    const std::string source = c.source(dir, &why);
    // Only the absent fixtures skip; any other reason for an empty path fails on the next line.
    if (source.empty() && why == "../shared/fixtures is absent") GTEST_SKIP() << why;
    ASSERT_FALSE(source.empty()) << why;
    ASSERT_EQ(host.ImportObject(source).result, LWOBJIM_OK) << source;
    hostsim::Object *object = host.scene().Current();
    if (!c.goneBones.empty()) {
        // All pointers are gathered before the first removal. Deleting 2, 3 and 5 from the live
        // list one by one would shift the later indices and hit other bones.
        std::vector<hostsim::Polygon *> skelegons;
        for (hostsim::Polygon *p : object->LayerAt(2).polygons)
            if (p->type == LWPOLTYPE_BONE) skelegons.push_back(p);
        for (int g : c.goneBones) {
            ASSERT_LT(static_cast<std::size_t>(g), skelegons.size());
            object->RemovePolygon(skelegons[static_cast<std::size_t>(g)]);
        }
        // The skelegons' layer is brought to the front before the command that renumbers the bones
        // left over, and the export comes after both.
        host.scene().foreground = {2};
        ASSERT_EQ(host.RunCommand("PMD_Bn_Refine"), 0);
    }
    const std::string out = dir.File("export.pmd");
    // The answer must be waiting before the command runs, since the exporter asks for its file
    // name while it is running.
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
    ASSERT_EQ(host.RunCommand("PMD_Exporter"), 0);

    PmdDocument ours;
    ASSERT_TRUE(ours.Read(out));
    EXPECT_EQ(ours.model.extensionSections, pmd::kPmdJoints) << "every export carries every section";
    const Parsed theirs = MmdParse(out, dir);
    ASSERT_TRUE(theirs.ok) << "mmd-parser refused the export: " << theirs.why;
    // A parser that stops early could still hand over a summary that looks right, so the bytes it
    // used are checked against the file's size.
    EXPECT_EQ(theirs.json.at("bytesRead"), theirs.json.at("fileBytes")) << "the parser stopped before the end";
    // Compared as text, so a failure prints the names in question.
    EXPECT_EQ(theirs.json.at("decodeErrors").dump(), "[]") << "names the parser cannot decode";
    ExpectSameSummary(OurSummary(ours), TheirSummary(theirs.json));

    // With bones deleted the counts are meant to differ from the source, so the comparison below
    // holds only for whole models.
    if (!c.goneBones.empty()) return;
    // Nothing a viewer counts is lost on the way.
    PmdDocument original;
    ASSERT_TRUE(original.Read(source));
    Summary before = OurSummary(original), after = OurSummary(ours);
    for (const auto &entry : before) {
        // rfind from position 0 matches only at the start of the key, so this takes the "counts."
        // entries alone. Names are left out: they are compared between the two readers, not with
        // the source.
        if (entry.first.rfind("counts.", 0) == 0) {
            EXPECT_EQ(after[entry.first], entry.second) << entry.first;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Exports, MmdParserReads,
    ::testing::Values(Case{"BundledSample", BundledSample, {}},
                      Case{"RealModel", RealModel, {}},
                      // The head and its tip, which a rigid body is on, and the elbow.
                      Case{"BundledSampleBonesDeleted", BundledSample, {2, 3, 5}},
                      Case{"RealModelBonesDeleted", RealModel, {5, 60, 120, 223}},
                      Case{"WithoutExtensionSections", WithoutExtensionSections, {}},
                      Case{"NamesThatFillTheirField", NamesThatFillTheirField, {}}),
    [](const ::testing::TestParamInfo<Case> &info) { return std::string(info.param.name); });

// The DirectX text files of assimp-testmodels converted in one step: every
// one becomes a PMD file the viewer's reader takes whole, with the faces our
// reader reads, and the texture that lies beside its file named.
TEST(MmdParserReadsConvertedX, AssimpTestModels) {
    // This is a plain TEST without the fixture, so it probes for the parser itself and checks the
    // host's violations inside the loop.
    const Command probe = Shell(Node("-e \"require('mmd-parser')\""));
    if (probe.status != 0 && MmdParserOff()) GTEST_SKIP() << "PMD_NO_MMD_PARSER=1";
    ASSERT_EQ(probe.status, 0) << "mmd-parser is missing: " << probe.out;
    // Keeps the text form of the format: its 16-byte header, such as "xof 0303txt 0032", has "txt
    // " at bytes 8 to 11. The size is tested before the slice, so a shorter file is passed over.
    const assimprun::Listing listing = assimprun::TestModelFiles([](const std::string &path) {
        const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(path);
        return pmdlab::IsXName(path) && bytes.size() >= 16 && std::string(bytes.begin() + 8, bytes.begin() + 12) == "txt ";
    });
    if (!listing.ok && assimprun::AssimpOff()) GTEST_SKIP() << "PMD_NO_ASSIMP=1";
    ASSERT_TRUE(listing.ok) << listing.why;
    // Without a lower bound an empty or cut-down listing would run the loop few times or not at
    // all and still pass.
    ASSERT_GE(listing.files.size(), 6u) << listing.why;
    bool sawTexture = false;
    for (const std::string &file : listing.files) {
        SCOPED_TRACE(file);
        // Each file gets a new directory and a new host, so no object or output of one conversion
        // can reach the next.
        testsupport::TempDir dir;
        hostsim::Host host;
        std::string error, notes;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        bool writeFailed = false;
        const std::string out = dir.File("converted.pmd");
        ASSERT_TRUE(pmdlab::ConvertX(host, file, out, pmdlab::XConvertOptions(), &error, &notes, &writeFailed)) << error;
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
        PmdDocument ours;
        ASSERT_TRUE(ours.Read(out));
        // Two readers can agree on a file with no faces, so an empty conversion has to be caught
        // on its own.
        EXPECT_GT(ours.model.indexCount, 0u);
        const Parsed theirs = MmdParse(out, dir);
        ASSERT_TRUE(theirs.ok) << theirs.why;
        EXPECT_EQ(theirs.json.at("bytesRead"), theirs.json.at("fileBytes"));
        // Stricter than counts.faces in the summary, which drops the remainder: 10 indices would
        // give 3 faces on both sides there, but here 9 is not 10.
        EXPECT_EQ(theirs.json.at("counts").at("faces").get<long>() * 3, static_cast<long>(ours.model.indexCount));
        ExpectSameSummary(OurSummary(ours), TheirSummary(theirs.json));
        // assimp-testmodels' test.x names ".\\test.png", which lies beside it.
        if (std::filesystem::path(file).filename() == "test.x") {
            sawTexture = true;
            // The whole list is compared, so the model must have exactly one material, and its
            // texture must be named without the leading ".\\".
            EXPECT_EQ(theirs.json.at("textures").dump(), "[\"test.png\"]");
        }
    }
    // Shows that the texture check above really ran; if test.x were gone from the listing, the
    // loop would pass without it.
    EXPECT_TRUE(sawTexture) << "no test.x among the files";
}

}  // namespace
