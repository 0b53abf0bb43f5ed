// PMD_Bn_Param and PMD_IK_Param: their panel, start values and results.
#include <gtest/gtest.h>

#include "tests/bonetools/bone_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/wide_tag_numbers.h"

namespace bonetest {
namespace {

using hostsim::ControlValue;
using hostsim::PanelAnswer;
using pmd::kTagCOLR;
using pmd::kTagPMDB;
using pmd::kTagPMDI;
using pmd::kTagPMDK;

// The conversion runs once, on first use. The label serves both as the text expected on the panel
// and as the key of an answer, so both places must use the same Shift-JIS bytes; a plain UTF-8
// literal would not match.
const std::string &ReferLabel() {
    static const std::string label = testsupport::Sjis(u8"参照先");
    return label;
}

// referPosition is a position in the reference popup, not a bone index; the two agree only while
// every skelegon has a name. A negative value leaves the control out of the answer, so the popup
// keeps the value it opened with.
PanelAnswer TypeAnswer(int type, int referPosition = -1) {
    PanelAnswer a;
    a.values["Bone Type"] = ControlValue::OfInt(type);
    if (referPosition >= 0) a.values[ReferLabel()] = ControlValue::OfInt(referPosition);
    return a;
}

// On a fresh host the returned element i is bone i and is named after it, so a popup position, a
// bone index and a subscript are all the same number.
std::vector<hostsim::Polygon *> Named(BoneHost &b, int n) {
    std::vector<hostsim::Polygon *> out;
    for (int i = 0; i < n; ++i) out.push_back(b.Skel("bone" + std::to_string(i)));
    return out;
}

// Each test reads its host version from GetParam() and so runs once for version 8 and once for
// version 9.
class BoneParam : public BothHosts {};

TEST_P(BoneParam, PanelShowsTheFirstSelectedBone) {
    BoneHost b(GetParam());
    auto s = Named(b, 6);
    // The four numbers are parent, tip, type and reference. Bone 2 thus has type 5 and refers to
    // bone 4, which are the two values the popups must open with.
    b.SetTag(s[2], kTagPMDB, "1 3 5 4");
    b.SetTag(s[4], kTagPMDB, "1 0 0 0");
    // Bone 4 is listed first here, yet the panel must show bone 2: the order of the skelegons in
    // the layer decides, not the order of this list.
    b.Select({s[4], s[2]});
    PanelAnswer cancel;
    cancel.ok = false;
    b.Answer(cancel);
    // Taken after the selection is made, so that the comparison after the cancelled run covers the
    // command alone.
    const auto before = b.Snapshot();
    ASSERT_EQ(b.Run("PMD_Bn_Param"), 0);
    EXPECT_EQ(b.Snapshot(), before);
    const hostsim::PanelRecord *p = b.LastPanel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title, "set Bone Type");
    EXPECT_EQ(p->w, 180);
    EXPECT_EQ(p->h, 80);
    EXPECT_EQ(p->openFlags, 3);
    EXPECT_TRUE(p->destroyed);
    ASSERT_EQ(p->controls.size(), 2u);
    const hostsim::ControlRecord &type = p->controls[0];
    const hostsim::ControlRecord &refer = p->controls[1];
    EXPECT_EQ(type.type, "PopupControl");
    EXPECT_EQ(type.label, "Bone Type");
    EXPECT_EQ(type.descType, LWT_CHOICE);
    EXPECT_EQ(type.width, 110);
    ASSERT_EQ(type.items.size(), 8u);
    EXPECT_EQ(type.items[0], testsupport::Sjis(u8"0:通常(Rot)"));
    EXPECT_EQ(type.items[7], testsupport::Sjis(u8"7:Hide/選択不可"));
    EXPECT_EQ(type.value.i, 5);
    EXPECT_EQ(type.x, 4);
    EXPECT_EQ(refer.label, ReferLabel());
    EXPECT_EQ(refer.width, 110);
    EXPECT_EQ(refer.items, (std::vector<std::string>{"bone0", "bone1", "bone2", "bone3", "bone4",
                                                     "bone5"}));
    EXPECT_EQ(refer.value.i, 4);
    EXPECT_EQ(refer.x, 23);
    EXPECT_EQ(refer.y, 24);
    EXPECT_EQ(refer.drawState, DR_RENDER);  // type 5 refers to a bone
}

TEST_P(BoneParam, ReferPopupIsGhostedExceptForTypesFourToSix) {
    // Goes through all eight labels. The reference popup must be live for 4, 5 and 6 and ghosted
    // for 0 to 3 and 7, judged by the type the bone starts with.
    for (int type = 0; type < 8; ++type) {
        BoneHost b(GetParam());
        auto s = Named(b, 2);
        b.SetTag(s[0], kTagPMDB, "-1 1 " + std::to_string(type) + " 0");
        b.Select({s[0]});
        b.Run("PMD_Bn_Param");
        ASSERT_NE(b.LastPanel(), nullptr);
        const bool refers = type >= 4 && type <= 6;
        EXPECT_EQ(b.LastPanel()->controls.at(1).drawState, refers ? DR_RENDER : DR_GHOST) << type;
    }
}

TEST_P(BoneParam, SetsTypeAndReferenceOnEverySelectedBone) {
    BoneHost b(GetParam());
    auto s = Named(b, 10);
    // Type 2 together with the four IK tags below makes bone 1 a controller, so changing its type
    // has something to clean up. Bone 2 has no such tags and shows the plain case.
    b.SetTag(s[1], kTagPMDB, "3 4 2 0");
    b.SetTag(s[1], kTagPMDK, "1 4 1 0 0.000000");
    b.SetTag(s[1], kTagPMDI, "0002");
    b.SetTag(s[1], pmd::kTagPMDO, "3");
    b.SetTag(s[1], pmd::kTagPMDL, "4 1 2 0 0 0.000000:");
    b.SetTag(s[2], kTagPMDB, "4 0 0 0");
    b.Select({s[1], s[2]});
    // All ten bones are named, so popup position 9 is bone 9.
    b.Answer(TypeAnswer(5, 9));
    ASSERT_EQ(b.Run("PMD_Bn_Param"), 0);
    // Only the last two numbers change, 2 0 to 5 9. Parent 3 and tip 4 belong to the bone itself
    // and must survive an edit of several bones at once.
    EXPECT_EQ(b.Tag(s[1], kTagPMDB), "3 4 5 9");
    EXPECT_EQ(b.Tag(s[2], kTagPMDB), "4 0 5 9");
    // The bone is no controller any more: all of its IK records go.
    for (LWID tag : {kTagPMDK, kTagPMDI, pmd::kTagPMDO, pmd::kTagPMDL})
        EXPECT_EQ(b.Tag(s[1], tag), kNone);
    // Both bones now have type 5; the tip decides the colour. Bone 1 has tip 4 and becomes White,
    // bone 2 has tip 0 and becomes Black.
    EXPECT_EQ(b.Tag(s[1], kTagCOLR), "White");
    EXPECT_EQ(b.Tag(s[2], kTagCOLR), "Black");  // no tip bone
}

TEST_P(BoneParam, TypesWithoutReferenceStoreZeroAndTheirColour) {
    struct Case {
        int type;
        const char *colour;
    };
    // The bone starts out White, so kNone means that the command must remove the colour tag, not
    // merely leave it unset. Types 2 and 5 are covered by other tests: 2 is refused and 5 gets its
    // colour from the tip.
    const Case cases[] = {{0, kNone}, {1, kNone}, {3, "Black"}, {4, kNone}, {6, kNone},
                          {7, "Black"}};
    for (const Case &c : cases) {
        BoneHost b(GetParam());
        auto s = Named(b, 8);
        // Reference 7 is the last of the eight bones. It must be carried over for types 4 and 6
        // and replaced by 0 for the others, even though the popup still holds it.
        b.SetTag(s[0], kTagPMDB, "-1 6 5 7");
        b.SetTag(s[0], kTagCOLR, "White");
        b.Select({s[0]});
        b.Answer(TypeAnswer(c.type));
        ASSERT_EQ(b.Run("PMD_Bn_Param"), 0);
        const bool refers = c.type >= 4 && c.type <= 6;
        // The reference popup still shows bone 7 from the start value.
        EXPECT_EQ(b.Tag(s[0], kTagPMDB),
                  "-1 6 " + std::to_string(c.type) + (refers ? " 7" : " 0"));
        EXPECT_EQ(b.Tag(s[0], kTagCOLR), c.colour) << c.type;
    }
}

TEST_P(BoneParam, TheReferenceIsABoneIndexFromTheNameList) {
    // Skelegons without "BONE" are missing from the list, so positions and
    // bone indices differ.
    BoneHost b(GetParam());
    // Bones 0 and 2 get no name, so the list holds bone 1 at position 0 and bone 3 at position 1.
    hostsim::Polygon *unnamed0 = b.Skel();
    hostsim::Polygon *named1 = b.Skel("one");
    b.Skel();
    hostsim::Polygon *named3 = b.Skel("three");
    b.SetTag(named1, kTagPMDB, "-1 0 5 3");
    b.Select({named1});
    b.Run("PMD_Bn_Param");
    ASSERT_NE(b.LastPanel(), nullptr);
    EXPECT_EQ(b.LastPanel()->controls.at(1).items, (std::vector<std::string>{"one", "three"}));
    EXPECT_EQ(b.LastPanel()->controls.at(1).value.i, 1);  // bone 3 stands at position 1
    // The named bone is still selected from the first run, so this run edits both. The unnamed
    // bone cannot be referred to, but it can be edited.
    unnamed0->selected = true;
    b.Answer(TypeAnswer(6, 0));
    ASSERT_EQ(b.Run("PMD_Bn_Param"), 0);
    // Position 0 is translated to bone 1, hence the final 1. Bone 0 had no tag and starts from
    // parent -1 and tip 0; bone 1 ends up referring to itself.
    EXPECT_EQ(b.Tag(unnamed0, kTagPMDB), "-1 0 6 1");
    EXPECT_EQ(b.Tag(named1, kTagPMDB), "-1 0 6 1");
    EXPECT_EQ(b.Tag(named3, kTagPMDB), kNone);
}

TEST_P(BoneParam, ReferencesKeepAllSixteenBits) {
    BoneHost b(GetParam());
    // Enough bones to need an index above 255: held in one byte, 300 would come back as 44.
    auto s = Named(b, 302);
    b.SetTag(s[2], kTagPMDB, "1 0 0 0");
    b.SetTag(s[7], kTagPMDB, "6 8 1 0");
    b.Select({s[2], s[7]});
    b.Answer(TypeAnswer(5, 300));
    ASSERT_EQ(b.Run("PMD_Bn_Param"), 0);
    EXPECT_EQ(b.Tag(s[2], kTagPMDB), "1 0 5 300");
    EXPECT_EQ(b.Tag(s[7], kTagPMDB), "6 8 5 300");
    // And the popup opens on that bone again.
    b.Select({s[2]});
    // An answer without values is an OK on an untouched panel, so the recorded value is the one
    // the popup opened with.
    b.Answer(PanelAnswer{});
    ASSERT_EQ(b.Run("PMD_Bn_Param"), 0);
    EXPECT_EQ(b.LastPanel()->controls.at(1).value.i, 300);
}

TEST_P(BoneParam, WithoutNamesTheReferenceIsZero) {
    BoneHost b(GetParam());
    // Neither skelegon has a name, so the reference popup has no entries. Type 5 does take a
    // reference, but with nothing to pick, the old reference 1 must become 0 and not stay behind.
    hostsim::Polygon *s0 = b.Skel();
    b.Skel();
    b.SetTag(s0, kTagPMDB, "-1 1 5 1");
    b.Select({s0});
    b.Answer(TypeAnswer(5));
    ASSERT_EQ(b.Run("PMD_Bn_Param"), 0);
    EXPECT_EQ(b.Tag(s0, kTagPMDB), "-1 1 5 0");
}

TEST_P(BoneParam, ATypeAboveSevenStartsAtTheFirstLabel) {
    BoneHost b(GetParam());
    auto s = Named(b, 2);
    // The popup has labels 0 to 7, so 9 has none. The panel falls back to 0, and an OK without any
    // change then writes that 0 over the 9.
    b.SetTag(s[0], kTagPMDB, "-1 1 9 0");
    b.Select({s[0]});
    b.Answer(PanelAnswer{});
    ASSERT_EQ(b.Run("PMD_Bn_Param"), 0);
    EXPECT_EQ(b.LastPanel()->controls.at(0).value.i, 0);
    EXPECT_EQ(b.Tag(s[0], kTagPMDB), "-1 1 0 0");
}

TEST_P(BoneParam, ControllerTypeIsNeverSetHere) {
    // Two ways to reach OK with type 2: picking it for a bone of type 0, or leaving it as found on
    // a bone that has it already. Either way nothing may be written, neither to the first bone nor
    // to the second selected one.
    for (bool chosen : {true, false}) {
        BoneHost b(GetParam());
        auto s = Named(b, 3);
        b.SetTag(s[0], kTagPMDB, chosen ? "-1 1 0 0" : "-1 1 2 0");
        b.SetTag(s[0], kTagPMDK, "0 1 1 0 0.000000");
        b.Select({s[0], s[1]});
        b.Answer(chosen ? TypeAnswer(2) : PanelAnswer{});
        const auto before = b.Snapshot();
        EXPECT_EQ(b.Run("PMD_Bn_Param"), 0);
        EXPECT_EQ(b.Snapshot(), before);
    }
}

TEST_P(BoneParam, NothingSelectedShowsNoPanel) {
    BoneHost b(GetParam());
    Named(b, 3);
    // A selected polygon that is no skelegon must not count as a selected bone.
    b.Triangle()->selected = true;
    EXPECT_EQ(b.Run("PMD_Bn_Param"), 0);
    EXPECT_TRUE(b.host().Panels().empty());
    // The results differ: 0 when the layer has skelegons but none is selected, 2 when it has no
    // skelegon at all.
    BoneHost empty(GetParam());
    empty.Triangle()->selected = true;
    EXPECT_EQ(empty.Run("PMD_Bn_Param"), 2);  // no skelegon in the layer
}

TEST_P(BoneParam, IkParamsGoToEverySelectedController) {
    BoneHost b(GetParam());
    auto s = Named(b, 15);
    // The numbers are root, tip, chain length and the two parameters. Only the last two may
    // change; the separate list of chain members is not touched either.
    b.SetTag(s[4], kTagPMDK, "4 9 3 15 0.500000");
    b.SetTag(s[4], kTagPMDI, "0005 0006 0007");
    b.SetTag(s[11], kTagPMDK, "11 14 300 8 1.000000");
    // Bone 6 is selected but has no IK record. It must be passed over and not be given one.
    b.Select({s[4], s[6], s[11]});
    PanelAnswer a;
    a.values["IK Param1"] = ControlValue::OfInt(20);
    a.values["IK Param2"] = ControlValue::OfFloat(0.25);
    b.Answer(a);
    ASSERT_EQ(b.Run("PMD_IK_Param"), 0);
    EXPECT_EQ(b.Tag(s[4], kTagPMDK), "4 9 3 20 0.250000");
    EXPECT_EQ(b.Tag(s[11], kTagPMDK), "11 14 300 20 0.250000");  // length kept as read
    EXPECT_EQ(b.Tag(s[4], kTagPMDI), "0005 0006 0007");
    EXPECT_EQ(b.Tag(s[6], kTagPMDK), kNone);
    const hostsim::PanelRecord *p = b.LastPanel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title, "set IK Param");
    ASSERT_EQ(p->controls.size(), 2u);
    EXPECT_EQ(p->controls[0].type, "NumControl");
    EXPECT_EQ(p->controls[0].descType, LWT_INTEGER);
    EXPECT_EQ(p->controls[1].type, "FloatControl");
    EXPECT_EQ(p->controls[1].descType, LWT_FLOAT);
    EXPECT_EQ(p->controls[0].x, 30);
    EXPECT_EQ(p->controls[1].x, 30);
    EXPECT_EQ(p->controls[1].y, 24);
    EXPECT_EQ(p->w, 180);
    EXPECT_EQ(p->h, 80);
}

