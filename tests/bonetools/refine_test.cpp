// PMD_Bn_Refine: renumbering after deletions, additions, copies and swaps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "tests/bonetools/bone_fixture.h"

namespace bonetest {
namespace {

using pmd::kTagCOLR;
using pmd::kTagPMDB;
using pmd::kTagPMDI;
using pmd::kTagPMDK;
using pmd::kTagPMDX;

// "%04X" sets a minimum width, so 10 gives "000A" and 65520 gives "FFF0". The "PMDX", "PMDP" and
// "PMDI" tags hold their numbers in this form, while the numbers in "PMDB" and "PMDK" are decimal.
std::string Hex(int i) {
    char text[16];
    std::snprintf(text, sizeof text, "%04X", i);
    return text;
}

// n skelegons numbered 0 .. n-1, linked head to tip when chained.
std::vector<hostsim::Polygon *> Numbered(BoneHost &b, int n, bool chained) {
    std::vector<hostsim::Polygon *> s;
    // A chain shares points between neighbours, so geometry can supply tip bones. The loose
    // skelegons share none, which leaves the tags as the sole source of links.
    if (chained) {
        s = b.Chain(n);
    } else {
        for (int i = 0; i < n; ++i) s.push_back(b.Skel("s" + std::to_string(i)));
    }
    // The numbers make the layer look as if an earlier run had left it. Without "PMDX" the
    // skelegons would count as new, and references to their old indices could not be followed.
    for (int i = 0; i < n; ++i) b.SetTag(s[i], kTagPMDX, Hex(i));
    return s;
}

// Each test builds its BoneHost from GetParam(), so nothing carries over from one test or one
// generation to the next.
class BoneRefine : public BothHosts {};

// A small skeleton: skelegons between labelled points (the same label is
// the same point), with their tags; some are deleted before the run.
struct Bone {
    // Labels of points, not bone indices. Bones {0, 1} and {1, 2} meet at point 1, so the second
    // starts where the first ends and can be its tip bone.
    int head, tip;
    const char *pmdx;  // null: none, here and below
    // Four decimal numbers: parent (-1 for none), tip bone (0 for none), type, and a last number
    // that is a bone reference with 0 for none. On type 9 the last number is a ratio and must not
    // be renumbered.
    const char *pmdb;
    // Hex indices, nearest first: "0001 0000" means parent 1, whose parent is 0. When the parent
    // is deleted, the next surviving entry takes its place, provided the list starts at the parent
    // named in "PMDB".
    const char *pmdp = nullptr;  // the ancestors
    // An IK record: the controller's own index, the target bone, the number of chain entries in
    // "PMDI", then two values that renumbering leaves alone.
    const char *pmdk = nullptr;
    // The IK chain as hex indices. Dropping an entry must also lower the count in "PMDK", or the
    // two tags would disagree.
    const char *pmdi = nullptr;
};

// The tags one survivor must have after the run. A null means the tag must be absent, not empty.
// "PMDX" has no field here because the expected number is simply the survivor's position.
struct Expected {
    const char *pmdb;
    const char *pmdp = nullptr;
    const char *pmdk = nullptr;
    const char *pmdi = nullptr;
};

// One row of the table: a layer as the user left it, and the tags a single run must make of it.
struct SkeletonCase {
    const char *what;
    std::vector<Bone> bones;
    std::vector<int> deleted;     // positions in bones
    std::vector<Expected> after;  // the survivors, in scan order
    // Names the bones whose inherited parent was turned down. In the loop case bone 1 loses parent
    // 2 and would inherit bone 0, but bone 0 already hangs from bone 1, so bone 1 becomes a root
    // and is reported.
    std::string refused;          // second line of the info box, "" for none
};

// To read a row, take the deleted middle bone: bone 2 has "1 0 7 0" and ancestors "0001 0000".
// Bone 1 is gone, so bone 0 becomes its parent and the result is "0 0 7 0" with "0000". Bone 0
// pointed at bone 1, so its tip number falls from 1 to 0 while its type stays 0.
const SkeletonCase kSkeletons[] = {
    {"a tip bone that is not a child (a rotation follower and a bone pointing at a sibling)",
     {{0, 1, "0000", "-1 1 0 0"},
      {1, 2, "0001", "0 0 7 0"},
      {3, 1, "0002", "0 1 9 50"},  // its tip point is bone 1's head
      {4, 1, "0003", "0 1 0 0"}},
     {},
     {{"-1 1 0 0"}, {"0 0 7 0", "0000"}, {"0 1 9 50", "0000"}, {"0 1 0 0", "0000"}},
     ""},
    {"numbered bones without tip bone keep every type",
     {{0, 1, "0000", "-1 0 0 0"},
      {2, 3, "0001", "0 0 1 0"},
      {4, 5, "0002", "0 0 2 0"},
      {6, 7, "0003", "0 0 3 0"},
      {8, 9, "0004", "0 0 4 2"},
      {10, 11, "0005", "0 0 5 1"},
      {12, 13, "0006", "0 0 6 2"},
      {14, 15, "0007", "0 0 7 0"},
      {16, 17, "0008", "0 0 8 0"},
      {18, 19, "0009", "0 0 9 40"}},
     {},
     {{"-1 0 0 0"},
      {"0 0 1 0", "0000"},
      {"0 0 2 0", "0000"},
      {"0 0 3 0", "0000"},
      {"0 0 4 2", "0000"},
      {"0 0 5 1", "0000"},
      {"0 0 6 2", "0000"},
      {"0 0 7 0", "0000"},
      {"0 0 8 0", "0000"},
      {"0 0 9 40", "0000"}},
     ""},
    {"new bones without tip bone are hidden, but for IK goals, controllers and file types",
     {{0, 1, "0000", "-1 0 0 0"},
      {2, 3, nullptr, "0 0 0 0"},
      {4, 5, nullptr, "0 0 1 0"},
      {6, 7, nullptr, "0 0 2 0"},
      {8, 9, nullptr, "0 0 3 0"},
      {10, 11, nullptr, "0 0 4 3"},
      {12, 13, nullptr, "0 0 5 1"},
      {14, 15, nullptr, "0 0 6 3"},
      {16, 17, nullptr, "0 0 8 0"},
      {18, 19, nullptr, "0 0 9 40"},
      {20, 21, nullptr, nullptr}},
     {},
     {{"-1 0 0 0"},
      {"0 0 7 0", "0000"},
      {"0 0 7 0", "0000"},
      {"0 0 2 0", "0000"},
      {"0 0 7 0", "0000"},
      {"0 0 7 3", "0000"},
      {"0 0 7 1", "0000"},
      {"0 0 6 3", "0000"},
      {"0 0 8 0", "0000"},
      {"0 0 9 40", "0000"},
      {"-1 0 7 0"}},
     ""},
    {"a type-9 ratio is no bone: above the bone count, or equal to a removed index",
     {{0, 1, "0000", "-1 0 0 0"},
      {2, 3, "0001", "0 0 0 0"},
      {4, 5, "0002", "0 0 9 65486"},
      {6, 7, "0003", "0 0 9 1"},
      {8, 9, "0004", "0 0 9 50"},
      {10, 11, "0005", "0 0 5 3"}},
     {1},
     {{"-1 0 0 0"},
      {"0 0 9 65486", "0000"},
      {"0 0 9 1", "0000"},
      {"0 0 9 50", "0000"},
      {"0 0 5 2", "0000"}},
     ""},
    {"a new skelegon at the end of a chain and one at a joint in its middle",
     {{0, 1, "0000", "-1 1 0 0"},
      {1, 2, "0001", "0 2 0 0"},
      {2, 3, "0002", "1 0 7 0"},
      {3, 4, nullptr, nullptr},   // from the end bone's tip
      {1, 5, nullptr, nullptr},   // from the joint of bones 0 and 1
      {6, 2, nullptr, nullptr}},  // ending at bone 2's head
     {},
     {{"-1 1 0 0"},
      {"0 2 0 0", "0000"},
      {"1 0 7 0", "0001 0000"},
      {"2 0 7 0", "0002 0001 0000"},
      {"0 0 7 0", "0000"},
      {"-1 2 0 0"}},
     ""},
    {"a deleted middle bone: its child hangs from its parent, the bone before keeps its type",
     {{0, 1, "0000", "-1 1 0 0"}, {1, 2, "0001", "0 2 0 0", "0000"}, {2, 3, "0002", "1 0 7 0", "0001 0000"}},
     {1},
     {{"-1 0 0 0"}, {"0 0 7 0", "0000"}},
     ""},
    {"without its ancestors a bone whose parent is deleted has none, whatever the geometry",
     {{0, 1, "0000", "-1 1 0 0"}, {1, 2, "0001", "0 2 0 0"}, {1, 3, "0002", "1 0 7 0"}},
     {1},
     {{"-1 0 0 0"}, {"-1 0 7 0"}},
     ""},
    {"ancestors that do not start at the parent are from an older hierarchy",
     {{0, 1, "0000", "-1 1 0 0"}, {1, 2, "0001", "0 2 0 0"}, {2, 3, "0002", "1 0 7 0", "0000"}},
     {1},
     {{"-1 0 0 0"}, {"-1 0 7 0"}},
     ""},
    {"a deleted bone with two children hangs both from its parent",
     {{0, 1, "0000", "-1 1 0 0"},
      {1, 2, "0001", "0 2 0 0", "0000"},
      {2, 3, "0002", "1 0 7 0", "0001 0000"},
      {2, 4, "0003", "1 0 7 0", "0001 0000"}},
     {1},
     {{"-1 0 0 0"}, {"0 0 7 0", "0000"}, {"0 0 7 0", "0000"}},
     ""},
    {"two bones deleted in a row: the bone below hangs from the one above both",
     {{0, 1, "0000", "-1 1 0 0"},
      {1, 2, "0001", "0 2 0 0", "0000"},
      {2, 3, "0002", "1 3 0 0", "0001 0000"},
      {3, 4, "0003", "2 4 0 0", "0002 0001 0000"},
      {4, 5, "0004", "3 0 7 0", "0003 0002 0001 0000"}},
     {1, 2},
     {{"-1 0 0 0"}, {"0 2 0 0", "0000"}, {"1 0 7 0", "0001 0000"}},
     ""},
    {"a deleted root leaves its child a root",
     {{0, 1, "0000", "-1 1 0 0"}, {1, 2, "0001", "0 2 0 0", "0000"}, {2, 3, "0002", "1 0 7 0", "0001 0000"}},
     {0},
     {{"-1 1 0 0"}, {"0 0 7 0", "0000"}},
     ""},
    {"a deleted chain end leaves its parent without tip bone",
     {{0, 1, "0000", "-1 1 0 0"}, {1, 2, "0001", "0 2 0 0", "0000"}, {2, 3, "0002", "1 0 7 0", "0001 0000"}},
     {2},
     {{"-1 1 0 0"}, {"0 0 0 0", "0000"}},
     ""},
    {"a deleted middle bone replaced by a new skelegon between the same points",
     {{0, 1, "0000", "-1 1 0 0"},
      {1, 2, "0001", "0 2 0 0", "0000"},
      {2, 3, "0002", "1 0 7 0", "0001 0000"},
      {1, 2, nullptr, nullptr}},
     {1},
     {{"-1 0 0 0"}, {"0 0 7 0", "0000"}, {"0 1 0 0", "0000"}},
     ""},
    {"an inherited link that would close a loop is not made",
     {{0, 1, "0000", "1 0 0 0", "0001"},  // its parent is bone 1
      {1, 2, "0001", "2 0 0 0", "0002 0000"},  // hand-made: deleted bone 2 hung from bone 0
      {5, 6, "0002", "-1 0 7 0"}},
     {2},
     {{"1 0 0 0", "0001"}, {"-1 0 0 0"}},
     "1 bone: s1"},
    {"a never-numbered layer keeps its references to bone 0",
     {{0, 1, nullptr, "-1 0 0 0"},
      {2, 3, nullptr, "0 0 5 0"},
      {4, 5, nullptr, "0 0 2 0", nullptr, "2 0 2 3 0.500000", "0000 0001"},
      {6, 7, nullptr, "2 0 6 2"}},
     {},
     {{"-1 0 7 0"},
      {"0 0 7 0", "0000"},
      {"0 0 2 0", "0000", "2 0 2 3 0.500000", "0000 0001"},
      {"2 0 6 2", "0002 0000"}},
     ""},
};

TEST_P(BoneRefine, SmallSkeletons) {
    for (const SkeletonCase &c : kSkeletons) {
        SCOPED_TRACE(c.what);
        // A fresh host for each row, so that points, tags and messages of one skeleton cannot
        // reach the next.
        BoneHost b(GetParam());
        std::vector<hostsim::Polygon *> s;
        for (std::size_t i = 0; i < c.bones.size(); ++i) {
            const Bone &bone = c.bones[i];
            // Labelled hands back the same point for the same label, so bones really share points
            // here instead of merely lying at equal positions.
            s.push_back(
                b.Skel(b.Labelled(bone.head), b.Labelled(bone.tip), "s" + std::to_string(i)));
            // A null leaves the tag off altogether. That matters most for "PMDX", since a skelegon
            // without it is treated as new.
            if (bone.pmdx) b.SetTag(s.back(), kTagPMDX, bone.pmdx);
            if (bone.pmdb) b.SetTag(s.back(), kTagPMDB, bone.pmdb);
            if (bone.pmdp) b.SetTag(s.back(), pmd::kTagPMDP, bone.pmdp);
            if (bone.pmdk) b.SetTag(s.back(), kTagPMDK, bone.pmdk);
            if (bone.pmdi) b.SetTag(s.back(), kTagPMDI, bone.pmdi);
        }
        std::vector<hostsim::Polygon *> survivors;
        for (std::size_t i = 0; i < s.size(); ++i) {
            // Deletion comes after the tagging, so the survivors still carry references to the
            // removed bones, which is the state the command has to repair.
            if (std::find(c.deleted.begin(), c.deleted.end(), static_cast<int>(i)) !=
                c.deleted.end())
                b.object().RemovePolygon(s[i]);
            else
                survivors.push_back(s[i]);
        }
        // The loop below indexes c.after by survivor, so a row with too few expectations has to
        // stop here rather than read past the end of the vector.
        ASSERT_EQ(survivors.size(), c.after.size());
        ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
        for (std::size_t i = 0; i < survivors.size(); ++i) {
            SCOPED_TRACE("skelegon " + std::to_string(i));
            // Numbers close up after a deletion: with bone 1 of three gone, the survivors at
            // positions 0 and 1 must read "0000" and "0001".
            EXPECT_EQ(b.Tag(survivors[i], kTagPMDX), Hex(static_cast<int>(i)));
            EXPECT_EQ(b.Tag(survivors[i], kTagPMDB), c.after[i].pmdb);
            EXPECT_EQ(b.Tag(survivors[i], pmd::kTagPMDP), c.after[i].pmdp ? c.after[i].pmdp : kNone);
            EXPECT_EQ(b.Tag(survivors[i], kTagPMDK), c.after[i].pmdk ? c.after[i].pmdk : kNone);
            EXPECT_EQ(b.Tag(survivors[i], kTagPMDI), c.after[i].pmdi ? c.after[i].pmdi : kNone);
        }
        EXPECT_EQ(b.RefusedLinks(), c.refused);
        // What one run wrote, the next keeps.
        const auto once = b.Snapshot();
        // Without this the box of the first run would still be there, and the check below could
        // not tell that the second run refused nothing. A refused bone is a root by then, so there
        // is no link left to turn down.
        b.host().ClearMessages();
        ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
        EXPECT_EQ(b.Snapshot(), once);
        EXPECT_EQ(b.RefusedLinks(), "");
    }
}

// Removing bone 2 of five maps old 3 to 2 and old 4 to 3, while 0 and 1 stay. The tags are chosen
// so that each kind of reference, in "PMDB", "PMDK" and "PMDI", meets both a moved and a removed
// index or one of the two.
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
    // The colours the loader gives them.
    b.SetTag(s[0], kTagCOLR, "Blue");
    b.SetTag(s[1], kTagCOLR, "Orang");
    b.SetTag(s[3], kTagCOLR, "White");
    b.SetTag(s[4], kTagCOLR, "Black");
    b.object().RemovePolygon(s[2]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);

    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 1 2 0");
    // Target 4 became 3, and the chain count fell from 2 to 1 because one of its two bones is
    // gone. The values 7 and 0.500000 are no indices and stay.
    EXPECT_EQ(b.Tag(s[0], kTagPMDK), "0 3 1 7 0.500000");
    // This looks like the old first entry but names another bone: old "0002" was dropped, and old
    // "0003" moved down to "0002".
    EXPECT_EQ(b.Tag(s[0], kTagPMDI), "0002");
    EXPECT_EQ(b.Tag(s[0], kTagCOLR), "Blue");
    // Its tip bone is gone: no tip, an end bone now, and still a chain member.
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "0 0 4 0");
    EXPECT_EQ(b.Tag(s[1], kTagCOLR), "Black");
    // Parent 2 is gone and the bone has no "PMDP" to inherit from, so it becomes a root even
    // though bone 1 survives. Tip 4 moves to 3, and the last number, which named bone 2, is
    // cleared.
    EXPECT_EQ(b.Tag(s[3], kTagPMDB), "-1 3 5 0");
    EXPECT_EQ(b.Tag(s[3], kTagCOLR), "White");
    EXPECT_EQ(b.Tag(s[4], kTagPMDB), "2 0 6 0");
    EXPECT_EQ(b.Tag(s[4], kTagCOLR), "Black");
    EXPECT_EQ(b.Tag(s[0], kTagPMDX), "0000");
    EXPECT_EQ(b.Tag(s[1], kTagPMDX), "0001");
    EXPECT_EQ(b.Tag(s[3], kTagPMDX), "0002");
    EXPECT_EQ(b.Tag(s[4], kTagPMDX), "0003");

