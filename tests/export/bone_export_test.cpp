// Bones and IK chains from the skelegon tags.
#include <cstdio>

#include "tests/export/export_fixture.h"
#include "tests/support/wide_tag_numbers.h"

namespace exporttest {
namespace {

// The face shows that the defaults depend on the number of skelegons, not on the layer being
// empty.
TEST_F(ExportTest, LayerWithoutSkelegonsGivesTheDefaultBones) {
    object->AddPolygon(2, LWPOLTYPE_FACE, {P(2, 0, 0, 0), P(2, 1, 0, 0), P(2, 0, 1, 0)});
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().boneCount, 2u);
    EXPECT_EQ(Field(M().bones[1].name, 20), FilledName("CenterTip", 20));
}

// Covers one fully tagged bone, one with numbers too wide and one without tags, exported in
// skelegon order as bones 0, 1 and 2.
TEST_F(ExportTest, BoneFieldsComeFromTheTags) {
    hostsim::Polygon *a = Skelegon("root", 1, 2, 3);
    a->tags[Tag("PMDB")] = "-1 5 2 7";
    // Of the 25 letters, 19 remain, because the 20-byte field keeps its last byte for the
    // terminator.
    hostsim::Polygon *b = Skelegon(std::string(25, 'L'));
    // 70000 leaves 4464 in the 16-bit tip and 300 leaves 44 in the 8-bit type, while the missing
    // fourth number reads as 0.
    b->tags[Tag("PMDB")] = "0 70000 300";  // cut to the field widths, refer missing
    // Built directly because Skelegon() would set a name tag. The head comes from the first point,
    // (4, 5, 6), and not from the second.
    hostsim::Polygon *c = object->AddPolygon(2, LWPOLTYPE_BONE, {P(2, 4, 5, 6), P(2, 0, 0, 0)});
    // A face among the bones must not be counted, so three bones are expected below.
    object->AddPolygon(2, LWPOLTYPE_FACE, {P(2, 0, 0, 0), P(2, 1, 0, 0), P(2, 0, 1, 0)});
    (void)c;
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().boneCount, 3u);
    const pmd::PmdBone *bones = M().bones;
    EXPECT_EQ(Field(bones[0].name, 20), FilledName("root", 20));
    EXPECT_EQ(testsupport::Value(bones[0].parent), -1);
    EXPECT_EQ(testsupport::Value(bones[0].tip), 5);
    EXPECT_EQ(testsupport::Value(bones[0].type), 2);
    EXPECT_EQ(testsupport::Value(bones[0].refer), 7);
    EXPECT_EQ(testsupport::Value(bones[0].head[0]), 1.0f);
    EXPECT_EQ(testsupport::Value(bones[0].head[1]), 2.0f);
    EXPECT_EQ(testsupport::Value(bones[0].head[2]), 3.0f);
    EXPECT_EQ(Field(bones[1].name, 20), FilledName(std::string(19, 'L'), 20));
    EXPECT_EQ(testsupport::Value(bones[1].parent), 0);
    EXPECT_EQ(testsupport::Value(bones[1].tip), 70000 & 0xFFFF);
    EXPECT_EQ(testsupport::Value(bones[1].type), 300 & 0xFF);
    EXPECT_EQ(testsupport::Value(bones[1].refer), 0);
    // No tags at all: an unnamed root bone of type 0.
    std::string unnamed(20, '\xFD');
    // An empty name is a terminator in the first byte with the usual 0xFD filling behind it.
    unnamed[0] = 0;
    EXPECT_EQ(Field(bones[2].name, 20), unnamed);
    EXPECT_EQ(testsupport::Value(bones[2].parent), -1);
    EXPECT_EQ(testsupport::Value(bones[2].tip), 0);
    EXPECT_EQ(testsupport::Value(bones[2].type), 0);
    EXPECT_EQ(testsupport::Value(bones[2].head[0]), 4.0f);
}

