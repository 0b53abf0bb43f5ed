// PMD_Bn_SelType and PMD_Bn_SelIK: the selection only grows.
#include <gtest/gtest.h>

#include <cstring>

#include "tests/bonetools/bone_fixture.h"

namespace bonetest {
namespace {

using hostsim::ControlValue;
using hostsim::PanelAnswer;
using pmd::kTagPMDB;
using pmd::kTagPMDI;
using pmd::kTagPMDK;

// The answer is keyed by the label of the panel's control, so the key has to stay equal to the
// "Bone Type" label checked below.
PanelAnswer PickType(int type) {
    PanelAnswer a;
    a.values["Bone Type"] = ControlValue::OfInt(type);
    return a;
}

// The tag text reads parent, tip, type, refer, so these bones have no parent and refer to bone 0.
// In a layer without earlier skelegons, a position in the returned list is also the bone's index,
// which the tests with chain and refer numbers rely on.
std::vector<hostsim::Polygon *> Typed(BoneHost &b, const std::vector<int> &types, int layer = 0) {
    std::vector<hostsim::Polygon *> out;
    for (int type : types) {
        hostsim::Polygon *s = b.Skel("", layer);
        b.SetTag(s, kTagPMDB, "-1 0 " + std::to_string(type) + " 0");
        out.push_back(s);
    }
    return out;
}

// Taking the whole list at once lets one comparison catch a bone selected by mistake as well as
// one left out.
std::vector<bool> Selection(const std::vector<hostsim::Polygon *> &polygons) {
    std::vector<bool> out;
    for (auto *p : polygons) out.push_back(p->selected);
    return out;
}

class SelectType : public BothHosts {};

TEST_P(SelectType, FromPointModeSwitchesToPolygonsThenSelects) {
    BoneHost b(GetParam());
    auto s = Typed(b, {2, 0, 2, 4});
    // The face carries the same type 2 as the bones asked for, so its polygon kind alone must keep
    // it out of the selection.
    hostsim::Polygon *face = b.Triangle();
    b.SetTag(face, kTagPMDB, "-1 0 2 0");
    hostsim::Polygon *untagged = b.Skel();
    // Mode 0 is point selection and 1 polygon selection; the command has to switch before polygons
    // can be selected.
    b.host().scene().selectionMode = 0;
    b.Answer(PickType(2));
    ASSERT_EQ(b.Run("PMD_Bn_SelType"), 0);
    EXPECT_EQ(Selection(s), (std::vector<bool>{true, false, true, false}));
    EXPECT_EQ(b.host().scene().selectionMode, 1);
    EXPECT_FALSE(face->selected);
    EXPECT_FALSE(untagged->selected);
    ASSERT_EQ(b.host().Commands().size(), 1u);
    const auto &command = b.host().Commands()[0];
    EXPECT_EQ(command.select, OPSEL_USER);
    // Hosts from version 9 on get a command without arguments. Version 8 gets a selection command
    // with an action, a volume mode and two corners, which must leave the earlier polygon
    // selection cleared or empty before the bones are added.
    if (GetParam() >= 9) {
        EXPECT_EQ(command.name, "POLY_MODE");
        EXPECT_TRUE(command.args.empty());
    } else {
        EXPECT_EQ(command.name, "SEL_POLYGON");
        ASSERT_EQ(command.args.size(), 4u);
        ASSERT_GE(command.strings.size(), 2u);
        EXPECT_EQ(command.strings[0], "CLEAR");
        EXPECT_EQ(command.strings[1], "VOLEXCL");
        EXPECT_EQ(command.args[0].type, DY_STRING);
        // The corner is given as bits so that the comparison is exact to the last place; memcpy
        // turns them into a double without breaking the aliasing rules. Both corners hold this
        // value in all three components.
        const uint64_t bits = 0x408F3FFFFFFFFFFFull;
        double corner;
        std::memcpy(&corner, &bits, sizeof corner);
        for (int k = 2; k < 4; ++k) {
            EXPECT_EQ(command.args[k].type, DY_VFLOAT);
            for (int c = 0; c < 3; ++c) EXPECT_EQ(command.args[k].fvec.val[c], corner);
        }
    }
    const hostsim::PanelRecord *p = b.LastPanel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title, "sel Bone by Type");
    EXPECT_EQ(p->w, 180);
    EXPECT_EQ(p->h, 80);
    ASSERT_EQ(p->controls.size(), 1u);
    EXPECT_EQ(p->controls[0].type, "PopupControl");
    EXPECT_EQ(p->controls[0].label, "Bone Type");
    EXPECT_EQ(p->controls[0].width, 110);
    EXPECT_EQ(p->controls[0].items.size(), 8u);
    EXPECT_EQ(p->controls[0].descType, LWT_CHOICE);
    EXPECT_EQ(p->openFlags, 3);
    EXPECT_TRUE(p->destroyed);
}

// Asking for type 0 adds front[1] and second[0], while front[0], of type 4, stays selected from
// before. The type 0 bone in background layer 2 is passed over. Asking for type 1 then adds
// front[2] and drops nothing.
TEST_P(SelectType, KeepsEarlierSelectionAndLooksAtEveryForegroundLayer) {
    BoneHost b(GetParam());
    b.object().LayerAt(1);
    b.object().LayerAt(2);
    auto front = Typed(b, {4, 0, 1}, 0);
    auto second = Typed(b, {0}, 1);
    auto back = Typed(b, {0}, 2);
    b.host().scene().foreground = {0, 1};
    b.host().scene().background = {2};
    front[0]->selected = true;
    b.Answer(PickType(0));
    ASSERT_EQ(b.Run("PMD_Bn_SelType"), 0);
    EXPECT_TRUE(b.host().Commands().empty());  // already in polygon mode
    EXPECT_EQ(Selection(front), (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(second[0]->selected);
    EXPECT_FALSE(back[0]->selected);
    b.Answer(PickType(1));
    ASSERT_EQ(b.Run("PMD_Bn_SelType"), 0);
    EXPECT_EQ(Selection(front), (std::vector<bool>{true, true, true}));
}

// Cancelling still returns 0. The scene starts in point mode, so the empty command list shows that
// the mode switch waits for the panel's answer.
TEST_P(SelectType, CancelChangesNothing) {
    BoneHost b(GetParam());
    auto s = Typed(b, {0, 0});
    b.host().scene().selectionMode = 0;
    PanelAnswer cancel;
    cancel.ok = false;
    b.Answer(cancel);
    EXPECT_EQ(b.Run("PMD_Bn_SelType"), 0);
    EXPECT_EQ(Selection(s), (std::vector<bool>{false, false}));
    EXPECT_TRUE(b.host().Commands().empty());
    // The popup's value is never set: the host shows the first type.
    ASSERT_NE(b.LastPanel(), nullptr);
    EXPECT_EQ(b.LastPanel()->controls.at(0).value.kind, ControlValue::None);
}

INSTANTIATE_TEST_SUITE_P(Generations, SelectType, ::testing::Values(8, 9), VersionName);

class SelectRelated : public BothHosts {};

// Bone 2 is a type 2 controller: its "PMDK" names goal 7 and two links, and its "PMDI" lists them
// as 3 and 4. Bone 5 is of type 5 and reaches bone 0 through its refer number. Bones 1, 6 and 8
// are named by nobody and stay unselected.
TEST_P(SelectRelated, ControllersReachTheirChainAndGoal) {
    BoneHost b(GetParam());
    auto s = Typed(b, {0, 0, 2, 4, 4, 5, 0, 6, 0});
    b.SetTag(s[2], kTagPMDK, "2 7 2 0 0.000000");
    b.SetTag(s[2], kTagPMDI, "0003 0004");
    b.SetTag(s[5], kTagPMDB, "-1 0 5 0");
    b.Triangle()->selected = true;
    b.Select({s[2], s[5]});
    ASSERT_EQ(b.Run("PMD_Bn_SelIK"), 0);
    EXPECT_EQ(Selection(s),
              (std::vector<bool>{true, false, true, true, true, true, false, true, false}));
}

// Bone 3 refers to 2 and bone 2 to 1. The first run adds 2 and stops there; the second finds 2
// selected and adds 1. A bone added during a run must not be followed in that same run.
TEST_P(SelectRelated, OneLevelPerRun) {
    BoneHost b(GetParam());
    auto s = Typed(b, {0, 5, 5, 5});
    b.SetTag(s[3], kTagPMDB, "-1 0 5 2");
    b.SetTag(s[2], kTagPMDB, "-1 0 5 1");
    b.Select({s[3]});
    ASSERT_EQ(b.Run("PMD_Bn_SelIK"), 0);
    EXPECT_EQ(Selection(s), (std::vector<bool>{false, false, true, true}));
    ASSERT_EQ(b.Run("PMD_Bn_SelIK"), 0);
    EXPECT_EQ(Selection(s), (std::vector<bool>{false, true, true, true}));
}

// Refer 2 is a valid index here, so bone 2 stays unselected because of the selected bone's type
// and not because of a bad number.
TEST_P(SelectRelated, OtherTypesAndSmallLayersChangeNothing) {
    for (int type : {0, 1, 3, 7}) {
        BoneHost b(GetParam());
        auto s = Typed(b, {type, type, type});
        b.SetTag(s[1], kTagPMDB, "-1 0 " + std::to_string(type) + " 2");
        b.Select({s[1]});
        EXPECT_EQ(b.Run("PMD_Bn_SelIK"), 0);
        EXPECT_EQ(Selection(s), (std::vector<bool>{false, true, false}));
    }
    // Type 5 with refer 0 adds bone 0 in a larger layer, but a layer of two bones is left alone.
    BoneHost two(GetParam());
    auto s = Typed(two, {5, 5});
    two.Select({s[1]});
    EXPECT_EQ(two.Run("PMD_Bn_SelIK"), 0);
    EXPECT_FALSE(s[0]->selected);
}

// Valid indices are 0 to 4. Refer 40, goal 77 and the entries 0063 (99) and FFFF must be skipped
// one by one, without giving up the rest of the chain: entry 0002 still selects bone 2, and 0004
// in the long chain still selects bone 4.
TEST_P(SelectRelated, IndicesBeyondTheBonesAreSkipped) {
    BoneHost b(GetParam());
    auto s = Typed(b, {2, 5, 0, 2, 0});
    b.SetTag(s[1], kTagPMDB, "-1 0 5 40");
    b.SetTag(s[0], kTagPMDK, "0 77 3 0 0.000000");
    b.SetTag(s[0], kTagPMDI, "0002 0063 FFFF");
    // A chain longer than the layer's bone count.
    std::string chain;
    // One usable entry is followed by 199 entries of 0100, which is 256 in hexadecimal and far
    // beyond five bones.
    for (int k = 0; k < 200; ++k) chain += k == 0 ? "0004" : " 0100";
    b.SetTag(s[3], kTagPMDK, "3 1 200 0 0.000000");
    b.SetTag(s[3], kTagPMDI, chain);
    b.Select({s[0], s[1], s[3]});
    ASSERT_EQ(b.Run("PMD_Bn_SelIK"), 0);
    EXPECT_EQ(Selection(s), (std::vector<bool>{true, true, true, true, true}));
}

// The head announces one link but the text holds two, so the chain is ignored and goal 3 alone is
// added. The exporter treats the same mismatch differently: it goes by the text.
TEST_P(SelectRelated, AChainLongerThanItsLengthSelectsOnlyTheGoal) {
    BoneHost b(GetParam());
    auto s = Typed(b, {2, 0, 0, 0});
    b.SetTag(s[0], kTagPMDK, "0 3 1 0 0.000000");
    b.SetTag(s[0], kTagPMDI, "0001 0002");
    b.Select({s[0]});
    ASSERT_EQ(b.Run("PMD_Bn_SelIK"), 0);
    EXPECT_EQ(Selection(s), (std::vector<bool>{true, false, false, true}));
}

INSTANTIATE_TEST_SUITE_P(Generations, SelectRelated, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