    // Right after, a second run changes nothing.
    const auto once = b.Snapshot();
    // The references now use the new numbers. If "PMDX" had not been rewritten along with them,
    // this run would shift them a second time.
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), once);
}

TEST_P(BoneRefine, ColoursFollowTheRolesThatChange) {
    // "PMDB" and "COLR" before and after, kNone for none; bone 3 is deleted.
    struct Case {
        // The colour is rewritten when a bone's role changes, and left alone otherwise, so that
        // colours chosen by the user survive.
        const char *pmdb, *colour, *pmdbAfter, *colourAfter;
    };
    const Case cases[] = {
        {"-1 1 7 0", kNone, "-1 1 7 0", kNone},     // hidden, with a tip bone: left uncoloured
        {"0 2 0 0", "White", "0 2 0 0", "White"},   // a colour of the user's: the role stays
        {"1 3 0 0", kNone, "1 0 0 0", "Black"},     // loses its tip bone
        {"2 4 0 0", kNone, kNone, kNone},
        {"3 0 7 0", "Black", "-1 0 7 0", "Black"},  // loses its parent, keeps its colour
    };
    BoneHost b(GetParam());
    auto s = Numbered(b, 5, true);
    for (int i = 0; i < 5; ++i) {
        b.SetTag(s[i], kTagPMDB, cases[i].pmdb);
        // This compares addresses, not text, which works because the table entries hold kNone
        // itself. An entry without a colour gets no tag at all.
        if (cases[i].colour != kNone) b.SetTag(s[i], kTagCOLR, cases[i].colour);
    }
    hostsim::Polygon *added = b.Skel("added");  // new: coloured as an end bone
    // Its second point is the head of bone 1, so the run finds bone 1 as its tip bone and "-1 0 9
    // 0" becomes "-1 1 9 0".
    hostsim::Polygon *follower = b.Skel(b.Pt(9, 9, 9), s[1]->points[0], "follower");
    b.SetTag(follower, kTagPMDB, "-1 0 9 0");  // new, with a tip bone: no colour for type 9
    b.SetTag(follower, kTagCOLR, "Blue");
    b.object().RemovePolygon(s[3]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    // Index 3 is left out because that polygon has been removed and its pointer must not be used.
    for (int i : {0, 1, 2, 4}) {
        EXPECT_EQ(b.Tag(s[i], kTagPMDB), cases[i].pmdbAfter) << i;
        EXPECT_EQ(b.Tag(s[i], kTagCOLR), cases[i].colourAfter) << i;
    }
    EXPECT_EQ(b.Tag(added, kTagPMDB), "-1 0 7 0");
    // A new skelegon without tags becomes a hidden root without tip bone, and that end role brings
    // the colour.
    EXPECT_EQ(b.Tag(added, kTagCOLR), "Black");
    EXPECT_EQ(b.Tag(follower, kTagPMDB), "-1 1 9 0");
    // The "Blue" it came with is taken off, not merely replaced: a new bone's colour is set from
    // its role, and this role has none.
    EXPECT_EQ(b.Tag(follower, kTagCOLR), kNone);
}

// Two ways of being new: no "PMDX" at all, or a "PMDX" that an earlier skelegon already holds.
// Neither may take over references that belong to the numbered bones.
TEST_P(BoneRefine, AppendedSkelegonsAreNew) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 5, false);
    b.SetTag(s[3], kTagPMDB, "1 0 5 1");
    hostsim::Polygon *added = b.Skel("added");  // no "PMDX"
    b.SetTag(added, kTagPMDB, "1 0 6 2");
    hostsim::Polygon *copy = b.Skel("copy of 1");  // copied tags
    // The copy repeats number 1. The original comes first in scan order and keeps it, so
    // references to 1 go on naming the original.
    b.SetTag(copy, kTagPMDX, "0001");
    b.SetTag(copy, kTagPMDB, "0 0 5 4");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(added, kTagPMDX), "0005");
    // Type 6 is kept on a new bone without tip bone, and its references 1 and 2 still name the
    // numbered bones.
    EXPECT_EQ(b.Tag(added, kTagPMDB), "1 0 6 2");
    EXPECT_EQ(b.Tag(copy, kTagPMDX), "0006");
    // Type 5 on a new bone without tip bone turns into 7, hidden. The parent and the last number
    // are kept, since bones 0 and 4 have not moved.
    EXPECT_EQ(b.Tag(copy, kTagPMDB), "0 0 7 4");
    EXPECT_EQ(b.Tag(s[3], kTagPMDB), "1 0 5 1");  // still the skelegon at position 1
}