// Bone heads sit at odd offsets of the packed records (27, 66, 105, ...) and
// every other vertex's position too (38-byte records): the host must still
// get buffers it can write floats to.
TEST_F(ExportTest, HostWritesPositionsIntoAlignedBuffers) {
    // The heads get x values 0, 1.5 and 3, so a position written to the wrong record would show.
    for (int i = 0; i < 3; ++i) Skelegon("b" + std::to_string(i), 1.5f * i, 2, 3);
    Face({P(1, 1, 2, 3), P(1, 4, 5, 6), P(1, 7, 8, 9)}, "surf000");
    ASSERT_TRUE(Export());
    // The message after << is evaluated when the check fails, so front() is not called on an empty
    // list.
    EXPECT_TRUE(host.ContractViolations().empty()) << host.ContractViolations().front();
    ASSERT_EQ(M().boneCount, 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(testsupport::Value(M().bones[i].head[0]), 1.5f * i);
        EXPECT_EQ(testsupport::Value(M().bones[i].head[1]), 2.0f);
        EXPECT_EQ(testsupport::Value(M().bones[i].head[2]), 3.0f);
    }
    ASSERT_EQ(M().vertexCount, 3u);
    // The nine coordinates run from 1 to 9 through the three points: vertex 1, component 2 gives 3
    // + 2 + 1 = 6.
    for (uint32_t v = 0; v < 3; ++v)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(testsupport::Value(M().vertices[v].position[c]), 3.0f * v + c + 1);
}

// An announced length of 0 gives no chain; otherwise the number of entries in the text decides,
// cut to the 8-bit length field. So 300 entries become 300 - 256 = 44, whatever the head says.
TEST_F(ExportTest, ChainLengthFollowsTheChainText) {
    std::string long300;
    for (int i = 0; i < 300; ++i) {
        char item[8];
        // Four hexadecimal digits, a space and the terminator take six of the eight bytes; the
        // largest entry, 299, is 012B.
        std::snprintf(item, sizeof item, "%04X ", i);
        long300 += item;
    }
    // Drops the space after the last entry so that the text ends with a digit, as the other chains
    // do.
    long300.pop_back();
    struct Case {
        const char *what;
        const char *head;
        const char *chain;  // null: no "PMDI"
        int length;
        std::vector<uint16_t> entries;
    };
    const Case cases[] = {
        {"three as announced", "4 9 3 15 0.500000", "0002 0001 001A", 3, {2, 1, 26}},
        {"text of two", "4 9 3 15 0.5", "0002 0001", 2, {2, 1}},
        {"text longer than announced", "1 2 1 0 0", "0003 0004", 2, {3, 4}},
        {"announced 0", "4 9 0 15 0.5", "0002 0001", 0, {}},
        {"no chain text", "4 9 2 15 0.5", nullptr, 0, {}},
        {"empty chain text", "4 9 2 15 0.5", "", 0, {}},
        {"too short a text", "4 9 2 15 0.5", "00", 0, {}},
        {"300 entries", "4 9 300 15 0.5", long300.c_str(), 44, {0, 1, 2}},
        {"head cut short", "4", "0002", 0, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // A new object for each case keeps the record count at one. It needs its own layer 3,
        // without which the exporter stops with a warning.
        object = host.scene().NewObject("ik");
        NamedLayer(3, testsupport::Sjis(u8"--表情"));
        Skelegon("a");
        hostsim::Polygon *controller = Skelegon("b");
        controller->tags[Tag("PMDK")] = c.head;
        // A null chain leaves the tag out, while "" sets an empty one; both have to end in length
        // 0 and still give a record.
        if (c.chain) controller->tags[Tag("PMDI")] = c.chain;
        ASSERT_TRUE(Export());
        ASSERT_EQ(M().ikCount, 1u);
        const pmd::PmdIkChain &ik = M().ikChains[0];
        EXPECT_EQ(testsupport::Value(ik.head.chainLength), c.length);
        // The entries listed are a leading part of the chain: for the 300-entry text three are
        // compared out of the 44 written.
        for (std::size_t k = 0; k < c.entries.size(); ++k) EXPECT_EQ(ik.chain[k], c.entries[k]);
    }
}

// The head text reads root, tip, chain length, param1, param2. The second controller has length 0
// and no "PMDI", yet still yields a record. The fractions are exact in binary, so they can be
// compared for equality.
TEST_F(ExportTest, IkHeadFieldsAreRead) {
    Skelegon("a");
    hostsim::Polygon *b = Skelegon("b");
    b->tags[Tag("PMDK")] = "4 9 2 15 0.250000";
    b->tags[Tag("PMDI")] = "0000 0001";
    hostsim::Polygon *c = Skelegon("c");
    c->tags[Tag("PMDK")] = "1 0 0 3 -2.5";
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().ikCount, 2u);
    const pmd::PmdIkChainHead &h = M().ikChains[0].head;
    EXPECT_EQ(testsupport::Value(h.root), 4);
    EXPECT_EQ(testsupport::Value(h.tip), 9);
    EXPECT_EQ(testsupport::Value(h.param1), 15);
    EXPECT_EQ(testsupport::Value(h.param2), 0.25f);
    EXPECT_EQ(testsupport::Value(M().ikChains[1].head.root), 1);
    EXPECT_EQ(testsupport::Value(M().ikChains[1].head.param1), 3);
    EXPECT_EQ(testsupport::Value(M().ikChains[1].head.param2), -2.5f);
}

