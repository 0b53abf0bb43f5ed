// PMD_Bn_Refine: renumbering after deletions, additions, copies and swaps.
#include <gtest/gtest.h>

#include <cstdio>

#include "tests/bonetools/bone_fixture.h"

namespace bonetest {
namespace {

using pmd::kTagCOLR;
using pmd::kTagPMDB;
using pmd::kTagPMDI;
using pmd::kTagPMDK;
using pmd::kTagPMDX;

std::string Hex(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", i);
    return text;
}

// n skelegons numbered 0 .. n-1, linked head to tip when chained.
std::vector<hostsim::Polygon *> Numbered(BoneHost &b, int n, bool chained) {
    std::vector<hostsim::Polygon *> s;
    if (chained) {
        s = b.Chain(n);
    } else {
        for (int i = 0; i < n; ++i) s.push_back(b.Skel("s" + std::to_string(i)));
    }
    for (int i = 0; i < n; ++i) b.SetTag(s[i], kTagPMDX, Hex(i));
    return s;
}

class BoneRefine : public BothHosts {};

TEST_P(BoneRefine, OneDeletionInTheMiddle) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 5, true);
    b.SetTag(s[0], kTagPMDB, "-1 1 2 0");
    b.SetTag(s[0], kTagPMDK, "0 4 2 7 0.500000");
    b.SetTag(s[0], kTagPMDI, "0002 0003");
    b.SetTag(s[1], kTagPMDB, "0 2 4 0");
    b.SetTag(s[2], kTagPMDB, "1 3 0 0");
    b.SetTag(s[3], kTagPMDB, "2 4 5 2");
    b.SetTag(s[4], kTagPMDB, "3 0 6 0");
    b.object().RemovePolygon(s[2]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);

    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 1 2 0");
    EXPECT_EQ(b.Tag(s[0], kTagPMDK), "0 3 1 7 0.500000");
    EXPECT_EQ(b.Tag(s[0], kTagPMDI), "0002");
    EXPECT_EQ(b.Tag(s[0], kTagCOLR), "Blue");
    // Its tip bone is gone: no tip, hidden end bone.
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "0 0 7 0");
    EXPECT_EQ(b.Tag(s[1], kTagCOLR), "Black");
    EXPECT_EQ(b.Tag(s[3], kTagPMDB), "-1 3 5 0");
    EXPECT_EQ(b.Tag(s[3], kTagCOLR), "White");
    // An IK goal without tip bone stays a goal.
    EXPECT_EQ(b.Tag(s[4], kTagPMDB), "2 0 6 0");
    EXPECT_EQ(b.Tag(s[4], kTagCOLR), "Black");
    EXPECT_EQ(b.Tag(s[0], kTagPMDX), "0000");
    EXPECT_EQ(b.Tag(s[1], kTagPMDX), "0001");
    EXPECT_EQ(b.Tag(s[3], kTagPMDX), "0002");
    EXPECT_EQ(b.Tag(s[4], kTagPMDX), "0003");

    // Right after, a second run changes nothing.
    const auto once = b.Snapshot();
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), once);
}

TEST_P(BoneRefine, AppendedSkelegonsAreNew) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 5, false);
    b.SetTag(s[3], kTagPMDB, "1 0 5 1");
    hostsim::Polygon *added = b.Skel("added");  // no "PMDX"
    b.SetTag(added, kTagPMDB, "1 0 6 2");
    hostsim::Polygon *copy = b.Skel("copy of 1");  // copied tags
    b.SetTag(copy, kTagPMDX, "0001");
    b.SetTag(copy, kTagPMDB, "0 0 5 4");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(added, kTagPMDX), "0005");
    EXPECT_EQ(b.Tag(added, kTagPMDB), "1 0 6 2");
    EXPECT_EQ(b.Tag(copy, kTagPMDX), "0006");
    EXPECT_EQ(b.Tag(copy, kTagPMDB), "0 0 7 4");
    EXPECT_EQ(b.Tag(s[3], kTagPMDB), "1 0 7 1");  // still the skelegon at position 1
}