TEST_P(BoneRefine, ReferencesToAnAppendedSkelegonStay) {
    // Numbers above every old index name skelegons added since; those past
    // the last skelegon name nothing.
    BoneHost b(GetParam());
    auto s = Numbered(b, 4, false);
    // The old indices are 0 to 3, so a reference to 4 can be taken as this skelegon's position,
    // although it has no number yet.
    hostsim::Polygon *added = b.Skel("added");  // position 4, no "PMDX"
    b.SetTag(s[0], kTagPMDB, "4 0 2 0");
    b.SetTag(s[0], kTagPMDK, "0 4 3 1 0.500000");
    // Of the three entries 4 is the added skelegon, 5 lies past the last position and is dropped,
    // and 2 is an old bone. The count in "PMDK" therefore goes from 3 to 2.
    b.SetTag(s[0], kTagPMDI, "0004 0005 0002");
    b.SetTag(s[1], kTagPMDB, "5 0 5 4");
    b.SetTag(s[2], kTagPMDB, "4 0 6 5");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "4 0 2 0");
    EXPECT_EQ(b.Tag(s[0], kTagPMDK), "0 4 2 1 0.500000");
    EXPECT_EQ(b.Tag(s[0], kTagPMDI), "0004 0002");
    // How a reference is cleared depends on its place: a parent becomes -1, because 0 would name
    // the first bone.
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "-1 0 5 4");
    // Parent 4 is the added skelegon and stays, while 5 in the last place names nothing and
    // becomes 0.
    EXPECT_EQ(b.Tag(s[2], kTagPMDB), "4 0 6 0");
    EXPECT_EQ(b.Tag(added, kTagPMDX), "0004");
}

