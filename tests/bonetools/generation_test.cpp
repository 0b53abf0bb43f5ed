// Host 8 against host 9: every command whose way through the host depends on
// its generation, run on both, with the scans and queries it used read from
// the host's call log.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/bonetools/bone_fixture.h"
#include "tests/support/test_support.h"

namespace bonetest {
namespace {

using hostsim::ControlValue;
using hostsim::PanelAnswer;
using Calls = std::set<std::string>;

// The calls that tell the generations' paths apart.
const std::set<std::string> kPathCalls = {
    "edit.polyScan",   "edit.pointScan",    "edit.polyInfo",     "edit.pointInfo",
    "edit.fastPolyScan", "edit.fastPointScan", "edit.polyType",  "edit.polyFlags",
    "edit.polyPoints", "mesh.pntBaseNormal", "command.execute",
};

// Reduces the log to the calls listed in kPathCalls, joining name and detail with a space, as in
// "edit.fastPolyScan 0"; a call without detail keeps its bare name. Being a set, the result drops
// repeats and order, so it tells which calls were used but not how often.
Calls PathCalls(const hostsim::Host &host) {
    Calls seen;
    for (const hostsim::Host::Call &call : host.CallLog())
        if (kPathCalls.count(call.what))
            seen.insert(call.detail.empty() ? call.what : call.what + " " + call.detail);
    return seen;
}

// A null label gives an answer that sets no control, which suits PMD_Bn_Info, whose panel only
// shows values.
PanelAnswer Answer(const char *label, int value) {
    PanelAnswer a;
    if (label) a.values[label] = ControlValue::OfInt(value);
    return a;
}

// Two triangles facing +z, the second point selected.
void FlatMesh(BoneHost &b) {
    // The four points form a unit square and the two triangles share the edge from p[1] to p[2].
    hostsim::Point *p[4] = {b.Pt(0, 0, 0), b.Pt(1, 0, 0), b.Pt(0, 1, 0), b.Pt(1, 1, 0)};
    b.object().AddPolygon(0, LWPOLTYPE_FACE, {p[0], p[1], p[2]});
    b.object().AddPolygon(0, LWPOLTYPE_FACE, {p[1], p[3], p[2]});
    p[1]->selected = true;
    // The selected point already has a normal, and it points along x while the faces point along
    // z. Set thus has a differing value to replace and Clear has one to remove.
    b.object().GetVMap(LWVMAP_NORM, "PMDNormal", 3)->values[p[1]] = {1, 0, 0};
}

// A chain of n skelegons tagged as plain bones, the first `selected` of
// them selected.
std::vector<hostsim::Polygon *> Bones(BoneHost &b, int n, int selected) {
    std::vector<hostsim::Polygon *> chain = b.Chain(n);
    for (int i = 0; i < n; ++i) {
        b.SetTag(chain[i], pmd::kTagPMDB, "-1 0 0 0");
        // With n 3 and selected 2, bones 0 and 1 are selected and bone 2 is not.
        chain[i]->selected = i < selected;
    }
    b.Triangle();
    return chain;
}

// One command with its setup and the exact calls expected on each generation. The setups capture
// nothing, which is what lets the lambdas in the table convert to plain function pointers.
struct Case {
    const char *command;
    // Builds the object and queues the user's answers; returns the file the
    // command must write ("" for none).
    std::string (*setup)(BoneHost &b, const testsupport::TempDir &dir);
    Calls older;  // host 8
    Calls fast;   // host 9
};

// Shared by the commands that first collect all bones and then scan for their own edit. On host 8
// both scans log the same bare name and merge into one entry; on host 9 the detail keeps them
// apart, 0 for the collection and 1 for the second scan.
const Calls kCollectOlder = {"edit.polyScan"};
const Calls kCollectFast = {"edit.fastPolyScan 0", "edit.fastPolyScan 1", "edit.polyType"};

// In each row the calls for host 8 come first and those for host 9 second. PMD_PntNorm has two
// rows because its panel offers two actions.
const Case kCases[] = {
    {"PMD_Bn_Init",
     [](BoneHost &b, const testsupport::TempDir &) {
         Bones(b, 2, 0);
         return std::string();
     },
     {"edit.polyScan", "edit.polyInfo"},
     {"edit.fastPolyScan 0", "edit.polyType", "edit.polyPoints"}},
    {"PMD_Bn_Parent",
     [](BoneHost &b, const testsupport::TempDir &) {
         Bones(b, 3, 2);
         return std::string();
     },
     kCollectOlder, kCollectFast},
    {"PMD_IK_Chain",
     [](BoneHost &b, const testsupport::TempDir &) {
         Bones(b, 4, 3);
         return std::string();
     },
     kCollectOlder, kCollectFast},
    {"PMD_Bn_Param",
     [](BoneHost &b, const testsupport::TempDir &) {
         Bones(b, 2, 1);
         b.Answer(Answer("Bone Type", 3));
         return std::string();
     },
     kCollectOlder, kCollectFast},
    {"PMD_IK_Param",
     [](BoneHost &b, const testsupport::TempDir &) {
         // Bone 0 is the selected one, so it gets the IK tag. Its first parameter is 4 and the
         // queued answer asks for 8, so the command has a change to write.
         b.SetTag(Bones(b, 2, 1)[0], pmd::kTagPMDK, "0 1 1 4 0.500000");
         b.Answer(Answer("IK Param1", 8));
         return std::string();
     },
     {"edit.polyScan"},
     {"edit.fastPolyScan 1", "edit.polyType"}},
    {"PMD_Bn_Info",
     [](BoneHost &b, const testsupport::TempDir &) {
         Bones(b, 2, 1);
         b.Answer(Answer(nullptr, 0));
         return std::string();
     },
     kCollectOlder, kCollectFast},
    {"PMD_Bn_Refine",
     [](BoneHost &b, const testsupport::TempDir &) {
         Bones(b, 2, 0);
         return std::string();
     },
     {"edit.polyScan", "edit.polyInfo"},
     {"edit.fastPolyScan 0", "edit.polyType", "edit.polyPoints"}},
    // From point mode: the generations differ in how Modeler is switched too.
    {"PMD_Bn_SelType",
     [](BoneHost &b, const testsupport::TempDir &) {
         Bones(b, 3, 1);
         b.host().scene().selectionMode = hostsim::kSelectionPoints;
         b.Answer(Answer("Bone Type", 0));
         return std::string();
     },
     {"edit.polyScan", "command.execute SEL_POLYGON"},
     {"edit.fastPolyScan 0", "edit.polyFlags", "edit.polyType", "command.execute POLY_MODE"}},
    {"PMD_Bn_SelIK",
     [](BoneHost &b, const testsupport::TempDir &) {
         // Replaces the plain tag of the selected bone with one of type 5 and refer 2; the other
         // two bones keep type 0.
         b.SetTag(Bones(b, 3, 1)[0], pmd::kTagPMDB, "-1 1 5 2");
         return std::string();
     },
     kCollectOlder, kCollectFast},
    {"PMD_PntNorm",  // Set
     [](BoneHost &b, const testsupport::TempDir &) {
         FlatMesh(b);
         b.Answer(Answer("Point Normal", 0));
         return std::string();
     },
     {"edit.pointScan"},
     {"edit.fastPointScan 1", "mesh.pntBaseNormal"}},
    {"PMD_PntNorm",  // Clear
     [](BoneHost &b, const testsupport::TempDir &) {
         FlatMesh(b);
         b.Answer(Answer("Point Normal", 1));
         return std::string();
     },
     {"edit.pointScan"},
     {"edit.fastPointScan 1"}},
    // Before 9 the exporter's normals come from the faces, through scans
    // both generations have.
    {"PMD_Exporter",
     [](BoneHost &b, const testsupport::TempDir &dir) {
         b.object().LayerAt(3);
         b.object().AddPolygon(1, LWPOLTYPE_FACE,
                               {b.Pt(0, 0, 0, 1), b.Pt(1, 0, 0, 1), b.Pt(0, 1, 0, 1)});
         // The path goes to the requester and back to the test, which then checks that a file was
         // written there.
         const std::string out = dir.File("out.pmd");
         b.host().QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
         return out;
     },
     {},
     {"mesh.pntBaseNormal"}},
};

TEST(HostGenerations, CommandsTakeThePathsOfTheirHost) {
    for (const Case &c : kCases) {
        for (int major : {8, 9}) {
            SCOPED_TRACE(std::string(c.command) + " on host " + std::to_string(major));
            BoneHost b(major);
            testsupport::TempDir dir;
            const std::string file = c.setup(b, dir);
            // Logging starts after the setup, so only calls made during the command's run are
            // compared.
            b.host().KeepCallLog(true);
            EXPECT_EQ(b.Run(c.command), 0);
            // The sets must be equal, so an additional call from the other generation's path fails
            // the test just as a missing one does.
            EXPECT_EQ(PathCalls(b.host()), major >= 9 ? c.fast : c.older);
            // An answer still queued would mean the command never opened the panel its setup
            // prepared for.
            EXPECT_EQ(b.host().PendingPanelAnswers(), 0u);
            if (!file.empty()) {
                EXPECT_TRUE(testsupport::FileExists(file));
            }
        }
    }
}

}  // namespace
}  // namespace bonetest
