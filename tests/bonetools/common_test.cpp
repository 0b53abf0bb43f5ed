// What every bone command shares: the single-layer check, services, edits
// that cannot begin, scan order and the shared panel callbacks.
#include <gtest/gtest.h>

#include "tests/bonetools/bone_fixture.h"

namespace bonetest {
namespace {

using hostsim::MessageKind;

// The foreground set holds layer indices: exactly one entry lets the command run, while two
// entries or an empty set give the warning.
TEST(SingleLayer, OnlyOneForegroundLayerIsAccepted) {
    struct Case {
        std::set<int> foreground;
        bool runs;
    };
    const Case cases[] = {{{0}, true}, {{0, 3}, false}, {{}, false}};
    for (const Case &c : cases) {
        BoneHost b;
        hostsim::Polygon *s = b.Skel("a");
        b.host().scene().foreground = c.foreground;
        // Run returns 0 whether the command worked or refused, so the message list and the tag
        // below are what tell the two outcomes apart.
        EXPECT_EQ(b.Run("PMD_Bn_Init"), 0);
        if (c.runs) {
            EXPECT_TRUE(b.host().Messages().empty());
            EXPECT_EQ(b.Tag(s, pmd::kTagPMDX), "0000");
        } else {
            ASSERT_EQ(b.host().Messages().size(), 1u);
            const hostsim::Message &m = b.host().Messages()[0];
            EXPECT_EQ(m.kind, MessageKind::Warning);
            EXPECT_EQ(m.text, "Only for 1 Layer");
            EXPECT_FALSE(m.hasSecond);
            // A refusal must come before any tag is written; the skelegon still has no index.
            EXPECT_EQ(b.Tag(s, pmd::kTagPMDX), kNone);
        }
    }
}

// Everything here lies in layer 4 and the foreground is {4}, so a check that looked for layer 0
// instead of counting layers would fail. The first bone still gets index 0000, as numbering does
// not depend on the layer.
TEST(SingleLayer, TheLayerNeedNotBeTheFirst) {
    BoneHost b;
    b.object().LayerAt(4);
    hostsim::Polygon *s = b.Skel("a", 4);
    b.host().scene().foreground = {4};
    EXPECT_EQ(b.Run("PMD_Bn_Refine"), 0);
    EXPECT_EQ(b.Tag(s, pmd::kTagPMDX), "0000");
}

// One run with one service taken away. The expected value is what Run must return: 2 where a
// needed service is missing, 0 where a missing panel service counts as Cancel.
struct ServiceCase {
    const char *command;
    const char *service;
    int expected;
};

// No object, or foreground layers the object does not have: every command
// says so the same way and ends before any panel or edit.
TEST_P(BothHosts, NoObjectOrNoSuchLayerEndsEveryCommandAlike) {
    const char *const commands[] = {"PMD_Bn_Init",   "PMD_Bn_Parent",  "PMD_IK_Chain", "PMD_Bn_Param",
                                    "PMD_IK_Param",  "PMD_Bn_Info",    "PMD_Bn_Refine",
                                    "PMD_Bn_SelType", "PMD_Bn_SelIK",  "PMD_PntNorm"};
    // Two ways to have no usable layer: no current object at all, or a foreground layer 5 while
    // the chain and triangle are in layer 0.
    for (const bool noObject : {true, false}) {
        for (const char *command : commands) {
            SCOPED_TRACE(std::string(command) + (noObject ? ": no object" : ": no such layer"));
            // A new host for each pair of command and state keeps the counts below to this one
            // command: exactly one message, no panel, no edit.
            BoneHost b(GetParam());
            b.Chain(3);
            b.Triangle();
            if (noObject)
                b.host().scene().current = -1;
            else
                b.host().scene().foreground = {5};
            b.Answer(hostsim::PanelAnswer{});
            EXPECT_EQ(b.Run(command), 0);
            ASSERT_EQ(b.host().Messages().size(), 1u);
            EXPECT_EQ(b.host().Messages()[0].kind, MessageKind::Warning);
            EXPECT_EQ(b.host().Messages()[0].text, "Only for 1 Layer");
            EXPECT_TRUE(b.host().Panels().empty());
            EXPECT_TRUE(b.host().EditSelections().empty());
        }
    }
}

// Each row starts from an object that gives the commands something to do, removes one service and
// compares the tags before and after. Equal tags therefore mean the command stopped early and not
// that it found no work.
TEST(Services, MissingServicesEndTheCommandWithoutChanges) {
    const ServiceCase cases[] = {
        {"PMD_Bn_Init", "Info Messages 2", 2},      {"PMD_Bn_Init", "LWM: State Query 3", 2},
        {"PMD_Bn_Parent", "Info Messages 2", 2},    {"PMD_Bn_Parent", "LWM: State Query 3", 2},
        {"PMD_IK_Chain", "Info Messages 2", 2},     {"PMD_IK_Chain", "LWM: State Query 3", 2},
        {"PMD_Bn_Param", "Info Messages 2", 2},     {"PMD_Bn_Param", "LWM: State Query 3", 2},
        {"PMD_IK_Param", "Info Messages 2", 2},     {"PMD_IK_Param", "LWM: State Query 3", 2},
        {"PMD_Bn_Info", "Info Messages 2", 2},      {"PMD_Bn_Info", "LWM: State Query 3", 2},
        {"PMD_Bn_Refine", "Info Messages 2", 2},    {"PMD_Bn_Refine", "LWM: State Query 3", 2},
        {"PMD_Bn_SelType", "LWM: State Query 3", 2}, {"PMD_PntNorm", "LWM: State Query 3", 2},
        {"PMD_PntNorm", "Scene Objects 4", 2},
        // Panels without their service behave as Cancel.
        {"PMD_Bn_Param", "LWPanelServices", 0},     {"PMD_IK_Param", "LWPanelServices", 0},
        {"PMD_Bn_SelType", "LWPanelServices", 0},   {"PMD_PntNorm", "LWPanelServices", 0},
        {"PMD_Bn_Info", "LWPanelServices", 0},
    };
    for (const ServiceCase &c : cases) {
        SCOPED_TRACE(std::string(c.command) + " without " + c.service);
        BoneHost b;
        auto chain = b.Chain(4);
        // The PMDK fields are root 0, tip 1, chain length 2, first parameter 15 and second
        // parameter 0.5. The PMDB fields on the next line are parent -1, tip 1, type 2 and refer
        // 0.
        b.SetTag(chain[0], pmd::kTagPMDK, "0 1 2 15 0.500000");
        b.SetTag(chain[0], pmd::kTagPMDB, "-1 1 2 0");
        b.Select({chain[0], chain[1], chain[2]});
        const auto before = b.Snapshot();
        // The service goes only after the object is built and the snapshot taken, so the setup
        // itself does not depend on it.
        b.host().RemoveService(c.service);
        hostsim::PanelAnswer ok;
        b.Answer(ok);
        EXPECT_EQ(b.Run(c.command), c.expected);
        EXPECT_EQ(b.Snapshot(), before);
        // No panel may be recorded in any row: the command either ends before it gets to one or
        // has no panel service to open it with.
        EXPECT_TRUE(b.host().Panels().empty());
    }
}

// The results expected when the first or the second edit of a command fails to begin. They can
// differ within a command: PMD_Bn_Init returns 0 for the first and 2 for the second.
struct EditCase {
    const char *command;
    int failCollection;  // result when the first edit cannot begin
    int failOwn;         // result when the second one cannot begin (-1: there is none)
};

// Six commands are tried with both failures and four with the first only, which makes 16 runs on
// each host. Each run must leave the polygon tags as they were and store no normals.
TEST_P(BothHosts, EditsThatCannotBeginChangeNothing) {
    const EditCase cases[] = {
        {"PMD_Bn_Init", 0, 2},   {"PMD_Bn_Parent", 2, 2}, {"PMD_IK_Chain", 2, 2},
        {"PMD_Bn_Param", 2, 2},  {"PMD_IK_Param", 2, -1}, {"PMD_Bn_Info", 2, 2},
        {"PMD_Bn_Refine", 2, -1}, {"PMD_Bn_SelIK", 2, 2}, {"PMD_Bn_SelType", 2, -1},
        {"PMD_PntNorm", 2, -1},
    };
    for (const EditCase &c : cases) {
        for (int nth : {1, 2}) {
            const int expected = nth == 1 ? c.failCollection : c.failOwn;
            // A negative result marks a command without a second edit. Running it with nth 2 would
            // have nothing to fail, and it would go on to change the object.
            if (expected < 0) continue;
            SCOPED_TRACE(std::string(c.command) + " edit " + std::to_string(nth));
            BoneHost b(GetParam());
            auto chain = b.Chain(4);
            b.Triangle();
            b.SetTag(chain[0], pmd::kTagPMDK, "0 1 2 15 0.500000");
            b.SetTag(chain[0], pmd::kTagPMDB, "-1 1 2 0");
            b.SetTag(chain[1], pmd::kTagPMDB, "0 2 5 0");
            b.Select({chain[0], chain[1], chain[2]});
            // With the points selected, PMD_PntNorm has something to work on too; the polygon
            // selection above serves the bone commands.
            for (auto *p : b.object().LayerAt(0).points) p->selected = true;
            const auto before = b.Snapshot();
            hostsim::PanelAnswer ok;
            // The answer asks for type 3 while the tagged bones have types 2 and 5, so a value
            // written in spite of the failed edit would show up in the snapshot.
            ok.values["Bone Type"] = hostsim::ControlValue::OfInt(3);
            b.Answer(ok);
            // The count starts from here, so nth refers to the edits the command itself begins.
            b.host().FailEditBegin(nth);
            EXPECT_EQ(b.Run(c.command), expected);
            EXPECT_EQ(b.Snapshot(), before);
            // The snapshot covers polygon tags only, so the normals need their own check. It
            // passes with no vertex maps, with no map named PMDNormal, or with that map present
            // but empty: creating the map is allowed, filling it is not.
            EXPECT_TRUE(b.object().vmaps.empty() ||
                        b.object().FindVMap(LWVMAP_NORM, "PMDNormal") == nullptr ||
                        b.object().FindVMap(LWVMAP_NORM, "PMDNormal")->values.empty());
        }
    }
}

// Each list holds the selection arguments in the order the edits begin, so it fixes the number of
// edits as well. PMD_Bn_Parent, for example, must begin with OPSEL_GLOBAL and then OPSEL_DIRECT,
// and begin no third one.
TEST_P(BothHosts, EditsBeginWithTheSelectionArgumentOfTheirWork) {
    // The read-only collection takes every polygon; the command's own edit
    // works on the selection, on all skelegons or (selection only) modifies it.
    struct Case {
        const char *command;
        std::vector<int> selections;
    };
    const int modify = OPSEL_DIRECT | OPSEL_MODIFY;
    const Case cases[] = {
        {"PMD_Bn_Init", {OPSEL_GLOBAL, OPSEL_GLOBAL}},   {"PMD_Bn_Parent", {OPSEL_GLOBAL, OPSEL_DIRECT}},
        {"PMD_IK_Chain", {OPSEL_GLOBAL, OPSEL_DIRECT}},  {"PMD_Bn_Param", {OPSEL_GLOBAL, OPSEL_DIRECT}},
        {"PMD_IK_Param", {OPSEL_DIRECT}},                {"PMD_Bn_Info", {OPSEL_GLOBAL, OPSEL_DIRECT}},
        {"PMD_Bn_Refine", {OPSEL_GLOBAL}},               {"PMD_Bn_SelType", {modify}},
        {"PMD_Bn_SelIK", {OPSEL_GLOBAL, modify}},        {"PMD_PntNorm", {OPSEL_USER}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.command);
        BoneHost b(GetParam());
        auto chain = b.Chain(4);
        b.Triangle();
        b.SetTag(chain[0], pmd::kTagPMDK, "0 1 2 15 0.500000");
        b.SetTag(chain[0], pmd::kTagPMDB, "-1 1 2 0");
        b.Select({chain[0], chain[1], chain[2]});
        hostsim::PanelAnswer ok;
        ok.values["Bone Type"] = hostsim::ControlValue::OfInt(3);
        b.Answer(ok);
        // Only edits begun by the command may be compared, so whatever the setup recorded is
        // dropped first.
        b.host().EditSelections().clear();
        EXPECT_EQ(b.Run(c.command), 0);
        EXPECT_EQ(b.host().EditSelections(), c.selections);
    }
}

// The skelegons are the second and fourth of five polygons, yet must get 0000 and 0001: the index
// counts bones, not places in the polygon list. Triangles must get neither an index nor a bone
// tag.
TEST_P(BothHosts, BonesAreNumberedInScanOrderSkippingOtherPolygons) {
    BoneHost b(GetParam());
    hostsim::Polygon *t0 = b.Triangle();
    hostsim::Polygon *s0 = b.Skel("a");
    b.Triangle();
    hostsim::Polygon *s1 = b.Skel("b");
    b.Triangle();
    ASSERT_EQ(b.Run("PMD_Bn_Init"), 0);
    EXPECT_EQ(b.Tag(s0, pmd::kTagPMDX), "0000");
    EXPECT_EQ(b.Tag(s1, pmd::kTagPMDX), "0001");
    EXPECT_EQ(b.Tag(t0, pmd::kTagPMDX), kNone);
    EXPECT_EQ(b.Tag(t0, pmd::kTagPMDB), kNone);
}

INSTANTIATE_TEST_SUITE_P(Generations, BothHosts, ::testing::Values(8, 9), VersionName);

// The shared panel callbacks, seen through the module's panels. Return
// (the host's code) closes the module's panels as OK without reaching the
// hook, as they do not ask for every key, and Escape cancels them; 13 and
// 100 reach the hook and close the panel too. The key hook says which keys
// it handled (this panel has no control for Tab).
TEST(PanelCallbacks, OpenPlacesThePanelAndReturnOrKey100Close) {
    // The keys are sent in order. The handled list has one entry for each key that reached the
    // hook, 1 when the hook used it and 0 when not.
    struct Case {
        std::vector<int> keys;
        bool closes;   // as OK
        bool byHook;   // the key hook closed it
        std::vector<int> handled;
    };
    // In the fourth row 13 carries a higher bit, and the hook must still take it as 13. In the
    // sixth, Escape cancels the panel first, so the 13 after it never reaches the hook and the
    // handled list stays empty.
    const Case cases[] = {{{LWDK_RETURN}, true, false, {}},     {{13}, true, true, {1}},
                          {{100}, true, true, {1}},             {{0x10000 | 13}, true, true, {1}},
                          {{9}, false, false, {0}},             {{27, 13}, false, false, {}},
                          {{'a', LWDK_F1}, false, false, {0, 0}}, {{}, false, false, {}}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.keys.empty() ? -1 : c.keys[0]);
        BoneHost b;
        hostsim::Polygon *s = b.Skel("a");
        b.SetTag(s, pmd::kTagPMDB, "-1 0 0 0");
        hostsim::PanelAnswer answer;
        // Unless a key closes it, the panel ends as Cancel. A result of 1 below can therefore come
        // only from the keys.
        answer.ok = false;
        answer.keys = c.keys;
        b.Answer(answer);
        EXPECT_EQ(b.Run("PMD_Bn_SelType"), 0);
        const hostsim::PanelRecord *panel = b.LastPanel();
        ASSERT_NE(panel, nullptr);
        // The panel is centred as 320 by 250 within 1024 by 768, which puts it at x 352 and y 259.
        EXPECT_EQ(panel->x, (1024 - 320) >> 1);
        EXPECT_EQ(panel->y, (768 - 250) >> 1);
        EXPECT_TRUE(panel->xSet && panel->ySet);
        EXPECT_EQ(panel->closedByKey, c.byHook);
        EXPECT_EQ(panel->keyResults, c.handled);
        EXPECT_TRUE(panel->destroyed);
        // Closing by key is OK: the popup's first type (0) is then selected.
        EXPECT_EQ(s->selected, c.closes);
        EXPECT_EQ(panel->result, c.closes ? 1 : 0);
    }
}

// The same Tab key goes to two panels. PMD_Bn_Param must report it as handled and activate its
// first control alone; PMD_Bn_Info must report 0 and activate nothing.
TEST(PanelCallbacks, TabActivatesTheFirstControlOnlyWhereThePanelHasOne) {
    BoneHost b;
    hostsim::Polygon *s = b.Skel("a");
    b.Select({s});
    hostsim::PanelAnswer tab;
    tab.ok = false;
    tab.keys = {9};
    b.Answer(tab);
    b.Run("PMD_Bn_Param");
    ASSERT_EQ(b.host().Panels().size(), 1u);
    EXPECT_EQ(b.host().Panels()[0].keyResults, std::vector<int>{1});
    EXPECT_TRUE(b.host().Panels()[0].controls.at(0).activated);
    EXPECT_FALSE(b.host().Panels()[0].controls.at(1).activated);

    b.Answer(tab);
    b.Run("PMD_Bn_Info");
    // Panel records accumulate over the runs on one host, so the second command's panel is at
    // index 1.
    ASSERT_EQ(b.host().Panels().size(), 2u);
    EXPECT_EQ(b.host().Panels()[1].keyResults, std::vector<int>{0});
    for (const auto &control : b.host().Panels()[1].controls) EXPECT_FALSE(control.activated);
}

}  // namespace
}  // namespace bonetest