// After the deletion the highest old index is 2, so 3 lies above it, as the number of an added
// skelegon would. There are just positions 0 to 2, though, so 3 names nothing and has to be
// cleared.
TEST_P(BoneRefine, DeletingTheLastBoneClearsReferencesToIt) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 4, false);
    b.SetTag(s[0], kTagPMDB, "3 0 5 3");
    b.SetTag(s[1], kTagPMDB, "-1 0 2 0");
    b.SetTag(s[1], kTagPMDK, "1 3 2 0 1.000000");
    b.SetTag(s[1], kTagPMDI, "0003 0002");
    b.object().RemovePolygon(s[3]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 0 5 0");
    // The target is cleared to 0, and the chain count drops to 1 along with the entry "0003". The
    // fourth number and the weight stay.
    EXPECT_EQ(b.Tag(s[1], kTagPMDK), "1 0 1 0 1.000000");
    EXPECT_EQ(b.Tag(s[1], kTagPMDI), "0002");
}

TEST_P(BoneRefine, SwappedSkelegons) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 4, false);
    // Positions 2 and 3 now carry 3 and 2, so the numbers no longer rise in scan order.
    b.SetTag(s[2], kTagPMDX, "0003");
    b.SetTag(s[3], kTagPMDX, "0002");
    b.SetTag(s[0], kTagPMDB, "3 0 5 2");
    b.SetTag(s[1], kTagPMDB, "2 0 4 3");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    // Old 3 is followed to position 2. Old 2 is not followed to position 3: its number comes after
    // a higher one, and references to it are cleared as if that bone were new.
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "2 0 5 0");
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "-1 0 4 2");
    EXPECT_EQ(b.Tag(s[2], kTagPMDX), "0002");
    EXPECT_EQ(b.Tag(s[3], kTagPMDX), "0003");
}

