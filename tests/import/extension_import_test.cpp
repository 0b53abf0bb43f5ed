// The extension sections in the object: one layer after the marker layers,
// a single-point polygon per record, the values in its tags.
#include <cstddef>
#include <cstdio>
#include <cstring>

#include "tests/import/loader_fixture.h"

namespace {

const LWID kPMDH = LWID_('P', 'M', 'D', 'H'), kPMDC = LWID_('P', 'M', 'D', 'C'),
           kPMDE = LWID_('P', 'M', 'D', 'E'), kPMDN = LWID_('P', 'M', 'D', 'N'),
           kPMDT = LWID_('P', 'M', 'D', 'T'), kPMDR = LWID_('P', 'M', 'D', 'R'),
           kPMDA = LWID_('P', 'M', 'D', 'A'), kPMDJ = LWID_('P', 'M', 'D', 'J');
const char kLayerName[] = "PMD extension sections";

std::string Hex(const void *floatAt) {
    float value;
    std::memcpy(&value, floatAt, sizeof value);
    return " " + testsupport::FloatBits(value);
}

// The file's values in the order the record texts hold them.
std::string RigidBodyText(const pmd::PmdRigidBody &r, unsigned number) {
    char head[64];
    std::snprintf(head, sizeof head, "%u %u %u %u", number, unsigned{r.group},
                  unsigned{testsupport::Value(r.mask)}, unsigned{r.shape});
    std::string text = head;
    const unsigned char *floats = reinterpret_cast<const unsigned char *>(&r) + 26;
    for (int k = 0; k < 14; ++k) text += Hex(floats + 4 * k);
    return text + " " + std::to_string(r.mode);
}

std::string JointText(const pmd::PmdJoint &j) {
    std::string text = std::to_string(testsupport::Value(j.bodyA)) + " " +
                       std::to_string(testsupport::Value(j.bodyB));
    const unsigned char *floats = reinterpret_cast<const unsigned char *>(&j) + 28;
    for (int k = 0; k < 24; ++k) text += Hex(floats + 4 * k);
    return text;
}

// Three bones, two of them named alike; two morphs; a bone group.
testpmd::Model PhysicsModel() {
    testpmd::Model m;
    m.vertices = {testpmd::Vertex(0, 0, 0), testpmd::Vertex(1, 0, 0), testpmd::Vertex(0, 1, 0)};
    m.indices = {0, 1, 2};
    m.surfaces = {testpmd::Surface(3)};
    const std::string center = testsupport::Sjis(u8"センター");
    m.bones = {testpmd::Bone(center, -1, 1, 1, 0, 0, 0), testpmd::Bone("dup", 0, 0, 0, 0, 1, 0),
               testpmd::Bone("dup", 0, 0, 0, 1, 1, 0)};
    testpmd::Skin base{"base", 0, {{0, {0, 0, 0}}, {1, {1, 0, 0}}}};
    testpmd::Skin smile{"smile", 3, {{0, {0, 0.5f, 0}}}};
    testpmd::Skin blink{"blink", 1, {{1, {0.25f, 0, 0}}}};
    m.skins = {base, smile, blink};
    m.skinDisplay = {1};
    m.groups = {"Arms\n"};
    m.boneDisplay = {{1, 1}, {2, 1}};
    testpmd::Extension &e = m.extension;
    e.sections = 4;
    e.englishFlag = 1;
    e.englishName = "Physics";
    e.englishComment = "line one\nline\ttwo";
    e.englishBones = {"center", "first dup", "second dup"};
    e.englishSkins = {"", "Blink"};  // smile has none
    e.englishGroups = {"Arms E\n"};
    e.toons = {"toon01.bmp", "toon02.bmp", "own.bmp"};
    e.rigidBodies = {testpmd::RigidBody("on second dup", 2, 1.0f),
                     testpmd::RigidBody("free", 0xFFFF, 2.0f),
                     testpmd::RigidBody("bad bone", 7, 3.0f)};
    e.joints = {testpmd::Joint("j", 0, 1, 4.0f), testpmd::Joint("dangling", 0, 9, 5.0f)};
    return m;
}

class ExtensionImport : public LoaderTest {
protected:
    // The polygons of the layer at index, each checked to be a record.
    std::vector<const hostsim::Polygon *> Records(int index) {
        std::vector<const hostsim::Polygon *> out;
        for (const hostsim::Polygon *p : LayerOf(index).polygons) {
            EXPECT_EQ(p->type, LWPOLTYPE_FACE);
            EXPECT_EQ(p->points.size(), 1u);
            if (!p->points.empty()) {
                EXPECT_EQ(p->points[0]->pos[0], 0.0f);
                EXPECT_EQ(p->points[0]->pos[1], 0.0f);
            }
            EXPECT_EQ(TagOf(p, LWPTAG_SURF), "Default");
            out.push_back(p);
        }
        return out;
    }
};

TEST_F(ExtensionImport, RecordsCarryEverySection) {
    const testpmd::Model m = PhysicsModel();
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    // Layers 4 (the morph display entry), 5 (the group) and 6, 7 (its bones).
    ASSERT_EQ(LayerOf(7).name, "dup");
    ASSERT_EQ(LayerOf(8).name, kLayerName);
    EXPECT_FALSE(LayerOf(9).exists);
    const auto records = Records(8);
    // Header, five English names (smile has none), ten toons, three rigid
    // bodies, two joints.
    ASSERT_EQ(records.size(), 1u + 5 + 10 + 3 + 2);

    EXPECT_EQ(TagOf(records[0], kPMDH), "1 Physics");
    EXPECT_EQ(TagOf(records[0], kPMDC), "line one\nline\ttwo");
    const struct {
        const char *english, *owner;
    } names[] = {{"B 0 center", nullptr},
                 {"B 0 first dup", "dup"},
                 {"B 1 second dup", "dup"},
                 {"S 0 Blink", "1_blink"}};
    EXPECT_EQ(TagOf(records[1], kPMDE), names[0].english);
    EXPECT_EQ(TagOf(records[1], kPMDN), testsupport::Sjis(u8"センター"));
    for (int k = 1; k < 4; ++k) {
        EXPECT_EQ(TagOf(records[1 + k], kPMDE), names[k].english) << k;
        EXPECT_EQ(TagOf(records[1 + k], kPMDN), names[k].owner) << k;
    }
    // The group's English name keeps its line feed; its Japanese name is the
    // group layer's.
    EXPECT_EQ(TagOf(records[5], kPMDE), "G 0 Arms E\n");
    EXPECT_EQ(TagOf(records[5], kPMDN), "Arms");
    for (int slot = 0; slot < 10; ++slot) {
        char standard[32];
        std::snprintf(standard, sizeof standard, "%d toon%02d.bmp", slot, slot + 1);
        EXPECT_EQ(TagOf(records[6 + slot], kPMDT), slot == 2 ? "2 own.bmp" : standard) << slot;
    }

    const auto &bodies = m.extension.rigidBodies;
    for (unsigned r = 0; r < 3; ++r) {
        const hostsim::Polygon *p = records[16 + r];
        EXPECT_EQ(TagOf(p, kPMDR), RigidBodyText(bodies[r], r)) << r;
        EXPECT_EQ(TagOf(p, kPMDN), std::string(bodies[r].name)) << r;
    }
    // The second of the bones named dup; none for no bone or one that is not there.
    EXPECT_EQ(TagOf(records[16], kPMDA), "1 dup");
    EXPECT_EQ(records[17]->Tag(kPMDA), nullptr);
    EXPECT_EQ(records[18]->Tag(kPMDA), nullptr);
    for (unsigned j = 0; j < 2; ++j) {
        EXPECT_EQ(TagOf(records[19 + j], kPMDJ), JointText(m.extension.joints[j])) << j;
        EXPECT_EQ(TagOf(records[19 + j], kPMDN), std::string(m.extension.joints[j].name)) << j;
    }
}

// The layer comes after every marker layer, and only when the file has
// something to keep in it.
TEST_F(ExtensionImport, LayerFollowsTheMarkerLayersWhenThereIsSomethingToKeep) {
    const struct {
        const char *what;
        int sections;
        uint8_t flag;
        bool displayLists;
        int layer;    // -1: none
        std::size_t records;
    } cases[] = {
        {"no extension sections", 0, 0, true, -1, 0},
        {"English flag 0 alone", 1, 0, true, -1, 0},
        {"English names alone", 1, 1, true, 8, 1 + 5},
        {"toon textures, no display lists", 2, 0, false, 4, 10},
        {"up to the rigid bodies", 3, 0, true, 8, 10 + 3},
        {"every section, no display lists", 4, 1, false, 4, 1 + 4 + 10 + 3 + 2},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        testpmd::Model m = PhysicsModel();
        m.extension.sections = c.sections;
        m.extension.englishFlag = c.flag;
        if (!c.displayLists) {
            m.skinDisplay.clear();
            m.groups.clear();
            m.boneDisplay.clear();
        }
        ASSERT_EQ(Import(m).result, LWOBJIM_OK);
        const int after = c.displayLists ? 8 : 4;
        if (c.layer < 0) {
            EXPECT_FALSE(LayerOf(after).exists);
            continue;
        }
        EXPECT_EQ(LayerOf(c.layer).name, kLayerName);
        EXPECT_EQ(Records(c.layer).size(), c.records);
        EXPECT_FALSE(LayerOf(c.layer + 1).exists);
    }
}

}  // namespace
