// The extension sections on export: read from the extension layer, or the
// standard trailer without it; rigid bodies stay on their bones by name and
// joints on their rigid bodies whatever happens to the bones.
#include <algorithm>
#include <cstddef>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>

#include "hostsim/lwo2.h"
#include "tests/export/export_fixture.h"
#include "tests/import/pmd_bytes.h"
#include "tools/pmdlab/pmd_diff.h"

namespace exporttest {
namespace {

const char kLayerName[] = "PMD extension sections";

// A 20-byte name up to its terminator.
std::string NameOf(const char *field) { return std::string(field, std::find(field, field + 20, '\0')); }

std::string Hex(float f) { return " " + testsupport::FloatBits(f); }

// "PMDR" of a rigid body whose floats are all f.
std::string BodyText(unsigned number, float f) {
    std::string text = std::to_string(number) + " 1 65534 2";
    for (int k = 0; k < 14; ++k) text += Hex(f);
    return text + " 1";
}

std::string JointText(unsigned a, unsigned b, float f) {
    std::string text = std::to_string(a) + " " + std::to_string(b);
    for (int k = 0; k < 24; ++k) text += Hex(f);
    return text;
}

class ExtensionExport : public ExportTest {
protected:
    // A record of the extension layer with its tags.
    hostsim::Polygon *Record(int layer, const std::vector<std::pair<const char *, std::string>> &tags) {
        hostsim::Polygon *p = object->AddPolygon(layer, LWPOLTYPE_FACE, {P(layer, 0, 0, 0)});
        for (const auto &tag : tags)
            p->tags[LWID_(tag.first[0], tag.first[1], tag.first[2], tag.first[3])] = tag.second;
        return p;
    }
    std::string Done() const {
        for (const hostsim::Message &m : host.Messages())
            if (m.kind == hostsim::MessageKind::Info && m.text == "PMD Exporter") return m.second;
        return "(no message)";
    }
};

// Without an extension layer the file ends with the standard trailer.
TEST_F(ExtensionExport, WithoutTheLayerTheStandardTrailer) {
    Skelegon("center");
    ASSERT_TRUE(Export());
    EXPECT_EQ(M().extensionSections, pmd::kPmdJoints);
    const std::vector<unsigned char> bytes = testsupport::ReadFileBytes(out);
    std::string trailer(1, '\0');
    for (int k = 1; k <= 10; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "toon%02d.bmp", k);
        trailer += FilledName(name, 100);
    }
    trailer += std::string(8, '\0');
    ASSERT_GT(bytes.size(), trailer.size());
    EXPECT_EQ(std::string(bytes.end() - static_cast<std::ptrdiff_t>(trailer.size()), bytes.end()), trailer);
    // The core ends where the trailer starts: 4 bytes of bone display count.
    pmd::PmdModel core = M();
    core.extensionSections = pmd::kPmdNoExtension;
    const std::string path = dir.File("core.pmd");
    ASSERT_EQ(pmd::PmdWriteFile(path.c_str(), &H(), &core), 0);
    EXPECT_EQ(testsupport::ReadFileBytes(path).size() + trailer.size(), bytes.size());
    EXPECT_EQ(Done(), "Done.");
}

TEST_F(ExtensionExport, RecordsOfTheLayerBecomeTheSections) {
    Skelegon("arm");
    Skelegon("dup");
    Skelegon("dup");
    NamedLayer(4, "--Arms");
    NamedLayer(5, "dup");
    const int layer = 6;
    NamedLayer(layer, kLayerName);
    Record(layer, {{"PMDH", "1 English model"}, {"PMDC", "first\nsecond"}});
    Record(layer, {{"PMDE", "B 1 second"}, {"PMDN", "dup"}});
    Record(layer, {{"PMDE", "B 0 first"}, {"PMDN", "dup"}});
    Record(layer, {{"PMDE", "B 0 nobody"}, {"PMDN", "gone"}});
    Record(layer, {{"PMDE", "G 0 Arms E\n"}, {"PMDN", "Arms"}});
    Record(layer, {{"PMDT", "4 mine.bmp"}});
    Record(layer, {{"PMDR", BodyText(7, 0.5f)}, {"PMDN", "on second dup"}, {"PMDA", "1 dup"}});
    Record(layer, {{"PMDR", BodyText(3, 1.5f)}, {"PMDN", "free"}});
    Record(layer, {{"PMDR", BodyText(5, 2.5f)}, {"PMDN", "lost"}, {"PMDA", "0 gone"}});
    Record(layer, {{"PMDJ", JointText(3, 7, 0.25f)}, {"PMDN", "joint"}});
    Record(layer, {{"PMDJ", JointText(3, 9, 0.75f)}, {"PMDN", "to nothing"}});
    ASSERT_TRUE(Export());
    const pmd::PmdModel &m = M();

    ASSERT_EQ(m.englishFlag, 1);
    EXPECT_EQ(Field(m.english.modelName, 20), FilledName("English model", 20));
    EXPECT_EQ(Field(m.english.comment, 256), FilledName("first\nsecond", 256));
    ASSERT_EQ(m.boneCount, 3);
    EXPECT_EQ(Field(m.englishBoneNames[0].name, 20), FilledName("", 20));
    EXPECT_EQ(Field(m.englishBoneNames[1].name, 20), FilledName("first", 20));
    EXPECT_EQ(Field(m.englishBoneNames[2].name, 20), FilledName("second", 20));
    ASSERT_EQ(m.boneGroupCount, 1);
    EXPECT_EQ(Field(m.englishGroupNames[0].name, 50), FilledName("Arms E\n", 50));
    EXPECT_EQ(Field(m.toonNames[4].name, 100), FilledName("mine.bmp", 100));
    EXPECT_EQ(Field(m.toonNames[5].name, 100), FilledName("toon06.bmp", 100));

    // In layer order; a bone named that is gone leaves its body on none.
    ASSERT_EQ(m.rigidBodyCount, 3u);
    EXPECT_EQ(Field(m.rigidBodies[0].name, 20), FilledName("on second dup", 20));
    EXPECT_EQ(testsupport::Value(m.rigidBodies[0].bone), 2);
    EXPECT_EQ(testsupport::Value(m.rigidBodies[0].mass), 0.5f);
    EXPECT_EQ(testsupport::Value(m.rigidBodies[0].mask), 0xFFFE);
    EXPECT_EQ(testsupport::Value(m.rigidBodies[1].bone), 0xFFFF);
    EXPECT_EQ(testsupport::Value(m.rigidBodies[2].bone), 0xFFFF);
    // Joints name bodies by their numbers; one whose body is not there is left out.
    ASSERT_EQ(m.jointCount, 1u);
    EXPECT_EQ(testsupport::Value(m.joints[0].bodyA), 1u);
    EXPECT_EQ(testsupport::Value(m.joints[0].bodyB), 0u);
    EXPECT_EQ(testsupport::Value(m.joints[0].springAngular[2]), 0.25f);
    EXPECT_EQ(Done(), "Done. 1 rigid body written unattached (its bone is gone). 1 joint left out "
                      "(a rigid body of it is gone).");

    // The layer is no display layer of a bone, nor a group.
    EXPECT_EQ(m.boneDisplayCount, 1u);
}

// A value that does not fit its field stops the export with a warning that
// names the record and the field; the largest value that fits goes in as
// it is.
TEST_F(ExtensionExport, ValuesBeyondTheirFieldsAreRefusedNotWrapped) {
    const std::string floats = BodyText(0, 1.0f).substr(std::string("0 1 65534 2").size());
    const std::string joint = JointText(0, 0, 1.0f).substr(3);
    using Check = void (*)(const pmd::PmdModel &);
    struct Case {
        const char *tag;
        std::string text;
        const char *warning;  // null: exported, and check holds
        Check check;
    } cases[] = {
        {"PMDR", "1 300 0 0" + floats, "rigid body \"r\": group 300 does not fit (0 to 255)", nullptr},
        {"PMDR", "1 255 99999 0" + floats, "rigid body \"r\": mask 99999 does not fit (0 to 65535)", nullptr},
        {"PMDR", "1 0 0 256" + floats, "rigid body \"r\": shape 256 does not fit (0 to 255)", nullptr},
        {"PMDR", "4294967296 0 0 0" + floats,
         "rigid body \"r\": number 4294967296 does not fit (0 to 4294967295)", nullptr},
        {"PMDR", "1 0 0 0" + floats.substr(0, floats.size() - 1) + "257",
         "rigid body \"r\": mode 257 does not fit (0 to 255)", nullptr},
        {"PMDR", "1 0 0 0 3F80000000" + floats.substr(9),
         "rigid body \"r\": size 3F80000000 has more than the 8 hexadecimal digits of a float", nullptr},
        {"PMDR", "4294967295 255 65535 255" + floats.substr(0, floats.size() - 1) + "255", nullptr,
         [](const pmd::PmdModel &m) {
             ASSERT_EQ(m.rigidBodyCount, 1u);
             EXPECT_EQ(testsupport::Value(m.rigidBodies[0].group), 255);
             EXPECT_EQ(testsupport::Value(m.rigidBodies[0].mask), 65535);
             EXPECT_EQ(testsupport::Value(m.rigidBodies[0].shape), 255);
             EXPECT_EQ(testsupport::Value(m.rigidBodies[0].mode), 255);
         }},
        {"PMDA", "4294967296 center",
         "rigid body \"r\": bone occurrence 4294967296 does not fit (0 to 4294967295)", nullptr},
        {"PMDJ", "4294967297 0" + joint,
         "joint \"r\": rigid body A 4294967297 does not fit (0 to 4294967295)", nullptr},
        {"PMDJ", "0 123456789012345678901234" + joint,
         "joint \"r\": rigid body B 12345678901234567890... does not fit (0 to 4294967295)", nullptr},
        {"PMDT", "4294967297 wrapped.bmp", "toon texture record: slot 4294967297 does not fit (0 to 9)", nullptr},
        {"PMDT", "10 beyond.bmp", "toon texture record: slot 10 does not fit (0 to 9)", nullptr},
        {"PMDT", "9 last.bmp", nullptr,
         [](const pmd::PmdModel &m) { EXPECT_EQ(Field(m.toonNames[9].name, 100), FilledName("last.bmp", 100)); }},
        {"PMDH", "256 English", "English header: flag 256 does not fit (0 to 255)", nullptr},
        {"PMDH", "255 English", nullptr, [](const pmd::PmdModel &m) { EXPECT_EQ(m.englishFlag, 255); }},
        {"PMDE", "B 4294967296 name",
         "English name of \"r\": occurrence 4294967296 does not fit (0 to 4294967295)", nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.tag) + " " + c.text);
        NewModelObject();
        Skelegon("center");
        NamedLayer(6, kLayerName);
        if (std::strcmp(c.tag, "PMDE") == 0) Record(6, {{"PMDH", "1 E"}});
        if (std::strcmp(c.tag, "PMDA") == 0)
            Record(6, {{"PMDR", BodyText(2, 0.5f)}, {"PMDN", "r"}, {"PMDA", c.text}});
        else
            Record(6, {{c.tag, c.text}, {"PMDN", "r"}});
        host.ClearMessages();
        const std::string path = dir.File("range.pmd");
        std::filesystem::remove(path);
        const bool written = Export(path);
        const std::vector<hostsim::Message> warnings = Messages(hostsim::MessageKind::Warning);
        if (c.warning) {
            EXPECT_FALSE(written);
            ASSERT_EQ(warnings.size(), 1u);
            EXPECT_EQ(warnings[0].text, std::string(c.warning) + "; nothing was written.");
        } else {
            ASSERT_TRUE(written);
            EXPECT_TRUE(warnings.empty());
            c.check(M());
        }
    }
}