TEST_P(BoneRefine, AConsistentLayerIsUnchanged) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 6, true);
    // A polygon that is no skelegon lies in the same layer and must neither take a number nor
    // change.
    b.Triangle();
    ASSERT_EQ(b.Run("PMD_Bn_Init"), 0);
    // The order of selection matters to the chain command: the first bone selected carries the
    // record, and the two in the middle become its chain.
    b.Select({s[1], s[3], s[4], s[2]});
    ASSERT_EQ(b.Run("PMD_IK_Chain"), 0);
    // Makes sure the layer really holds an IK record, otherwise finding it unchanged would prove
    // little.
    ASSERT_EQ(b.Tag(s[1], kTagPMDI), "0003 0004");
    // The selection served the chain command alone; the run under test starts with nothing
    // selected.
    for (auto *p : b.object().LayerAt(0).polygons) p->selected = false;
    const auto before = b.Snapshot();
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), before);
}

TEST_P(BoneRefine, ARenumberedControllerKeepsNamingItself) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 6, false);
    b.SetTag(s[4], kTagPMDB, "-1 0 2 0");
    // The first number is the controller's own index. Without bone 1 the controller moves from 4
    // to 3, its target from 5 to 4 and its chain bone from 3 to 2, so the whole record shifts by
    // one.
    b.SetTag(s[4], kTagPMDK, "4 5 1 3 0.500000");
    b.SetTag(s[4], kTagPMDI, "0003");
    b.object().RemovePolygon(s[1]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[4], kTagPMDK), "3 4 1 3 0.500000");
    EXPECT_EQ(b.Tag(s[4], kTagPMDI), "0002");
    // A controller without tip bone stays a controller, so the next run
    // still renumbers its record.
    EXPECT_EQ(b.Tag(s[4], kTagPMDB), "-1 0 2 0");
    // Removing the first bone shifts everything again, now from the numbers the previous run
    // wrote: 3 to 2, 4 to 3 and 2 to 1.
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
    // One record to a line: place in the file, controller, target, chain count, two values, then
    // the chain after the colon. In the first line target 1 is deleted and becomes 0, and the
    // chain loses "0001", so its count goes from 2 to 1.
    b.SetTag(s[4], pmd::kTagPMDL, "2 4 1 2 30 0.250000:0003 0001\n5 4 2 1 40 0.500000:0002");
    b.object().RemovePolygon(s[1]);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[4], kTagPMDK), "3 2 1 10 0.500000");
    EXPECT_EQ(b.Tag(s[4], kTagPMDI), "0001");
    EXPECT_EQ(b.Tag(s[4], pmd::kTagPMDO), "0");
    // The leading 2 and 5 are unchanged although bone indices of the same size have moved. In the
    // second line target 2 and chain bone "0002" both become 1, and the count stays 1.
    EXPECT_EQ(b.Tag(s[4], pmd::kTagPMDL), "2 3 0 1 30 0.250000:0002\n5 3 1 1 40 0.500000:0001");
    const auto once = b.Snapshot();
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), once);
}

