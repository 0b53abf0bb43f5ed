// Skins from morph maps, the skin display list and the bone groups.
#include <algorithm>

#include "tests/export/export_fixture.h"

namespace exporttest {
namespace {

using testsupport::Sjis;

class MorphTest : public ExportTest {
protected:
    void SetUp() override {
        ExportTest::SetUp();
        // t has to be made before u: the tests count t's points as vertices 0 to 2 and u's as 3 to
        // 5, so swapping the two calls would shift the expected indices.
        t = Tri("surf000");
        u = Tri("surf000");
    }
    // Calls with one name gather in one map, so the two "1_b" calls below make a single skin of
    // two points; a second call for the same name and point replaces the offset.
    void Morph(const std::string &name, hostsim::Point *p, float dy) {
        object->GetVMap(LWVMAP_MORF, name, 3)->values[p] = {0.0f, dy, 0.0f};
    }
    // Takes the whole 20-byte field, not just the text up to its end, so a comparison with
    // FilledName() covers the bytes behind the name as well.
    std::string SkinName(int s) const { return Field(M().skins[s].head.name, 20); }
    hostsim::Polygon *t = nullptr, *u = nullptr;
};

// Maps made in Modeler (no record of a file's order) come out by map name.
TEST_F(MorphTest, MapsBecomeSkinsSortedByMapName) {
    // Added out of name order, and with u's point before t's, so neither the order of the skins
    // nor that of the points within "b" can come from the order of insertion.
    Morph("2_a", t->points[1], 0.5f);
    Morph("1_b", u->points[0], 0.25f);
    Morph("1_b", t->points[1], 0.125f);
    Morph("0_zero", t->points[2], 1.0f);
    Morph("7_seven", t->points[2], 1.0f);
    Morph("x_y", t->points[0], 1.0f);   // no digit
    Morph("12_z", t->points[0], 1.0f);  // category 12, as the loader writes it
    Morph("256_big", t->points[0], 1.0f);  // no category of the file
    Morph("1234_z", t->points[0], 1.0f);
    Morph("a", t->points[0], 1.0f);
    Morph("3_" + std::string(25, 'm'), t->points[0], 1.0f);
    hostsim::Point *elsewhere = P(2, 0, 0, 0);
    Morph("4_notHere", elsewhere, 1.0f);  // no point of layer 1: a morph that moves none
    ASSERT_TRUE(Export());
    // Eleven maps, less the four whose names carry no usable category ("x_y", "256_big", "1234_z"
    // and "a"), leave seven morphs; the base skin in front makes eight.
    ASSERT_EQ(M().skinCount, 8u);
    const pmd::PmdSkin *s = M().skins;
    EXPECT_EQ(SkinName(0), FilledName("base", 20));
    EXPECT_EQ(testsupport::Value(s[0].head.type), 0);
    // Vertex order: t = vertices 0-2, u = 3-5; moved: 0, 1, 2, 3.
    ASSERT_EQ(testsupport::Value(s[0].head.pointCount), 4u);
    // The base is the union of the moved vertices: vertex 1 is moved by both "1_b" and "2_a" but
    // is listed once, and vertices 4 and 5, which no map touches, stay out.
    const uint32_t base[] = {0, 1, 2, 3};
    for (int k = 0; k < 4; ++k) EXPECT_EQ(testsupport::Value(s[0].points[k].index), base[k]);
    EXPECT_EQ(testsupport::Value(s[0].points[1].offset[0]), 1.0f);  // an absolute position
    // Outside the base, a skin point's index is a position in the base list, not a vertex number.
    // Here entry k happens to be vertex k, so the two look alike;
    // ManyPointsKeepEveryMorphAndWeight tells them apart.
    struct Expected {
        std::string name;
        int type;
        std::vector<std::pair<uint32_t, float>> points;  // base entry, dy
    };
    // By the whole map name: "12_z" sorts before "1_b". Every category
    // comes back as the map names it.
    const Expected expected[] = {
        {"zero", 0, {{2, 1.0f}}},
        {"z", 12, {{0, 1.0f}}},
        {"b", 1, {{1, 0.125f}, {3, 0.25f}}},
        {"a", 2, {{1, 0.5f}}},
        {std::string(19, 'm'), 3, {{0, 1.0f}}},
        {"notHere", 4, {}},
        {"seven", 7, {{2, 1.0f}}},
    };
    // i + 1 steps over the base skin. The 25 letters of the "3_" map come back as 19, since the
    // 20-byte field keeps a byte for the terminator, and "12_z" precedes "1_b" because '2' sorts
    // before '_'.
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i + 1);
        const pmd::PmdSkin &skin = s[i + 1];
        EXPECT_EQ(SkinName(i + 1), FilledName(expected[i].name, 20));
        EXPECT_EQ(testsupport::Value(skin.head.type), expected[i].type);
        ASSERT_EQ(testsupport::Value(skin.head.pointCount), expected[i].points.size());
        for (std::size_t k = 0; k < expected[i].points.size(); ++k) {
            EXPECT_EQ(testsupport::Value(skin.points[k].index), expected[i].points[k].first);
            EXPECT_EQ(testsupport::Value(skin.points[k].offset[1]), expected[i].points[k].second);
        }
    }
}