TEST_P(BoneRefine, ReferencesToAnAppendedSkelegonStay) {
    // Numbers above every old index name skelegons added since; those past
    // the last skelegon name nothing.
    BoneHost b(GetParam());
    auto s = Numbered(b, 4, false);
    hostsim::Polygon *added = b.Skel("added");  // position 4, no "PMDX"
    b.SetTag(s[0], kTagPMDB, "4 0 2 0");
    b.SetTag(s[0], kTagPMDK, "0 4 3 1 0.500000");
    b.SetTag(s[0], kTagPMDI, "0004 0005 0002");
    b.SetTag(s[1], kTagPMDB, "5 0 5 4");
    b.SetTag(s[2], kTagPMDB, "4 0 6 5");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "4 0 2 0");
    EXPECT_EQ(b.Tag(s[0], kTagPMDK), "0 4 2 1 0.500000");
    EXPECT_EQ(b.Tag(s[0], kTagPMDI), "0004 0002");
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "-1 0 7 4");
    EXPECT_EQ(b.Tag(s[2], kTagPMDB), "4 0 6 0");
    EXPECT_EQ(b.Tag(added, kTagPMDX), "0004");
}

TEST_P(BoneRefine, DeletingTheLastBoneClearsReferencesToIt) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 4, false);
    b.SetTag(s[0], kTagPMDB, "3 0 5 3");
    b.SetTag(s[1], kTagPMDB, "-1 0 2 0");
    b.SetTag(s[1], kTagPMDK, "1 3 2 0 1.000000");
    b.SetTag(s[1], kTagPMDI, "0003 0002");
    b.object().RemovePolygon(s[3]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 0 7 0");
    EXPECT_EQ(b.Tag(s[1], kTagPMDK), "1 0 1 0 1.000000");
    EXPECT_EQ(b.Tag(s[1], kTagPMDI), "0002");
}

TEST_P(BoneRefine, SwappedSkelegons) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 4, false);
    b.SetTag(s[2], kTagPMDX, "0003");
    b.SetTag(s[3], kTagPMDX, "0002");
    b.SetTag(s[0], kTagPMDB, "3 0 5 2");
    b.SetTag(s[1], kTagPMDB, "2 0 4 3");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "2 0 7 0");
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "-1 0 7 2");
    EXPECT_EQ(b.Tag(s[2], kTagPMDX), "0002");
    EXPECT_EQ(b.Tag(s[3], kTagPMDX), "0003");
}

TEST_P(BoneRefine, AConsistentLayerIsUnchanged) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 6, true);
    b.Triangle();
    ASSERT_EQ(b.Run("PMD_Bn_Init"), 0);
    b.Select({s[1], s[3], s[4], s[2]});
    ASSERT_EQ(b.Run("PMD_IK_Chain"), 0);
    ASSERT_EQ(b.Tag(s[1], kTagPMDI), "0003 0004");
    for (auto *p : b.object().LayerAt(0).polygons) p->selected = false;
    const auto before = b.Snapshot();
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), before);
}

TEST_P(BoneRefine, ARenumberedControllerKeepsNamingItself) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 6, false);
    b.SetTag(s[4], kTagPMDB, "-1 0 2 0");
    b.SetTag(s[4], kTagPMDK, "4 5 1 3 0.500000");
    b.SetTag(s[4], kTagPMDI, "0003");
    b.object().RemovePolygon(s[1]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[4], kTagPMDK), "3 4 1 3 0.500000");
    EXPECT_EQ(b.Tag(s[4], kTagPMDI), "0002");
    // A controller without tip bone stays a controller, so the next run
    // still renumbers its record.
    EXPECT_EQ(b.Tag(s[4], kTagPMDB), "-1 0 2 0");
    b.object().RemovePolygon(s[0]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[4], kTagPMDK), "2 3 1 3 0.500000");
    EXPECT_EQ(b.Tag(s[4], kTagPMDI), "0001");
}