// An IK record is renumbered and cleared whatever the type of the bone that
// carries it (files have controllers of other types).
TEST_P(BoneRefine, IkRecordsOnAnyBoneTypeAreRenumbered) {
    for (const char *type : {"0", "1", "4", "7", "9"}) {
        SCOPED_TRACE(std::string("type ") + type);
        BoneHost b(GetParam());
        auto s = Numbered(b, 6, false);
        // The bone is numbered, so types 0, 1 and 4 are kept even without a tip bone. On a new
        // skelegon they would turn into 7.
        b.SetTag(s[5], kTagPMDB, std::string("-1 0 ") + type + " 0");
        b.SetTag(s[5], kTagPMDK, "5 4 3 10 0.500000");
        b.SetTag(s[5], kTagPMDI, "0003 0001 0002");
        b.object().RemovePolygon(s[1]);
        ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
        EXPECT_EQ(b.Tag(s[5], kTagPMDB), std::string("-1 0 ") + type + " 0");
        // With bone 1 gone, 5 becomes 4 and target 4 becomes 3. The chain "0003 0001 0002" loses
        // its middle entry, so the count falls to 2 and the order of the rest is kept.
        EXPECT_EQ(b.Tag(s[5], kTagPMDK), "4 3 2 10 0.500000");
        EXPECT_EQ(b.Tag(s[5], kTagPMDI), "0002 0001");
        const auto once = b.Snapshot();
        ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
        EXPECT_EQ(b.Snapshot(), once);
    }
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
    // Both chain bones are deleted, so the count reaches 0. The record itself stays, with its
    // target 1 unmoved.
    EXPECT_EQ(b.Tag(s[0], kTagPMDK), "0 1 0 3 0.500000");
    // An emptied chain loses its tag instead of keeping an empty one, and the second run below
    // must accept a record with no chain beside it.
    EXPECT_EQ(b.Tag(s[0], kTagPMDI), kNone);
    const auto once = b.Snapshot();
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), once);
}