// A layer of some thousands of points: every morph and weight comes back,
// for the first and last points and those around each 1,024th among them.
TEST_F(ExportTest, ManyPointsKeepEveryMorphAndWeight) {
    constexpr int kPoints = 2600;
    for (int b = 0; b < 4; ++b) Skelegon("b" + std::to_string(b))->tags[pmd::kTagBNWT] = "w" + std::to_string(b);
    std::vector<hostsim::Point *> p;
    for (int i = 0; i < kPoints; ++i) p.push_back(P(1, float(i % 50), float(i / 50), 0));
    // The last triangle starts at 2595, so points 2598 and 2599 belong to no face; the vertex
    // count below still expects them, and 2599 is moved by a morph.
    for (int i = 0; i + 2 < kPoints; i += 3) Face({p[i], p[i + 1], p[i + 2]}, "surf000");
    // Point i: bone i % 4 alone, or with a higher one, or with two higher.
    struct Weights {
        int bone0, bone1, weight;
    };
    std::vector<Weights> expected(kPoints);
    auto weight = [&](int bone, int i, float value) {
        object->GetVMap(LWVMAP_WGHT, "w" + std::to_string(bone), 1)->values[p[i]] = {value};
    };
    for (int i = 0; i < kPoints; ++i) {
        const int low = i % 4 == 3 ? 0 : i % 4;  // room for a higher bone
        switch (i % 3) {
            case 0: weight(low, i, 1.0f); expected[i] = {low, 0, 100}; break;
            // The lower bone goes first even when the higher one weighs more; weight is the first
            // bone's percentage, so i = 1 gives bones 1 and 3 with 25.
            case 1: weight(3, i, 0.75f); weight(low, i, 0.25f); expected[i] = {low, 3, 25}; break;
            default:
                // A vertex holds two bones, so of three equal weights the two lowest bones win
                // with 50 each: i = 5 weighs bones 1, 2 and 3 and keeps 1 and 2. With low = 2 the
                // last two calls set the same entry, leaving bones 2 and 3.
                weight(low, i, 0.5f); weight(low + 1, i, 0.5f); weight(3, i, 0.5f);
                expected[i] = {low, low + 1, 50};
                break;
        }
    }
    std::vector<int> firstMoved, secondMoved;  // vertices
    for (int i = 1000; i <= 1100; ++i) firstMoved.push_back(i);
    for (int i : {0, 1023, 1024, 2047, 2048, kPoints - 1}) secondMoved.push_back(i);
    for (int i : firstMoved) object->GetVMap(LWVMAP_MORF, "1_m", 3)->values[p[i]] = {0.0f, float(i), 0.0f};
    // Vertex 0 gets the offset 0, 0, 0 and is still expected as a point of the morph: being in the
    // map counts, not the distance.
    for (int i : secondMoved) object->GetVMap(LWVMAP_MORF, "2_n", 3)->values[p[i]] = {float(i), 0.0f, 0.0f};
    object->GetVMap(LWVMAP_MORF, "3_e", 3)->values[P(2, 5, 5, 5)] = {1.0f, 1.0f, 1.0f};  // none of layer 1
    std::vector<int> base(firstMoved);
    base.insert(base.end(), secondMoved.begin(), secondMoved.end());
    // The lookup in baseEntry needs a sorted list, and 1023 and 1024 are in both sources, so
    // duplicates go: 101 + 6 - 2 = 105 entries.
    std::sort(base.begin(), base.end());
    base.erase(std::unique(base.begin(), base.end()), base.end());
    // Valid just for vertices that are in base: 1000 is entry 1, 1100 is entry 101 and 2599 is
    // entry 104.
    auto baseEntry = [&](int vertex) {
        return static_cast<uint32_t>(std::lower_bound(base.begin(), base.end(), vertex) - base.begin());
    };
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        host.SetHostVersion(major, 2000);
        ASSERT_TRUE(Export());
        ASSERT_EQ(M().vertexCount, static_cast<uint32_t>(kPoints));
        for (int i = 0; i < kPoints; ++i) {
            SCOPED_TRACE(i);
            const pmd::PmdVertex &v = M().vertices[i];
            ASSERT_EQ(testsupport::Value(v.boneIndex[0]), expected[i].bone0);
            ASSERT_EQ(testsupport::Value(v.boneIndex[1]), expected[i].bone1);
            ASSERT_EQ(testsupport::Value(v.boneWeight), expected[i].weight);
        }
        ASSERT_EQ(M().skinCount, 4u);
        const pmd::PmdSkin *skins = M().skins;
        ASSERT_EQ(testsupport::Value(skins[0].head.pointCount), base.size());
        for (std::size_t k = 0; k < base.size(); ++k) {
            EXPECT_EQ(testsupport::Value(skins[0].points[k].index), static_cast<uint32_t>(base[k]));
            EXPECT_EQ(testsupport::Value(skins[0].points[k].offset[1]), float(base[k] / 50));
        }
        // The empty list for "e" is a temporary bound to a reference member; brace initialisation
        // of the array keeps it alive as long as morphs itself.
        const struct {
            const char *name;
            const std::vector<int> &moved;
            int axis;
        } morphs[] = {{"m", firstMoved, 1}, {"n", secondMoved, 0}, {"e", {}, 0}};
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(morphs[s].name);
            const pmd::PmdSkin &skin = skins[s + 1];
            EXPECT_EQ(Field(skin.head.name, 20), FilledName(morphs[s].name, 20));
            ASSERT_EQ(testsupport::Value(skin.head.pointCount), morphs[s].moved.size());
            for (std::size_t k = 0; k < morphs[s].moved.size(); ++k) {
                const int vertex = morphs[s].moved[k];
                EXPECT_EQ(testsupport::Value(skin.points[k].index), baseEntry(vertex));
                EXPECT_EQ(testsupport::Value(skin.points[k].offset[morphs[s].axis]), float(vertex));
            }
        }
    }
}