// Parent, tip and the chain length stay as the codec reads them, however
// wide the numbers were.
TEST_P(BoneParam, WideNumbersAreWrittenBackCut) {
    // The expected parent and tip come from the shared table of wide texts. Type 3 takes no
    // reference, so each result ends in 3 0 whatever the text held there.
    for (const testsupport::WideBoneText &c : testsupport::kWideBoneTexts) {
        SCOPED_TRACE(c.text);
        BoneHost b(GetParam());
        auto s = Named(b, 2);
        b.SetTag(s[1], kTagPMDB, c.text);
        b.Select({s[1]});
        b.Answer(TypeAnswer(3));
        ASSERT_EQ(b.Run("PMD_Bn_Param"), 0);
        EXPECT_EQ(b.Tag(s[1], kTagPMDB),
                  std::to_string(c.parent) + " " + std::to_string(c.tip) + " 3 0");
    }
    // The same for the IK record: root, tip and length are compared with the table, while both
    // parameters come from the answer.
    for (const testsupport::WideIkText &c : testsupport::kWideIkTexts) {
        SCOPED_TRACE(c.text);
        BoneHost b(GetParam());
        auto s = Named(b, 2);
        b.SetTag(s[1], kTagPMDK, c.text);
        b.Select({s[1]});
        PanelAnswer a;
        a.values["IK Param1"] = ControlValue::OfInt(20);
        a.values["IK Param2"] = ControlValue::OfFloat(0.25);
        b.Answer(a);
        ASSERT_EQ(b.Run("PMD_IK_Param"), 0);
        EXPECT_EQ(b.Tag(s[1], kTagPMDK), std::to_string(c.root) + " " + std::to_string(c.tip) +
                                             " " + std::to_string(c.length) + " 20 0.250000");
    }
}

