// PMD_Bn_Parent: the first selected skelegon becomes the parent of the
// others; a single selected one becomes a root.
#include "bonetools/command_start.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

int BoneParent(GlobalFunc *global, LWModCommand *command) {
    BoneCommandStart start;
    int result = AFUNC_OK;
    if (!StartBoneCommand(global, &start, &result)) return result;

    int n = 0;
    Table<LWPolID> skelegons;
    if (!CollectCommandSkelegons(command, start, &skelegons, &n, &result)) return result;
    if (n == 0) return AFUNC_OK;

    EditSession edit(command->editBegin(0, 0, OPSEL_DIRECT));
    if (!edit) return AFUNC_BADGLOBAL;
    const MeshEditOp *op = edit.get();

    Table<LWPolID> selected;
    int c = 0;
    if (!CollectSelectedSkelegons(op, start.majorVersion, &selected, &c)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }
    if (c == 0) return AFUNC_OK;

    PmdBone bone{};
    if (c == 1) {
        ReadBoneTag(op, &bone, selected[0]);
        bone.parent = -1;
        WriteBoneTag(op, &bone, selected[0]);
    } else {
        const int parent = BoneIndexOf(skelegons.data(), n, selected[0]);
        if (parent < 0) return AFUNC_OK;  // not in this layer's list: leave all alone
        for (int k = 1; k < c; ++k) {
            ReadBoneTag(op, &bone, selected[k]);
            bone.parent = static_cast<int16_t>(parent);
            WriteBoneTag(op, &bone, selected[k]);
        }
    }
    edit.Commit(EDSELM_CLEARCURRENT);
    return AFUNC_OK;
}

}  // namespace
}  // namespace pmd

extern "C" int PMD_Bn_Parent(int, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(
        [&] { return pmd::BoneParent(global, static_cast<LWModCommand *>(local)); });
}
