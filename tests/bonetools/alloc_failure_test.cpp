// Running out of memory, at every allocation a command makes: the command is
// linked in here, so the failures can be injected into its allocator.
#include <gtest/gtest.h>

#include <functional>

#include "hostsim/impl.h"
#include "module/alloc.h"
#include "module/servers.h"
#include "tests/bonetools/bone_fixture.h"

namespace bonetest {
namespace {

using Activation = int (*)(int, GlobalFunc *, void *, void *);

struct Command {
    const char *name;
    Activation activate;
};

// Each command is called directly through its activation function. A new one is covered only once
// it is listed here, and in TellsEveryFailure if it must report every failure.
const Command kCommands[] = {
    {"PMD_Bn_Init", PMD_Bn_Init},     {"PMD_Bn_Parent", PMD_Bn_Parent},
    {"PMD_IK_Chain", PMD_IK_Chain},   {"PMD_Bn_Param", PMD_Bn_Param},
    {"PMD_IK_Param", PMD_IK_Param},   {"PMD_Bn_Info", PMD_Bn_Info},
    {"PMD_Bn_Refine", PMD_Bn_Refine}, {"PMD_Bn_SelType", PMD_Bn_SelType},
    {"PMD_Bn_SelIK", PMD_Bn_SelIK},   {"PMD_PntNorm", PMD_PntNorm},
};

// One scene for all commands: five chained points with bone tags, a triangle, a gap where the
// polygon of s[2] is removed, a selection without s[2], and an answer waiting for a panel.
void Populate(BoneHost &b) {
    auto s = b.Chain(5);
    b.Triangle();
    b.SetTag(s[0], pmd::kTagPMDB, "-1 1 2 0");
    b.SetTag(s[0], pmd::kTagPMDK, "0 4 2 7 0.500000");
    b.SetTag(s[0], pmd::kTagPMDI, "0002 0003");
    for (int i = 0; i < 5; ++i) b.SetTag(s[i], pmd::kTagPMDX, "000" + std::to_string(i));
    b.object().RemovePolygon(s[2]);
    b.Select({s[0], s[1], s[3], s[4]});
    for (hostsim::Point *p : b.object().LayerAt(0).points) p->selected = true;
    hostsim::PanelAnswer ok;
    ok.values["Bone Type"] = hostsim::ControlValue::OfInt(5);
    b.Answer(ok);
}

class AllocFailure : public ::testing::TestWithParam<int> {};

// Commands that number or link bones, or show them: a failure is told, never
// shown as data.
bool TellsEveryFailure(const std::string &name) {
    return name == "PMD_Bn_Init" || name == "PMD_Bn_Refine" || name == "PMD_Bn_Parent" ||
           name == "PMD_IK_Chain" || name == "PMD_Bn_Info";
}

TEST_P(AllocFailure, EveryAllocationMayFail) {
    // Only the n-th allocation failing, then every one from the n-th on.
    for (const bool fromThenOn : {false, true}) {
        for (const Command &command : kCommands) {
            const std::string name = command.name;
            bool toldOnce = false;
            // No number of allocations is assumed: a command that makes three fails at the first,
            // second and third in turn, and the fourth run, which completes, ends the loop.
            for (long nth = 1;; ++nth) {
                SCOPED_TRACE(name + (fromThenOn ? ", from allocation " : ", allocation ") +
                             std::to_string(nth));
                // A fresh host each time, so that nothing carries over from the failed run before.
                BoneHost b(GetParam());
                Populate(b);
                const std::string before = b.WholeObject();
                LWModCommand local = hostsim::MakeModCommand(b.host().impl());
                const long outstanding = pmd::OutstandingAllocations();
                // Armed only once the scene, the copy of the object and the command data exist,
                // and disarmed right after the call, so that the command's own allocations are the
                // ones that fail. The count is read before disarming.
                pmd::SetAllocFailure(nth, fromThenOn);
                const int result = command.activate(LWMODCOMMAND_VERSION, hostsim::Host::Global(), &local, nullptr);
                const long made = pmd::AllocationsSinceReset();
                pmd::SetAllocFailure(0, false);
                b.host().impl().CheckContract(command.name);
                EXPECT_TRUE(b.host().ContractViolations().empty());
                // This and the checks around it also hold for the last run, in which nothing
                // failed.
                EXPECT_EQ(pmd::OutstandingAllocations(), outstanding);
                EXPECT_EQ(result, 0);
                if (made < nth) break;  // this run never reached the failing allocation
                bool told = false;
                for (const hostsim::Message &m : b.host().Messages()) {
                    if (m.text != "can't alloc memory") continue;
                    EXPECT_EQ(m.kind, hostsim::MessageKind::Error);
                    told = true;
                    // Only the layer list names what ran out.
                    if (nth > 1) {
                        EXPECT_FALSE(m.hasSecond);
                    }
                }
                // Whole or nothing: an allocation failed, so nothing changed.
                EXPECT_EQ(b.WholeObject(), before);
                // The other commands may fail silently, but must still leave the object unchanged.
                if (TellsEveryFailure(name)) {
                    EXPECT_TRUE(told);
                    EXPECT_EQ(b.host().Panels().size(), 0u);  // no panel with half the data
                }
                // Guards against an empty pass: a command that allocated nothing would leave the
                // loop at once, with no failure tested.
                toldOnce = toldOnce || (nth > 1 && told);
                // Bounds the loop: a command that reaches a 64th allocation fails the test.
                ASSERT_LT(nth, 64);
            }
            if (TellsEveryFailure(name)) {
                EXPECT_TRUE(toldOnce) << name;
            }
        }
    }
}

// The first allocation of PMD_Bn_Init is the layer list, the one case where the message has a
// second text. Exactly one message may appear.
TEST(AllocFailure, TheLayerListNamesItself) {
    BoneHost b;
    Populate(b);
    const auto before = b.Snapshot();
    LWModCommand local = hostsim::MakeModCommand(b.host().impl());
    pmd::SetAllocFailure(1, false);
    EXPECT_EQ(PMD_Bn_Init(LWMODCOMMAND_VERSION, hostsim::Host::Global(), &local, nullptr), 0);
    pmd::SetAllocFailure(0, false);
    ASSERT_EQ(b.host().Messages().size(), 1u);
    EXPECT_EQ(b.host().Messages()[0].text, "can't alloc memory");
    EXPECT_TRUE(b.host().Messages()[0].hasSecond);
    EXPECT_EQ(b.host().Messages()[0].second, "layer");
    EXPECT_EQ(b.Snapshot(), before);
}

// The value goes to the BoneHost constructor, so the whole command table runs once for 8 and once
// for 9. The plain TEST above takes the default.
INSTANTIATE_TEST_SUITE_P(Generations, AllocFailure, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