TEST_F(ExtensionExport, EnglishNamesOnlyWithAHeaderThatSetsTheFlag) {
    for (const char *header : {"", "0 off"}) {
        SCOPED_TRACE(header);
        object = host.scene().NewObject("again");
        object->LayerAt(0).hasName = true;
        NamedLayer(3, testsupport::Sjis(u8"--表情"));
        Skelegon("arm");
        NamedLayer(4, kLayerName);
        if (*header) Record(4, {{"PMDH", header}});
        Record(4, {{"PMDE", "B 0 Arm"}, {"PMDN", "arm"}});
        ASSERT_TRUE(Export());
        EXPECT_EQ(M().englishFlag, 0);
        EXPECT_EQ(M().englishBoneNames, nullptr);
    }
}

// --- through the loader -----------------------------------------------------

testpmd::Model ChainModel() {
    testpmd::Model m;
    m.vertices = {testpmd::Vertex(0, 0, 0, 1), testpmd::Vertex(1, 0, 0, 2), testpmd::Vertex(0, 1, 0, 3)};
    m.indices = {0, 1, 2};
    m.surfaces = {testpmd::Surface(3)};
    for (int b = 0; b < 5; ++b)
        m.bones.push_back(testpmd::Bone("b" + std::to_string(b), static_cast<int16_t>(b - 1),
                                        static_cast<uint16_t>(b < 4 ? b + 1 : 0), b < 4 ? 0 : 7, 0,
                                        static_cast<float>(b), 0));
    m.bones[4] = testpmd::Bone(testsupport::Sjis(u8"先"), 3, 0, 7, 0, 4, 0);
    testpmd::Skin base{"base", 0, {{0, {0, 0, 0}}, {1, {1, 0, 0}}}};
    // The export orders morphs by their maps: 1_angry before 2_smile.
    m.skins = {base, {"smile", 2, {{0, {0, 0.5f, 0}}}}, {"angry", 1, {{1, {0.5f, 0, 0}}}}};
    m.groups = {"Body\n"};
    m.boneDisplay = {{2, 1}};
    testpmd::Extension &e = m.extension;
    e.sections = 4;
    e.englishFlag = 1;
    e.englishName = "Chain";
    e.englishBones = {"zero", "one", "two", "three", "tip"};
    e.englishSkins = {"Smile", "Angry"};
    e.englishGroups = {"Body E\n"};
    e.toons = {"", "x.bmp"};
    // Every float of one body: a negative zero, a signalling NaN with a
    // payload (an x87 load on the way would quiet it).
    pmd::PmdRigidBody odd = testpmd::RigidBody(std::string(20, 'r'), 4, -0.0f);
    const uint32_t nanBits = 0x7F812345u;
    std::memcpy(reinterpret_cast<unsigned char *>(&odd) + offsetof(pmd::PmdRigidBody, mass), &nanBits, 4);
    e.rigidBodies = {testpmd::RigidBody("on one", 1, 1.0f), testpmd::RigidBody("on three", 3, 2.0f),
                     odd, testpmd::RigidBody("none", 0xFFFF, 3.0f)};
    e.joints = {testpmd::Joint("one-three", 0, 1, 4.0f), testpmd::Joint("three-tip", 1, 2, 5.0f),
                testpmd::Joint("tip-none", 2, 3, 6.0f)};
    return m;
}

