// PMD_IK_Chain: one IK setup from the selected skelegons in scan order:
// controller, goal, then the chain members.
#include "bonetools/command_start.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

// Controller and goal plus the most members an 8-bit chain length holds.
constexpr int kMaxChainSelection = 2 + 255;

// The order of `selected` decides the roles: the first skelegon becomes the controller, the second
// the goal, the rest the chain members. Tags store each bone as its position in the list of
// foreground skelegons, so that list is gathered first.
int IkChain(GlobalFunc *global, LWModCommand *command) {
    BoneCommandStart start;
    int result = AFUNC_OK;
    if (!StartBoneCommand(global, &start, &result)) return result;

    int n = 0;
    Table<LWPolID> skelegons;
    if (!CollectCommandSkelegons(command, start, &skelegons, &n, &result)) return result;
    if (n <= 2) return AFUNC_OK;

    EditSession edit(command->editBegin(0, 0, OPSEL_DIRECT));
    if (!edit) return AFUNC_BADGLOBAL;
    const MeshEditOp *op = edit.get();

    // A cheap early exit: this counts polygons of every type, so the number of selected skelegons
    // is tested again below.
    if (op->polyCount(op->state, OPLYR_FG, EDCOUNT_SELECT) <= 2) return AFUNC_OK;
    Table<LWPolID> selected;
    int c = 0;
    if (!CollectSelectedSkelegons(op, start.majorVersion, &selected, &c)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }
    // A longer chain cannot be stored: refused rather than cut.
    if (c < 3 || c > kMaxChainSelection) return AFUNC_OK;

    Table<uint16_t> idx;
    if (!idx.Allocate(c)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }
    // All indices are resolved before the first tag is written, so a selected skelegon absent from
    // the full list ends the command with nothing changed.
    for (int k = 0; k < c; ++k) {
        const int index = BoneIndexOf(skelegons.data(), n, selected[k]);
        if (index < 0) return AFUNC_OK;
        idx[k] = static_cast<uint16_t>(index);
    }

    PmdBone bone{};
    ReadBoneTag(op, &bone, selected[0]);
    bone.type = 2;
    bone.refer = 0;
    WriteBoneTag(op, &bone, selected[0]);

    PmdIkChainHead ik{};
    ReadIkTag(op, &ik, selected[0]);
    ik.root = idx[0];
    ik.tip = idx[1];
    // Five selected skelegons give a length of 3. The limit of 257 tested above keeps the result
    // at 255 or less, which the cast needs.
    ik.chainLength = static_cast<uint8_t>(c - 2);
    WriteIkTag(op, &ik, selected[0]);
    if (!WriteChainTag(op, idx.data(), selected[0], 2, c)) {
        // "PMDK" is written already: the whole edit goes, not half of it.
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }

    ReadBoneTag(op, &bone, selected[1]);
    // A goal that is already of type 4 keeps that type; with any other it becomes 6.
    bone.type = bone.type == 4 ? 4 : 6;
    bone.refer = idx[0];
    WriteBoneTag(op, &bone, selected[1]);

    for (int k = 2; k < c; ++k) {
        ReadBoneTag(op, &bone, selected[k]);
        bone.type = 4;
        bone.refer = idx[0];
        WriteBoneTag(op, &bone, selected[k]);
    }
    // Starts at 1 because the controller at 0 has just received its IK record, which must stay. A
    // goal or member that headed a chain of its own loses that record here.
    for (int k = 1; k < c; ++k) RemoveIkTags(op, selected[k]);
    for (int k = 2; k < c; ++k) op->polTag(op->state, selected[k], kTagCOLR, kColourOrange);
    op->polTag(op->state, selected[0], kTagCOLR, kColourBlue);

    edit.Commit(EDSELM_CLEARCURRENT);
    return AFUNC_OK;
}

}  // namespace
}  // namespace pmd

extern "C" int PMD_IK_Chain(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, 
        [&] { return pmd::IkChain(global, static_cast<LWModCommand *>(local)); });
}