TEST_P(BoneRefine, UntaggedAndHandEditedSkelegons) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 3, false);
    // The last number names bone 1. No skelegon will carry old index 1 once the next line has run,
    // and 1 is below the highest old index, so it cannot mean an added one either.
    b.SetTag(s[0], kTagPMDB, "-1 0 5 1");
    b.SetTag(s[1], kTagPMDX, "7FFFFFFF");  // far beyond any bone index: new
    b.SetTag(s[2], kTagPMDB, "0 0 0 0");
    b.SetTag(s[2], kTagPMDK, "2 1 0 0 0.000000");  // not of type 2, renumbered all the same
    b.SetTag(s[2], kTagPMDI, "0001");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "-1 0 7 0");  // had none
    EXPECT_EQ(b.Tag(s[1], kTagPMDX), "0001");
    EXPECT_EQ(b.Tag(s[1], kTagPMDK), kNone);
    // The record's own index 2 has not moved, but target 1 names no skelegon any more and becomes
    // 0.
    EXPECT_EQ(b.Tag(s[2], kTagPMDK), "2 0 0 0 0.000000");
    EXPECT_EQ(b.Tag(s[2], kTagPMDI), "0001");  // a chain length of 0 ignores it, as for type 2
    // Old index 1 has no skelegon any more: the reference is cleared.
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 0 5 0");
}