TEST_F(MorphTest, NoAcceptedMapMeansNoSkinsAtAll) {
    Morph("x_y", t->points[0], 1.0f);
    ASSERT_TRUE(Export());
    // Without a single usable map there is no base skin either, so the count is 0 and not 1.
    EXPECT_EQ(M().skinCount, 0u);
    EXPECT_EQ(M().skinDisplayCount, 0u);
}

// A morph that moves no point of the mesh is kept, on an empty base.
TEST_F(MorphTest, AMorphThatMovesNothingIsKept) {
    Morph("5_far", P(2, 0, 0, 0), 1.0f);
    NamedLayer(4, "5_far");
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().skinCount, 2u);
    EXPECT_EQ(testsupport::Value(M().skins[0].head.pointCount), 0u);
    EXPECT_EQ(SkinName(1), FilledName("far", 20));
    EXPECT_EQ(testsupport::Value(M().skins[1].head.type), 5);
    EXPECT_EQ(testsupport::Value(M().skins[1].head.pointCount), 0u);
    ASSERT_EQ(M().skinDisplayCount, 1u);
    EXPECT_EQ(M().skinDisplay[0], 1);
}

TEST_F(MorphTest, DisplayLayersNameSkinsByTypeAndName) {
    Morph("2_a", t->points[0], 1.0f);
    Morph("1_b", t->points[1], 1.0f);
    NamedLayer(4, "1_b");
    NamedLayer(5, "2_a");
    NamedLayer(6, "3_b");     // skin b has type 1
    NamedLayer(7, "nothing");
    NamedLayer(8, "2_a");
    NamedLayer(9, "--group");  // ends the display layers
    NamedLayer(10, "1_b");
    ASSERT_TRUE(Export());
    // Layers 4, 5 and 8 match. A layer needs both the type and the name of a skin, a repeat is
    // kept, and the "1_b" behind the group header is no longer read as a skin.
    ASSERT_EQ(M().skinDisplayCount, 3u);
    EXPECT_EQ(M().skinDisplay[0], 1);
    EXPECT_EQ(M().skinDisplay[1], 2);
    EXPECT_EQ(M().skinDisplay[2], 2);
}

// Names that fill their 20 bytes are cut when written; the display layers
// named by the whole names still find them, and no cut leaves half a
// double-byte character behind.
TEST_F(MorphTest, DisplayEntriesFindNamesThatFillTheirField) {
    const std::string full(20, 'f');
    // 18 + 2 bytes fill the field. Keeping 19 would split the character, so the written name stops
    // at 18.
    const std::string half = std::string(18, 'h') + Sjis(u8"表");  // byte 19 starts a character
    Morph("0_" + full, t->points[0], 1.0f);
    Morph("2_" + half, t->points[1], 1.0f);
    Skelegon(full);
    Skelegon(half);
    NamedLayer(4, "0_" + full);
    NamedLayer(5, "2_" + half);
    NamedLayer(6, "--Group");
    NamedLayer(7, half);
    NamedLayer(8, full);
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().skinCount, 3u);
    EXPECT_EQ(SkinName(1), FilledName(full.substr(0, 19), 20));
    EXPECT_EQ(testsupport::Value(M().skins[1].head.type), 0);
    EXPECT_EQ(SkinName(2), FilledName(std::string(18, 'h'), 20));
    EXPECT_EQ(testsupport::Value(M().skins[2].head.type), 2);
    ASSERT_EQ(M().skinDisplayCount, 2u);
    EXPECT_EQ(M().skinDisplay[0], 1);
    EXPECT_EQ(M().skinDisplay[1], 2);
    EXPECT_EQ(Field(M().bones[1].name, 20), FilledName(std::string(18, 'h'), 20));
    ASSERT_EQ(M().boneDisplayCount, 2u);
    EXPECT_EQ(testsupport::Value(M().boneDisplay[0].bone), 1);
    EXPECT_EQ(testsupport::Value(M().boneDisplay[1].bone), 0);
}

