// PMD_Bn_Init: numbering and links from the geometry alone.
#include <gtest/gtest.h>

#include <utility>

#include "tests/bonetools/bone_fixture.h"

namespace bonetest {
namespace {

using pmd::kTagCOLR;
using pmd::kTagPMDB;
using pmd::kTagPMDI;
using pmd::kTagPMDK;
using pmd::kTagPMDX;

class BoneInit : public BothHosts {};

TEST_P(BoneInit, LinksAChainBySharedPoints) {
    BoneHost b(GetParam());
    auto s = b.Chain(3);
    b.SetTag(s[0], kTagPMDK, "0 2 1 15 0.500000");
    b.SetTag(s[0], kTagPMDI, "0001");
    b.SetTag(s[0], pmd::kTagPMDO, "0");
    b.SetTag(s[0], pmd::kTagPMDL, "1 0 2 1 3 0.500000:0001");
    b.SetTag(s[1], kTagCOLR, "Orang");
    b.SetTag(s[2], kTagPMDB, "0 0 5 1");
    ASSERT_EQ(b.Run("PMD_Bn_Init"), 0);
    // Bone 0 is led to by nobody: no parent rather than itself.
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 1 0 0");
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "0 2 0 0");
    EXPECT_EQ(b.Tag(s[2], kTagPMDB), "1 0 7 0");
    const char *index[] = {"0000", "0001", "0002"};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(b.Tag(s[i], kTagPMDX), index[i]);
        EXPECT_EQ(b.Tag(s[i], kTagPMDK), kNone);
        EXPECT_EQ(b.Tag(s[i], kTagPMDI), kNone);
        EXPECT_EQ(b.Tag(s[i], pmd::kTagPMDO), kNone);
        EXPECT_EQ(b.Tag(s[i], pmd::kTagPMDL), kNone);
    }
    EXPECT_EQ(b.Tag(s[0], kTagCOLR), kNone);
    EXPECT_EQ(b.Tag(s[1], kTagCOLR), kNone);
    EXPECT_EQ(b.Tag(s[2], kTagCOLR), "Black");
}

TEST_P(BoneInit, TieBreaksAndIdentityOfPoints) {
    BoneHost b(GetParam());
    hostsim::Point *p0 = b.Pt(0, 0, 0), *p1 = b.Pt(0, 1, 0);
    hostsim::Polygon *a = b.Skel(p0, p1);
    // Two skelegons start at a's tip: the first becomes its tip bone.
    hostsim::Polygon *c1 = b.Skel(p1, b.Pt(1, 2, 0));
    hostsim::Polygon *c2 = b.Skel(p1, b.Pt(-1, 2, 0));
    // One starting at the same position with a point of its own is not linked.
    hostsim::Polygon *loose = b.Skel(b.Pt(0, 1, 0), b.Pt(0, 3, 0));
    // Two skelegons end at the head of d: the last of them becomes its parent.
    hostsim::Point *q = b.Pt(5, 5, 5);
    hostsim::Polygon *e1 = b.Skel(b.Pt(4, 4, 4), q);
    hostsim::Polygon *e2 = b.Skel(b.Pt(6, 6, 6), q);
    hostsim::Polygon *d = b.Skel(q, b.Pt(5, 6, 5));
    ASSERT_EQ(b.Run("PMD_Bn_Init"), 0);
    EXPECT_EQ(b.Tag(a, kTagPMDB), "-1 1 0 0");
    EXPECT_EQ(b.Tag(c1, kTagPMDB), "0 0 7 0");
    EXPECT_EQ(b.Tag(c2, kTagPMDB), "0 0 7 0");  // roots hang from bone 0
    EXPECT_EQ(b.Tag(loose, kTagPMDB), "0 0 7 0");
    EXPECT_EQ(b.Tag(e1, kTagPMDB), "0 6 0 0");
    EXPECT_EQ(b.Tag(e2, kTagPMDB), "0 6 0 0");
    EXPECT_EQ(b.Tag(d, kTagPMDB), "5 0 7 0");
}

TEST_P(BoneInit, NoLinkClosesALoop) {
    // Skelegons between labelled points; the same label is the same point.
    struct Case {
        const char *what;
        std::vector<std::pair<int, int>> bones;
        std::vector<const char *> pmdb;
        const char *refused;  // second line of the info box, "" for none
    };
    const Case cases[] = {
        // Each is the other's tip bone; bone 1's tip is bone 0, which reads
        // as no tip.
        {"two skelegons in a loop", {{0, 1}, {1, 0}}, {"-1 1 0 0", "0 0 0 0"}, "1 bone: s0"},
        {"bone 0 led to by a root, which would hang from bone 0",
         {{0, 1}, {2, 0}, {3, 4}},
         {"1 0 7 0", "-1 0 0 0", "0 0 7 0"},
         "1 bone: s1"},
        {"three in a loop with a branch",
         {{0, 1}, {1, 2}, {2, 0}, {2, 3}},
         {"-1 1 0 0", "0 2 0 0", "1 0 0 0", "0 0 7 0"},
         "1 bone: s0"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        BoneHost b(GetParam());
        std::vector<hostsim::Polygon *> s;
        for (const auto &bone : c.bones)
            s.push_back(b.Skel(b.Labelled(bone.first), b.Labelled(bone.second),
                               "s" + std::to_string(s.size())));
        ASSERT_EQ(b.Run("PMD_Bn_Init"), 0);
        for (std::size_t i = 0; i < s.size(); ++i) EXPECT_EQ(b.Tag(s[i], kTagPMDB), c.pmdb[i]) << i;
        EXPECT_EQ(b.RefusedLinks(), c.refused);
    }
}

TEST_P(BoneInit, OneSkelegonAndRunningTwice) {
    BoneHost b(GetParam());
    hostsim::Polygon *s = b.Skel("only");
    b.Triangle();
    ASSERT_EQ(b.Run("PMD_Bn_Init"), 0);
    EXPECT_EQ(b.Tag(s, kTagPMDB), "-1 0 7 0");
    EXPECT_EQ(b.Tag(s, kTagPMDX), "0000");
    EXPECT_EQ(b.Tag(s, kTagCOLR), "Black");
    const auto once = b.Snapshot();
    ASSERT_EQ(b.Run("PMD_Bn_Init"), 0);
    EXPECT_EQ(b.Snapshot(), once);
}

TEST_P(BoneInit, ALayerWithoutSkelegonsIsLeftAlone) {
    BoneHost b(GetParam());
    b.Triangle();
    const auto before = b.Snapshot();
    EXPECT_EQ(b.Run("PMD_Bn_Init"), 0);
    EXPECT_EQ(b.Snapshot(), before);
    EXPECT_TRUE(b.host().Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Generations, BoneInit, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