// The records come out in the order of the file they were loaded from:
// "PMDO" places a controller's own record, the first number of each "PMDL"
// line a further one. Records without a place (made in Modeler) follow, in
// skelegon order.
TEST_F(ExportTest, IkRecordsComeOutInFileOrder) {
    // The expected order by place is 0 (param1 30), 1 (60), 2 (40), 3 (20) and 5 (70), followed by
    // the two without a place, 10 and 80. Place 4 stays empty because its line is dropped.
    Skelegon("a")->tags[Tag("PMDK")] = "0 1 0 10 0.5";  // no place
    hostsim::Polygon *b = Skelegon("b");
    b->tags[Tag("PMDK")] = "1 2 1 20 0.5";
    b->tags[Tag("PMDI")] = "0000";
    b->tags[Tag("PMDO")] = "3";
    // Each line reads place, root, tip, length, param1, param2, then a colon and the chain. The
    // third line is not a record and the fourth has no colon; neither may come out or stop the
    // lines around it from being read.
    b->tags[Tag("PMDL")] = "0 1 0 2 30 0.25:0002 0003\n2 1 3 0 40 1.5:\nbad line\n4 1 0 0 50 0";
    hostsim::Polygon *c = Skelegon("c");
    c->tags[Tag("PMDK")] = "2 0 0 60 0.5";
    c->tags[Tag("PMDO")] = "1";
    hostsim::Polygon *d = Skelegon("d");
    d->tags[Tag("PMDL")] = "5 3 0 0 70 0.5:";  // further records without a "PMDK" of their own
    Skelegon("e")->tags[Tag("PMDK")] = "4 0 0 80 0.5";
    ASSERT_TRUE(Export());
    // param1 names each record; chains by their entries.
    const std::pair<int, std::vector<uint16_t>> expected[] = {
        {30, {2, 3}}, {60, {}}, {40, {}}, {20, {0}}, {70, {}}, {10, {}}, {80, {}}};
    // Five controllers give seven records: four come from "PMDK" heads and three from the usable
    // "PMDL" lines.
    ASSERT_EQ(M().ikCount, 7u);
    for (int r = 0; r < 7; ++r) {
        SCOPED_TRACE(r);
        const pmd::PmdIkChain &ik = M().ikChains[r];
        EXPECT_EQ(testsupport::Value(ik.head.param1), expected[r].first);
        // Asserted before the entries are compared, so that a wrong length ends the test here.
        ASSERT_EQ(testsupport::Value(ik.head.chainLength), expected[r].second.size());
        for (std::size_t k = 0; k < expected[r].second.size(); ++k) EXPECT_EQ(ik.chain[k], expected[r].second[k]);
    }
    EXPECT_EQ(testsupport::Value(M().ikChains[2].head.tip), 3);
    EXPECT_EQ(testsupport::Value(M().ikChains[2].head.param2), 1.5f);
}