class LoadedExtension : public ExtensionExport {
protected:
    void SetUp() override {
        ExtensionExport::SetUp();
        source = dir.File("chain.pmd");
        ASSERT_TRUE(testsupport::WriteFileBytes(source, testpmd::Bytes(ChainModel())));
        ASSERT_EQ(host.ImportObject(source).result, LWOBJIM_OK);
        object = host.scene().Current();
        original.reset(new PmdDocument);
        ASSERT_TRUE(original->Read(source));
    }
    std::vector<hostsim::Polygon *> Skelegons() {
        std::vector<hostsim::Polygon *> out;
        for (hostsim::Polygon *p : object->LayerAt(2).polygons)
            if (p->type == LWPOLTYPE_BONE) out.push_back(p);
        return out;
    }
    // The object saved as an LWO2 file and loaded again as the current object.
    void ThroughLwo2() {
        std::string error;
        const std::string lwo = dir.File("object.lwo");
        ASSERT_TRUE(hostsim::SaveLwo2(host.scene(), *object, lwo, &error)) << error;
        ASSERT_TRUE(hostsim::LoadLwo2(host.scene(), lwo, &error)) << error;
        object = host.scene().Current();
    }
    std::string BoneName(const pmd::PmdModel &m, uint16_t bone) const {
        if (bone == 0xFFFF) return "(none)";
        if (bone >= m.boneCount) return "(beyond the bones)";
        return NameOf(m.bones[bone].name);
    }
    std::string source;
    std::unique_ptr<PmdDocument> original;
};

