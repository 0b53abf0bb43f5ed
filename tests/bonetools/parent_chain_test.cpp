// PMD_Bn_Parent and PMD_IK_Chain: roles from the selection in scan order.
#include <gtest/gtest.h>

#include "tests/bonetools/bone_fixture.h"

namespace bonetest {
namespace {

using pmd::kTagCOLR;
using pmd::kTagPMDB;
using pmd::kTagPMDI;
using pmd::kTagPMDK;

// Like the other bone tests, each case runs for host versions 8 and 9.
class BoneParent : public BothHosts {};

// The skelegons are named s0, s1 and so on. The message about refused links lists bones by these
// names, so they matter beyond plain labelling.
std::vector<hostsim::Polygon *> Bones(BoneHost &b, int n) {
    std::vector<hostsim::Polygon *> out;
    for (int i = 0; i < n; ++i) out.push_back(b.Skel("s" + std::to_string(i)));
    return out;
}

TEST_P(BoneParent, FirstSelectedInScanOrderBecomesTheParent) {
    BoneHost b(GetParam());
    auto s = Bones(b, 10);
    b.SetTag(s[5], kTagPMDB, "2 6 0 0");
    b.SetTag(s[8], kTagPMDB, "1 0 7 0");
    b.Triangle()->selected = true;
    // Listed backwards on purpose. Bone 5 is the first of the three in the layer, so it becomes
    // the parent of 8 and 9 and keeps its own parent 2.
    b.Select({s[9], s[8], s[5]});
    ASSERT_EQ(b.Run("PMD_Bn_Parent"), 0);
    EXPECT_EQ(b.Tag(s[5], kTagPMDB), "2 6 0 0");
    // Only the first number changes, from 1 to 5; tip and type stay.
    EXPECT_EQ(b.Tag(s[8], kTagPMDB), "5 0 7 0");
    EXPECT_EQ(b.Tag(s[9], kTagPMDB), "5 0 0 0");  // had no tag
    EXPECT_TRUE(b.host().Messages().empty());
}

TEST_P(BoneParent, ASingleSelectedSkelegonBecomesARoot) {
    BoneHost b(GetParam());
    auto s = Bones(b, 4);
    b.SetTag(s[3], kTagPMDB, "1 4 0 0");
    // The one selected bone takes the role of the parent, with no bone left to hang from it. In
    // that case it is cut loose itself: its parent becomes -1 and its tip stays.
    b.Select({s[3]});
    ASSERT_EQ(b.Run("PMD_Bn_Parent"), 0);
    EXPECT_EQ(b.Tag(s[3], kTagPMDB), "-1 4 0 0");
}

TEST_P(BoneParent, AnAncestorOfTheNewParentKeepsItsOwn) {
    // "PMDB" before and after, kNone for none. Bone 1 hangs from 4, 4 from
    // 5: both are its ancestors. Bones 6 and 7 form a loop the tags held
    // already: not this command's to mend.
    const char *const before[] = {kNone, "4 0 0 0", kNone, kNone,
                                  "5 0 0 0", "-1 0 0 0", "7 0 0 0", "6 0 0 0"};
    // Only bone 2 gains a link. Hanging 4 or 5 from bone 1 would close a loop, as 1 already leads
    // to 4 and 4 to 5.
    const char *const after[] = {kNone, "4 0 0 0", "1 0 0 0", kNone,
                                 "5 0 0 0", "-1 0 0 0", "7 0 0 0", "6 0 0 0"};
    BoneHost b(GetParam());
    auto s = Bones(b, 8);
    for (int i = 0; i < 8; ++i)
        if (before[i] != kNone) b.SetTag(s[i], kTagPMDB, before[i]);
    // In scan order this is 1, 2, 4, 5, so bone 1 is the new parent and the other three are
    // candidates for its children.
    b.Select({s[5], s[4], s[2], s[1]});
    ASSERT_EQ(b.Run("PMD_Bn_Parent"), 0);
    for (int i = 0; i < 8; ++i) EXPECT_EQ(b.Tag(s[i], kTagPMDB), after[i]) << i;
    EXPECT_EQ(b.RefusedLinks(), "2 bones: s4, s5");
    // Nothing refused, no box.
    b.host().ClearMessages();
    // Two bones without any tag: bone 0 becomes the parent, and bone 3 gets a new tag that points
    // to it.
    b.Select({s[0], s[3]});
    ASSERT_EQ(b.Run("PMD_Bn_Parent"), 0);
    EXPECT_EQ(b.Tag(s[3], kTagPMDB), "0 0 0 0");
    EXPECT_TRUE(b.host().Messages().empty());
}

TEST_P(BoneParent, NothingSelectedOrOnlyOtherPolygonsChangesNothing) {
    BoneHost b(GetParam());
    Bones(b, 3);
    const auto none = b.Snapshot();
    EXPECT_EQ(b.Run("PMD_Bn_Parent"), 0);
    EXPECT_EQ(b.Snapshot(), none);
    b.Triangle()->selected = true;
    // A new snapshot, because adding the triangle has changed the object itself.
    const auto triangle = b.Snapshot();
    EXPECT_EQ(b.Run("PMD_Bn_Parent"), 0);
    EXPECT_EQ(b.Snapshot(), triangle);
}

INSTANTIATE_TEST_SUITE_P(Generations, BoneParent, ::testing::Values(8, 9), VersionName);

// In scan order the first selected skelegon becomes the controller, the second the goal and the
// rest the chain members.
class IkChain : public BothHosts {};

TEST_P(IkChain, RolesColoursAndKeptParameters) {
    // The goal's type depends on what it was before: type 4 stays 4, while type 0 becomes 6. Its
    // reference becomes the controller in both cases.
    for (bool goalWasChainMember : {false, true}) {
        BoneHost b(GetParam());
        auto s = Bones(b, 10);
        b.SetTag(s[3], kTagPMDB, "2 4 7 0");
        b.SetTag(s[7], kTagPMDB, goalWasChainMember ? "6 8 4 1" : "6 8 0 0");
        b.SetTag(s[7], kTagCOLR, "White");
        b.SetTag(s[8], kTagPMDK, "8 9 1 3 1.000000");  // was a controller
        b.SetTag(s[8], kTagPMDI, "0009");
        b.SetTag(s[8], kTagPMDB, "7 9 2 0");
        b.Triangle()->selected = true;
        // Scan order gives controller 3, goal 7 and members 8 and 9, whatever the order here.
        b.Select({s[9], s[3], s[8], s[7]});
        ASSERT_EQ(b.Run("PMD_IK_Chain"), 0);
        EXPECT_EQ(b.Tag(s[3], kTagPMDB), "2 4 2 0");
        // Root 3, tip 7 and two members. Bone 3 had no IK record, so both parameters start at
        // zero.
        EXPECT_EQ(b.Tag(s[3], kTagPMDK), "3 7 2 0 0.000000");
        EXPECT_EQ(b.Tag(s[3], kTagPMDI), "0008 0009");
        EXPECT_EQ(b.Tag(s[3], kTagCOLR), "Blue");
        EXPECT_EQ(b.Tag(s[7], kTagPMDB), goalWasChainMember ? "6 8 4 3" : "6 8 6 3");
        EXPECT_EQ(b.Tag(s[7], kTagCOLR), "White");  // the goal keeps its colour
        EXPECT_EQ(b.Tag(s[8], kTagPMDB), "7 9 4 3");
        EXPECT_EQ(b.Tag(s[9], kTagPMDB), "-1 0 4 3");
        for (int k : {8, 9}) {
            EXPECT_EQ(b.Tag(s[k], kTagCOLR), "Orang");
            // Bone 8 was a controller with a chain of its own. As a member it must lose both IK
            // records, or it would count as a second controller.
            EXPECT_EQ(b.Tag(s[k], kTagPMDK), kNone);
            EXPECT_EQ(b.Tag(s[k], kTagPMDI), kNone);
        }
    }
}

TEST_P(IkChain, ARebuiltChainKeepsItsParameters) {
    BoneHost b(GetParam());
    auto s = Bones(b, 4);
    // Tip 3 and length 5 belong to the old chain and are replaced by 2 and 1. The parameters 15
    // and 0.25 are the user's settings and must survive.
    b.SetTag(s[1], kTagPMDK, "1 3 5 15 0.250000");
    b.Select({s[1], s[2], s[3]});
    ASSERT_EQ(b.Run("PMD_IK_Chain"), 0);
    EXPECT_EQ(b.Tag(s[1], kTagPMDK), "1 2 1 15 0.250000");
    EXPECT_EQ(b.Tag(s[1], kTagPMDI), "0003");  // one entry: four characters
}

TEST_P(IkChain, TooFewSelectedSkelegonsChangeNothing) {
    struct Case {
        int skelegons;
        int selectedSkelegons;
        bool triangle;
    };
    // A chain needs three skelegons: controller, goal and one member. In the first two cases the
    // triangle brings the selection to three polygons, which must still not be enough.
    const Case cases[] = {{2, 2, true}, {4, 2, true}, {4, 2, false}, {5, 1, true}};
    for (const Case &c : cases) {
        BoneHost b(GetParam());
        auto s = Bones(b, c.skelegons);
        for (int k = 0; k < c.selectedSkelegons; ++k) s[k]->selected = true;
        if (c.triangle) b.Triangle()->selected = true;
        const auto before = b.Snapshot();
        EXPECT_EQ(b.Run("PMD_IK_Chain"), 0);
        EXPECT_EQ(b.Snapshot(), before);
    }
}

TEST_P(IkChain, TheLongestChainFitsAndALongerSelectionIsRefused) {
    // 257 bones are a controller, a goal and 255 members, the longest chain accepted. One more
    // would make 256 members, and the command must then change nothing instead of cutting the
    // chain short.
    for (int selected : {257, 258}) {
        BoneHost b(GetParam());
        auto s = Bones(b, 260);
        for (int k = 0; k < selected; ++k) s[k]->selected = true;
        const auto before = b.Snapshot();
        ASSERT_EQ(b.Run("PMD_IK_Chain"), 0);
        if (selected == 258) {
            EXPECT_EQ(b.Snapshot(), before);
            continue;
        }
        EXPECT_EQ(b.Tag(s[0], kTagPMDK), "0 1 255 0 0.000000");
        const std::string chain = b.Tag(s[0], kTagPMDI);
        // Each member takes four characters, with a space between two members: 255 * 4 + 254 =
        // 1274.
        EXPECT_EQ(chain.size(), 5u * 255 - 1);
        EXPECT_EQ(chain.substr(0, 4), "0002");
        // Entries are hexadecimal: the last selected bone is 256, written as 0100.
        EXPECT_EQ(chain.substr(chain.size() - 4), "0100");
    }
}

INSTANTIATE_TEST_SUITE_P(Generations, IkChain, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