// The further records of a controller ("PMDL") are renumbered as its own
// record is; their places in the file ("PMDO", the lines' first numbers)
// are no bone indices and stay.
TEST_P(BoneRefine, FurtherIkRecordsAreRenumberedToo) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 5, false);
    b.SetTag(s[4], kTagPMDB, "-1 0 2 0");
    b.SetTag(s[4], kTagPMDK, "4 3 1 10 0.500000");
    b.SetTag(s[4], kTagPMDI, "0002");
    b.SetTag(s[4], pmd::kTagPMDO, "0");
    b.SetTag(s[4], pmd::kTagPMDL, "2 4 1 2 30 0.250000:0003 0001\n5 4 2 1 40 0.500000:0002");
    b.object().RemovePolygon(s[1]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[4], kTagPMDK), "3 2 1 10 0.500000");
    EXPECT_EQ(b.Tag(s[4], kTagPMDI), "0001");
    EXPECT_EQ(b.Tag(s[4], pmd::kTagPMDO), "0");
    EXPECT_EQ(b.Tag(s[4], pmd::kTagPMDL), "2 3 0 1 30 0.250000:0002\n5 3 1 1 40 0.500000:0001");
    const auto once = b.Snapshot();
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), once);
}

TEST_P(BoneRefine, AChainOfRemovedBonesBecomesEmpty) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 5, false);
    b.SetTag(s[0], kTagPMDB, "-1 0 2 0");
    b.SetTag(s[0], kTagPMDK, "0 1 2 3 0.500000");
    b.SetTag(s[0], kTagPMDI, "0002 0003");
    b.object().RemovePolygon(s[2]);
    b.object().RemovePolygon(s[3]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDK), "0 1 0 3 0.500000");
    EXPECT_EQ(b.Tag(s[0], kTagPMDI), kNone);
    const auto once = b.Snapshot();
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), once);
}

TEST_P(BoneRefine, UntaggedAndHandEditedSkelegons) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 3, false);
    b.SetTag(s[0], kTagPMDB, "-1 0 5 1");
    b.SetTag(s[1], kTagPMDX, "7FFFFFFF");  // far beyond any bone index: new
    b.SetTag(s[2], kTagPMDB, "0 0 0 0");
    b.SetTag(s[2], kTagPMDK, "2 1 0 0 0.000000");  // not a controller: left alone
    b.SetTag(s[2], kTagPMDI, "0001");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "-1 0 7 0");  // had none
    EXPECT_EQ(b.Tag(s[1], kTagPMDX), "0001");
    EXPECT_EQ(b.Tag(s[1], kTagPMDK), kNone);
    EXPECT_EQ(b.Tag(s[2], kTagPMDK), "2 1 0 0 0.000000");
    EXPECT_EQ(b.Tag(s[2], kTagPMDI), kNone);
    // Old index 1 has no skelegon any more: the reference is cleared.
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 0 7 0");
}

TEST_P(BoneRefine, ATypeWithoutRoleLosesItsColour) {
    // Types above 7 come from files; they keep their number and get no colour.
    BoneHost b(GetParam());
    auto s = Numbered(b, 2, true);
    b.SetTag(s[0], kTagPMDB, "-1 1 9 0");
    b.SetTag(s[0], kTagCOLR, "Blue");
    b.SetTag(s[1], kTagPMDB, "0 0 9 0");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 1 9 0");
    EXPECT_EQ(b.Tag(s[0], kTagCOLR), kNone);
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "0 0 7 0");  // no tip bone: hidden end bone
    EXPECT_EQ(b.Tag(s[1], kTagCOLR), "Black");
}

TEST_P(BoneRefine, AHighOldIndexIsFollowed) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 3, false);
    b.SetTag(s[2], kTagPMDX, "FFF0");
    b.SetTag(s[0], kTagPMDB, "-1 0 5 65520");
    b.SetTag(s[1], kTagPMDB, "-1 0 5 2");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 0 7 2");
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "-1 0 7 0");
}

TEST_P(BoneRefine, NothingToDo) {
    BoneHost b(GetParam());
    b.Triangle();
    const auto before = b.Snapshot();
    EXPECT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), before);
    BoneHost empty(GetParam());
    EXPECT_EQ(empty.Run("PMD_Bn_Refine"), 0);
    EXPECT_TRUE(empty.host().Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Generations, BoneRefine, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