TEST_F(LoadedExtension, ComesBackWholeAlsoThroughLwo2) {
    for (bool lwo2 : {false, true}) {
        SCOPED_TRACE(lwo2 ? "through an LWO2 file" : "in the session");
        if (lwo2) ThroughLwo2();
        ASSERT_TRUE(Export());
        std::vector<std::string> found;
        for (const pmdlab::PmdDifference &d : pmdlab::DiffPmd(original->header, original->model, H(), M(), true))
            found.push_back(pmdlab::FormatDifference(d));
        EXPECT_TRUE(found.empty()) << found.size() << " differences, first "
                                   << (found.empty() ? "" : found.front());
        // Bit for bit, and names that fill their field whole.
        const pmd::PmdModel &a = original->model, &b = M();
        ASSERT_EQ(b.rigidBodyCount, a.rigidBodyCount);
        EXPECT_EQ(std::memcmp(a.rigidBodies, b.rigidBodies, sizeof(pmd::PmdRigidBody) * a.rigidBodyCount), 0);
        ASSERT_EQ(b.jointCount, a.jointCount);
        EXPECT_EQ(std::memcmp(a.joints, b.joints, sizeof(pmd::PmdJoint) * a.jointCount), 0);
        EXPECT_EQ(std::memcmp(a.toonNames, b.toonNames, sizeof a.toonNames), 0);
        EXPECT_EQ(Done(), "Done.");
        host.ClearMessages();
    }
}