TEST_P(BoneRefine, AHighOldIndexIsFollowed) {
    BoneHost b(GetParam());
    auto s = Numbered(b, 3, false);
    // The tag is hex and the reference in "PMDB" decimal: FFF0 is 65520, so the two name the same
    // bone. The map from old to new indices must cope with numbers far above the count of
    // skelegons.
    b.SetTag(s[2], kTagPMDX, "FFF0");
    b.SetTag(s[0], kTagPMDB, "-1 0 5 65520");
    b.SetTag(s[1], kTagPMDB, "-1 0 5 2");
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 0 5 2");
    // Position 2 exists, but no skelegon had the old number 2. Since 2 is below the highest old
    // index, 65520, it is not taken for an added skelegon and is cleared.
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "-1 0 5 0");
}

TEST_P(BoneRefine, ManyLoopsAreNamedInOneBox) {
    // Twenty pairs, each a bone whose deleted parent hung (by a hand-made
    // "PMDP") from the bone's own child: one box, the names cut where they
    // no longer fit.
    BoneHost b(GetParam());
    std::vector<hostsim::Polygon *> gone;
    int index = 0;
    for (int k = 0; k < 20; ++k) {
        // Each round uses three indices: for k = 0 child is 0, bone is 1 and the doomed old is 2.
        // The points make the child end where the bone starts.
        hostsim::Point *p = b.Pt(k, 0, 0), *q = b.Pt(k, 1, 0), *r = b.Pt(k, 2, 0);
        hostsim::Polygon *child = b.Skel(p, q, "child" + std::to_string(k));
        hostsim::Polygon *bone = b.Skel(q, r, "bone" + std::to_string(k) + " with a long name");
        hostsim::Polygon *old = b.Skel("old" + std::to_string(k));
        b.SetTag(child, kTagPMDX, Hex(index));
        b.SetTag(child, kTagPMDB, std::to_string(index + 1) + " 0 0 0");
        b.SetTag(bone, kTagPMDX, Hex(index + 1));
        b.SetTag(bone, kTagPMDB, std::to_string(index + 2) + " 0 0 0");
        // With old 2 deleted, bone 1 would inherit the next ancestor, 0. That is its own child,
        // whose parent is 1, so the link would close a loop and is refused.
        b.SetTag(bone, pmd::kTagPMDP, Hex(index + 2) + " " + Hex(index));
        b.SetTag(old, kTagPMDX, Hex(index + 2));
        gone.push_back(old);
        index += 3;
    }
    for (hostsim::Polygon *p : gone) b.object().RemovePolygon(p);
    ASSERT_EQ(b.Run("PMD_Bn_Refine"), 0);
    const std::string report = b.RefusedLinks();
    EXPECT_EQ(report.rfind("20 bones: bone0 with a long name, bone1 with a long name, ", 0), 0u)
        << report;
    EXPECT_EQ(report.substr(report.size() - 5), ", ...");
    // The twenty names come to more than 400 characters, so this holds only if the list is cut,
    // while the count in front still covers them all.
    EXPECT_LT(report.size(), 200u);
    int infos = 0;
    // A box for each refused bone would give twenty messages.
    for (const hostsim::Message &m : b.host().Messages())
        infos += m.kind == hostsim::MessageKind::Info;
    EXPECT_EQ(infos, 1);
}

// Two layers without skelegons, one holding a lone triangle and one with no polygons. Both must
// end with result 0.
TEST_P(BoneRefine, NothingToDo) {
    BoneHost b(GetParam());
    b.Triangle();
    const auto before = b.Snapshot();
    EXPECT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Snapshot(), before);
    BoneHost empty(GetParam());
    EXPECT_EQ(empty.Run("PMD_Bn_Refine"), 0);
    // Having nothing to renumber is not an error, so the user is not shown a message for it.
    EXPECT_TRUE(empty.host().Messages().empty());
}

// Runs the whole suite twice, with GetParam() giving 8 and then 9; VersionName supplies the suffix
// of the test names.
INSTANTIATE_TEST_SUITE_P(Generations, BoneRefine, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