// Numbers too wide for their fields come out as the bone tools' codec reads
// them, on both legs alike.
TEST_F(ExportTest, WideNumbersKeepTheCodecsLowBits) {
    // Bone numbers, IK heads and chain entries are checked in turn, each text on a fresh object so
    // that its bone or record is the one at index 0.
    for (const testsupport::WideBoneText &c : testsupport::kWideBoneTexts) {
        SCOPED_TRACE(c.text);
        object = host.scene().NewObject("wide");
        NamedLayer(3, testsupport::Sjis(u8"--表情"));
        Skelegon("a")->tags[Tag("PMDB")] = c.text;
        ASSERT_TRUE(Export());
        ASSERT_EQ(M().boneCount, 1u);
        EXPECT_EQ(testsupport::Value(M().bones[0].parent), c.parent);
        EXPECT_EQ(testsupport::Value(M().bones[0].tip), c.tip);
        EXPECT_EQ(testsupport::Value(M().bones[0].type), c.type);
        EXPECT_EQ(testsupport::Value(M().bones[0].refer), c.refer);
    }
    for (const testsupport::WideIkText &c : testsupport::kWideIkTexts) {
        SCOPED_TRACE(c.text);
        object = host.scene().NewObject("wide");
        NamedLayer(3, testsupport::Sjis(u8"--表情"));
        hostsim::Polygon *controller = Skelegon("a");
        controller->tags[Tag("PMDK")] = c.text;
        // The chain text stays fixed at two entries while the head's numbers vary, so a wide
        // announced length can change the result in one way alone: by coming out as 0.
        controller->tags[Tag("PMDI")] = "0001 0002";
        ASSERT_TRUE(Export());
        ASSERT_EQ(M().ikCount, 1u);
        const pmd::PmdIkChain &ik = M().ikChains[0];
        EXPECT_EQ(testsupport::Value(ik.head.root), c.root);
        EXPECT_EQ(testsupport::Value(ik.head.tip), c.tip);
        EXPECT_EQ(testsupport::Value(ik.head.param1), c.param1);
        EXPECT_EQ(testsupport::Value(ik.head.param2), c.param2);
        // The text decides the length, unless the head announces none.
        EXPECT_EQ(testsupport::Value(ik.head.chainLength), c.length == 0 ? 0u : 2u);
    }
    for (const testsupport::WideChainText &c : testsupport::kWideChainTexts) {
        SCOPED_TRACE(c.text);
        object = host.scene().NewObject("wide");
        NamedLayer(3, testsupport::Sjis(u8"--表情"));
        hostsim::Polygon *controller = Skelegon("a");
        // The announced 2 matters only in not being 0, since a head announcing 0 would suppress
        // the chain under test.
        controller->tags[Tag("PMDK")] = "0 0 2 0 0";
        controller->tags[Tag("PMDI")] = c.text;
        ASSERT_TRUE(Export());
        ASSERT_EQ(M().ikCount, 1u);
        const pmd::PmdIkChain &ik = M().ikChains[0];
        ASSERT_EQ(testsupport::Value(ik.head.chainLength), c.entries.size());
        for (std::size_t k = 0; k < c.entries.size(); ++k)
            EXPECT_EQ(ik.chain[k], c.entries[k]) << k;
    }
}

// The point has weight 0.8 in the one map named by bones 0 and 1. Their claims are equal, so the
// vertex is shared as 50 out of 100 and does not come out as 80. Bone 2 names a map that does not
// exist and must take no part. A point without a value gets weight 0.
TEST_F(ExportTest, TwoBonesNamingOneWeightMapShareItsPoints) {
    Skelegon("a")->tags[pmd::kTagBNWT] = "shared";
    Skelegon("b")->tags[pmd::kTagBNWT] = "shared";
    Skelegon("c")->tags[pmd::kTagBNWT] = "no such map";
    hostsim::Polygon *t = Tri("surf000");
    hostsim::VMap *map = object->GetVMap(LWVMAP_WGHT, "shared", 1);
    map->values[t->points[0]] = {0.8f};
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().vertexCount, 3u);
    EXPECT_EQ(testsupport::Value(M().vertices[0].boneIndex[0]), 0);
    EXPECT_EQ(testsupport::Value(M().vertices[0].boneIndex[1]), 1);
    EXPECT_EQ(testsupport::Value(M().vertices[0].boneWeight), 50);
    EXPECT_EQ(testsupport::Value(M().vertices[1].boneWeight), 0);
}

}  // namespace
}  // namespace exporttest