// Deleting bones and renumbering them keeps every rigid body on its bone,
// found by name; one whose bone and every bone above it are gone goes
// unattached, and says so.
TEST_F(LoadedExtension, RigidBodiesFollowTheirBonesByName) {
    for (bool lwo2 : {false, true}) {
        SCOPED_TRACE(lwo2 ? "through an LWO2 file" : "in the session");
        if (lwo2) {
            ASSERT_EQ(host.ImportObject(source).result, LWOBJIM_OK);
            object = host.scene().Current();
        }
        host.scene().foreground = {2};
        const auto skelegons = Skelegons();
        ASSERT_EQ(skelegons.size(), 5u);
        object->RemovePolygon(skelegons[0]);
        object->RemovePolygon(skelegons[1]);  // "b1", which "on one" is on
        ASSERT_EQ(host.RunCommand("PMD_Bn_Refine"), 0);
        if (lwo2) ThroughLwo2();
        host.ClearMessages();
        ASSERT_TRUE(Export());
        const pmd::PmdModel &a = original->model, &b = M();
        ASSERT_EQ(b.boneCount, 3);
        ASSERT_EQ(b.rigidBodyCount, 4u);
        const std::string expected[] = {"(none)", "b3", testsupport::Sjis(u8"先"), "(none)"};
        for (uint32_t r = 0; r < 4; ++r) {
            EXPECT_EQ(std::memcmp(b.rigidBodies[r].name, a.rigidBodies[r].name, 20), 0) << r;
            EXPECT_EQ(BoneName(b, testsupport::Value(b.rigidBodies[r].bone)), expected[r]) << r;
        }
        EXPECT_EQ(Done(), "Done. 1 rigid body written unattached (its bone is gone).");
        // English names go with the bones that are left.
        ASSERT_NE(b.englishBoneNames, nullptr);
        EXPECT_STREQ(b.englishBoneNames[0].name, "two");
        EXPECT_STREQ(b.englishBoneNames[2].name, "tip");
        ASSERT_EQ(b.jointCount, 3u);
    }
}