TEST_P(BoneParam, IkParamStartValuesAndWrapAround) {
    BoneHost b(GetParam());
    auto s = Named(b, 3);
    b.SetTag(s[1], kTagPMDK, "1 2 0 15 0.500000");
    b.Select({s[1]});
    PanelAnswer a;
    // The first parameter keeps 16 bits: 65543 is stored as 7. The second is a float and takes a
    // negative value unchanged.
    a.values["IK Param1"] = ControlValue::OfInt(65536 + 7);
    a.values["IK Param2"] = ControlValue::OfFloat(-2.5);
    b.Answer(a);
    ASSERT_EQ(b.Run("PMD_IK_Param"), 0);
    const hostsim::PanelRecord *p = b.LastPanel();
    ASSERT_NE(p, nullptr);
    ASSERT_EQ(p->controls.size(), 2u);
    // The panel opened on the controller's own parameters.
    EXPECT_EQ(p->controls[0].label, "IK Param1");
    EXPECT_EQ(p->controls[1].label, "IK Param2");
    // Both answers found a control of their name. A misspelled key would otherwise leave the start
    // value in place unnoticed.
    EXPECT_TRUE(p->ignoredAnswers.empty());
    EXPECT_EQ(b.Tag(s[1], kTagPMDK), "1 2 0 7 -2.500000");
    PanelAnswer unchanged;
    b.Answer(unchanged);
    // The first run wrote 7 and -2.5, so the record is put back before the start values are
    // checked.
    b.SetTag(s[1], kTagPMDK, "1 2 0 15 0.500000");
    b.Select({s[1]});  // the commit cleared the selection
    ASSERT_EQ(b.Run("PMD_IK_Param"), 0);
    // Fetched again because the second run opened a panel of its own.
    p = b.LastPanel();
    EXPECT_EQ(p->controls[0].value.kind, ControlValue::Int);
    EXPECT_EQ(p->controls[0].value.i, 15);
    EXPECT_EQ(p->controls[1].value.kind, ControlValue::Float);
    EXPECT_DOUBLE_EQ(p->controls[1].value.f, 0.5);
    EXPECT_EQ(b.Tag(s[1], kTagPMDK), "1 2 0 15 0.500000");
}