TEST_F(MorphTest, MoreThan255DisplayEntriesKeepTheFirst255) {
    Morph("1_b", t->points[1], 1.0f);
    Morph("2_a", t->points[1], 1.0f);
    // The single "2_a" comes last, as entry 256; a list that dropped its first entry instead of
    // its last would end in skin 2.
    for (int i = 0; i < 256; ++i) NamedLayer(4 + i, i == 255 ? "2_a" : "1_b");
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().skinDisplayCount, 255u);
    EXPECT_EQ(M().skinDisplay[254], 1);
}

TEST_F(ExportTest, BoneGroupsFromHeaderAndMemberLayers) {
    Skelegon("ArmL");
    Skelegon("ArmR");
    Skelegon("ArmL");  // a namesake: the lower index wins
    Skelegon("Leg");
    NamedLayer(4, "--Arms");
    NamedLayer(5, "ArmR");
    object->LayerAt(6);  // no name: skipped
    NamedLayer(7, "ArmL");
    NamedLayer(8, "Tail");  // names no bone
    NamedLayer(9, "--" + std::string(60, 'g'));
    NamedLayer(10, "Leg");
    NamedLayer(11, Sjis(u8"--表情"));  // beyond index 3: a group header too
    NamedLayer(12, "ArmR");
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().boneGroupCount, 3u);
    EXPECT_EQ(Field(M().boneGroups[0].name, 50), FilledName("Arms\n", 50));
    const std::string full = std::string(48, 'g') + "\n";
    EXPECT_EQ(Field(M().boneGroups[1].name, 50), full + '\0');
    EXPECT_EQ(Field(M().boneGroups[2].name, 50), FilledName(Sjis(u8"表情") + "\n", 50));
    ASSERT_EQ(M().boneDisplayCount, 4u);
    // Bone indices follow the Skelegon calls: ArmL 0, ArmR 1, Leg 3. Groups count from 1, and ArmR
    // may stand in two of them.
    const uint16_t bones[] = {1, 0, 3, 1};
    const uint8_t groups[] = {1, 1, 2, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(testsupport::Value(M().boneDisplay[i].bone), bones[i]) << i;
        EXPECT_EQ(testsupport::Value(M().boneDisplay[i].group), groups[i]) << i;
    }
}

TEST_F(ExportTest, GroupNamesAreCutBetweenCharacters) {
    Skelegon("b");
    // 47 letters and a two-byte character are 49 bytes, one more than the 48 that fit before the
    // line feed and the terminator, so the whole character goes.
    NamedLayer(4, "--" + std::string(47, 'g') + Sjis(u8"表"));
    NamedLayer(5, "b");
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().boneGroupCount, 1u);
    EXPECT_EQ(Field(M().boneGroups[0].name, 50), FilledName(std::string(47, 'g') + "\n", 50));
}

TEST_F(ExportTest, MoreThan255BoneGroupsKeepTheFirst255) {
    Skelegon("b");
    for (int g = 0; g < 256; ++g) {
        // Header and member layers alternate, so losing the 256th group must also lose its member:
        // the display list has 255 entries, not 256.
        NamedLayer(4 + 2 * g, "--g" + std::to_string(g));
        NamedLayer(5 + 2 * g, "b");
    }
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().boneGroupCount, 255u);
    EXPECT_EQ(Field(M().boneGroups[254].name, 50), FilledName("g254\n", 50));
    ASSERT_EQ(M().boneDisplayCount, 255u);
    EXPECT_EQ(testsupport::Value(M().boneDisplay[254].group), 255);
}

TEST_F(ExportTest, MorphHeaderAtIndexThreeIsNoGroup) {
    Skelegon("b");
    // The layer names a bone, but no "--" header stands before it, so it falls into no group and
    // no display entry is made.
    NamedLayer(4, "b");
    ASSERT_TRUE(Export());
    EXPECT_EQ(M().boneGroupCount, 0u);
    EXPECT_EQ(M().boneDisplayCount, 0u);
}

}  // namespace
}  // namespace exporttest