// A rigid body whose bone is deleted goes to the nearest bone above it that
// is left, or to none (as readers take it: on bone 0), and stays where it was.
TEST_F(LoadedExtension, RigidBodiesOfDeletedBonesKeepTheirPlace) {
    struct Case {
        const char *what;
        std::vector<int> deleted;  // skelegons b0 b1 b2 b3 先
        std::vector<std::string> bones;  // of the four bodies after
        const char *done;
    };
    const std::string tip = testsupport::Sjis(u8"先");
    const Case cases[] = {
        {"a middle bone", {1}, {"b0", "b3", tip, "(none)"},
         "Done. 1 rigid body moved to the nearest bone above (its bone is gone)."},
        {"three in a row", {1, 2, 3}, {"b0", "b0", tip, "(none)"},
         "Done. 2 rigid bodies moved to the nearest bone above (their bones are gone)."},
        {"the chain end and its parent", {3, 4}, {"b1", "b2", "b2", "(none)"},
         "Done. 2 rigid bodies moved to the nearest bone above (their bones are gone)."},
        {"the root and the bone on it", {0, 1}, {"(none)", "b3", tip, "(none)"},
         "Done. 1 rigid body written unattached (its bone is gone)."},
    };
    auto world = [](const pmd::PmdModel &m, const pmd::PmdRigidBody &body, int k) {
        const uint16_t bone = testsupport::Value(body.bone);
        const float head = testsupport::Value(m.bones[bone < m.boneCount ? bone : 0].head[k]);
        return static_cast<double>(head) + testsupport::Value(body.position[k]);
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host.scene().objects.clear();
        host.scene().current = -1;
        ASSERT_EQ(host.ImportObject(source).result, LWOBJIM_OK);
        object = host.scene().Current();
        host.scene().foreground = {2};
        const auto skelegons = Skelegons();
        for (int d : c.deleted) object->RemovePolygon(skelegons[d]);
        ASSERT_EQ(host.RunCommand("PMD_Bn_Refine"), 0);
        host.ClearMessages();
        ASSERT_TRUE(Export());
        const pmd::PmdModel &a = original->model, &b = M();
        ASSERT_EQ(b.rigidBodyCount, 4u);
        for (uint32_t r = 0; r < 4; ++r) {
            SCOPED_TRACE("body " + std::to_string(r));
            EXPECT_EQ(BoneName(b, testsupport::Value(b.rigidBodies[r].bone)), c.bones[r]);
            // The body that was on no bone in the file keeps its numbers.
            if (testsupport::Value(a.rigidBodies[r].bone) == 0xFFFF) {
                EXPECT_EQ(std::memcmp(a.rigidBodies[r].position, b.rigidBodies[r].position, 12), 0);
                continue;
            }
            for (int k = 0; k < 3; ++k)
                EXPECT_EQ(world(b, b.rigidBodies[r], k), world(a, a.rigidBodies[r], k)) << k;
        }
        EXPECT_EQ(Done(), c.done);
    }
}

// A rigid body taken out of the layer takes its joints with it; the other
// joints keep their bodies at their new places.
TEST_F(LoadedExtension, JointsKeepTheirRigidBodies) {
    std::vector<hostsim::Polygon *> records;
    int layer = 4;
    while (object->FindLayer(layer) && object->FindLayer(layer)->name != kLayerName) ++layer;
    ASSERT_NE(object->FindLayer(layer), nullptr);
    hostsim::Polygon *second = nullptr;
    for (hostsim::Polygon *p : object->LayerAt(layer).polygons)
        if (const std::string *body = p->Tag(Tag("PMDN")))
            if (*body == "on three" && p->Tag(Tag("PMDR"))) second = p;
    ASSERT_NE(second, nullptr);
    object->RemovePolygon(second);
    ASSERT_TRUE(Export());
    const pmd::PmdModel &b = M();
    ASSERT_EQ(b.rigidBodyCount, 3u);
    ASSERT_EQ(b.jointCount, 1u);
    EXPECT_STREQ(b.joints[0].name, "tip-none");
    EXPECT_EQ(testsupport::Value(b.joints[0].bodyA), 1u);  // the third body is second now
    EXPECT_EQ(testsupport::Value(b.joints[0].bodyB), 2u);
    EXPECT_EQ(Done(), "Done. 2 joints left out (a rigid body of each is gone).");
}