TEST_P(BoneParam, IkParamNeedsAControllerFirst) {
    BoneHost b(GetParam());
    auto s = Named(b, 3);
    b.SetTag(s[2], kTagPMDK, "2 1 0 15 0.500000");
    // Bone 1 comes first and has no IK record. That alone stops the command before any panel
    // opens, although bone 2 is a valid controller.
    b.Select({s[1], s[2]});
    b.Answer(PanelAnswer{});
    const auto before = b.Snapshot();
    EXPECT_EQ(b.Run("PMD_IK_Param"), 0);
    EXPECT_TRUE(b.host().Panels().empty());
    EXPECT_EQ(b.Snapshot(), before);
}

TEST_P(BoneParam, IkParamCancelChangesNothing) {
    BoneHost b(GetParam());
    auto s = Named(b, 3);
    b.SetTag(s[0], kTagPMDK, "0 1 0 15 0.500000");
    b.Select({s[0]});
    PanelAnswer cancel;
    cancel.ok = false;
    // The cancelled answer carries a changed value on purpose: 15 must stay, which shows that the
    // button decides and not the values.
    cancel.values["IK Param1"] = ControlValue::OfInt(3);
    b.Answer(cancel);
    const auto before = b.Snapshot();
    EXPECT_EQ(b.Run("PMD_IK_Param"), 0);
    EXPECT_EQ(b.Snapshot(), before);
    ASSERT_NE(b.LastPanel(), nullptr);
}

// Without this line none of the tests above would be run with a version.
INSTANTIATE_TEST_SUITE_P(Generations, BoneParam, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