// English skin names follow their morphs, which the export orders by name.
TEST_F(LoadedExtension, EnglishSkinNamesFollowTheirMorphs) {
    ASSERT_TRUE(Export());
    const pmd::PmdModel &b = M();
    ASSERT_EQ(b.skinCount, 3);
    std::map<std::string, std::string> english;
    for (uint16_t s = 1; s < b.skinCount; ++s)
        english[b.skins[s].head.name] = b.englishSkinNames[s - 1].name;
    EXPECT_EQ(english["smile"], "Smile");
    EXPECT_EQ(english["angry"], "Angry");
}

// A bone whose name fills its field is cut on export where a character
// ends; its rigid body and English name find it all the same.
TEST_F(ExtensionExport, BonesWhoseNamesFillTheirFieldKeepTheirRecords) {
    testpmd::Model m;
    const std::string full = testsupport::Sjis(u8"左腕捩れ補助ボーン一号");  // 22 bytes
    ASSERT_EQ(full.size(), 22u);
    const std::string twenty = full.substr(0, 20);
    m.bones = {testpmd::Bone("root", -1, 1, 0, 0, 0, 0), testpmd::Bone(twenty, 0, 0, 7, 0, 1, 0)};
    m.extension.sections = 4;
    m.extension.englishFlag = 1;
    m.extension.englishBones = {"root", std::string(20, 'E')};
    m.extension.rigidBodies = {testpmd::RigidBody("arm", 1, 1.0f)};
    const std::string source = dir.File("full.pmd");
    ASSERT_TRUE(testsupport::WriteFileBytes(source, testpmd::Bytes(m)));
    ASSERT_EQ(host.ImportObject(source).result, LWOBJIM_OK);
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().boneCount, 2);
    EXPECT_NE(std::memcmp(M().bones[1].name, twenty.data(), 20), 0) << "the name is cut";
    ASSERT_EQ(M().rigidBodyCount, 1u);
    EXPECT_EQ(testsupport::Value(M().rigidBodies[0].bone), 1);
    EXPECT_EQ(std::string(M().englishBoneNames[1].name, 20), std::string(20, 'E'));
    EXPECT_EQ(Done(), "Done.");
}

// --- the real model ---------------------------------------------------------

class RealModelPhysics : public ::testing::Test {
protected:
    void SetUp() override {
        path = testsupport::SharedFixture("gene/Gene_light.pmd");
        if (path.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        ASSERT_TRUE(original.Read(path));
    }
    void TearDown() override {
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
    }
    std::string path;
    hostsim::Host host;
    testsupport::TempDir dir;
    PmdDocument original;
};

// Bones deleted and renumbered, with and without an LWO2 file between:
// every rigid body stays on the bone of its name, the ones on deleted bones
// go to the nearest bone above that is left, every body stays where it was
// in the model; joints keep their bodies, English names their bones.
TEST_F(RealModelPhysics, DeletedAndRenumberedBonesKeepTheirRigidBodies) {
    const pmd::PmdModel &a = original.model;
    ASSERT_EQ(a.rigidBodyCount, 87u);
    // Bones with and without rigid bodies, from the middle and the end, and
    // a bone with a body together with its parent.
    std::set<int> gone = {5, 60, a.boneCount - 1};
    gone.insert(a.rigidBodies[10].bone);
    gone.insert(a.rigidBodies[40].bone);
    gone.insert(a.bones[a.rigidBodies[40].bone].parent);
    std::set<std::string> goneNames;
    for (int g : gone) goneNames.insert(NameOf(a.bones[g].name));
    // Where a body is in the model: readers take one on no bone as on bone 0.
    auto world = [](const pmd::PmdModel &m, const pmd::PmdRigidBody &body, int k) {
        const uint16_t bone = testsupport::Value(body.bone);
        const float head = testsupport::Value(m.bones[bone < m.boneCount ? bone : 0].head[k]);
        return static_cast<double>(head) + testsupport::Value(body.position[k]);
    };
    for (bool lwo2 : {false, true}) {
        SCOPED_TRACE(lwo2 ? "through an LWO2 file" : "in the session");
        ASSERT_EQ(host.ImportObject(path).result, LWOBJIM_OK);
        hostsim::Object *object = host.scene().Current();
        std::vector<hostsim::Polygon *> skelegons;
        for (hostsim::Polygon *p : object->LayerAt(2).polygons)
            if (p->type == LWPOLTYPE_BONE) skelegons.push_back(p);
        for (int g : gone) object->RemovePolygon(skelegons[g]);
        host.scene().foreground = {2};
        ASSERT_EQ(host.RunCommand("PMD_Bn_Refine"), 0);
        if (lwo2) {
            std::string error;
            ASSERT_TRUE(hostsim::SaveLwo2(host.scene(), *object, dir.File("gene.lwo"), &error)) << error;
            ASSERT_TRUE(hostsim::LoadLwo2(host.scene(), dir.File("gene.lwo"), &error)) << error;
        }
        host.ClearMessages();
        const std::string out = dir.File("gene.pmd");
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
        ASSERT_EQ(host.RunCommand("PMD_Exporter"), 0);
        PmdDocument exported;
        ASSERT_TRUE(exported.Read(out));
        const pmd::PmdModel &b = exported.model;
        ASSERT_EQ(b.boneCount, a.boneCount - gone.size());
        ASSERT_EQ(b.rigidBodyCount, a.rigidBodyCount);
        int followed = 0, unattached = 0;
        for (uint32_t r = 0; r < a.rigidBodyCount; ++r) {
            SCOPED_TRACE("rigid body " + std::to_string(r));
            int on = a.rigidBodies[r].bone;
            const bool moved = goneNames.count(NameOf(a.bones[on].name)) != 0;
            for (int steps = 0; on >= 0 && goneNames.count(NameOf(a.bones[on].name)) && steps < a.boneCount;
                 ++steps)
                on = a.bones[on].parent;
            const uint16_t now = testsupport::Value(b.rigidBodies[r].bone);
            EXPECT_EQ(std::memcmp(&a.rigidBodies[r], &b.rigidBodies[r], 20), 0);
            if (on < 0) {
                EXPECT_EQ(now, 0xFFFF);
                ++unattached;
            } else {
                ASSERT_LT(now, b.boneCount);
                EXPECT_EQ(NameOf(b.bones[now].name), NameOf(a.bones[on].name));
                followed += moved;
            }
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(world(b, b.rigidBodies[r], k), world(a, a.rigidBodies[r], k), 1e-4) << k;
            // Everything but the bone and the position as it was.
            const pmd::PmdRigidBody &was = a.rigidBodies[r], &is = b.rigidBodies[r];
            EXPECT_EQ(testsupport::Value(is.group), testsupport::Value(was.group));
            EXPECT_EQ(testsupport::Value(is.mask), testsupport::Value(was.mask));
            EXPECT_EQ(testsupport::Value(is.shape), testsupport::Value(was.shape));
            EXPECT_EQ(testsupport::Value(is.mode), testsupport::Value(was.mode));
            EXPECT_EQ(std::memcmp(is.size, was.size, sizeof was.size), 0);
            EXPECT_EQ(std::memcmp(is.rotation, was.rotation, sizeof was.rotation), 0);
            EXPECT_EQ(std::memcmp(&is.mass, &was.mass, offsetof(pmd::PmdRigidBody, mode) -
                                                           offsetof(pmd::PmdRigidBody, mass)), 0);
        }
        EXPECT_GE(followed, 2);
        EXPECT_EQ(unattached, 0);
        ASSERT_EQ(b.jointCount, a.jointCount);
        EXPECT_EQ(std::memcmp(a.joints, b.joints, sizeof(pmd::PmdJoint) * a.jointCount), 0);
        // English names by bone name.
        std::map<std::string, std::string> english;
        for (uint16_t i = 0; i < a.boneCount; ++i)
            english[NameOf(a.bones[i].name)] = NameOf(a.englishBoneNames[i].name);
        for (uint16_t i = 0; i < b.boneCount; ++i)
            EXPECT_EQ(NameOf(b.englishBoneNames[i].name), english[NameOf(b.bones[i].name)]) << i;
        bool noted = false;
        for (const hostsim::Message &m : host.Messages())
            noted |= m.text == "PMD Exporter" &&
                     m.second == "Done. " + std::to_string(followed) +
                                     " rigid bodies moved to the nearest bone above (their bones are gone).";
        EXPECT_TRUE(noted);
    }
}

}  // namespace
}  // namespace exporttest
