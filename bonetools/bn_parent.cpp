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

    // Every bone's parent as its tag holds it: the ancestors of every bone
    // below a changed one change with it.
    PmdBone bone{};
    Table<int32_t> parent;
    Table<int32_t> fallback;
    Table<uint8_t> link;
    Table<int32_t> index;  // bone index of each selected skelegon
    if (!parent.Allocate(n) || !fallback.Allocate(n) || !link.Allocate(n) || !index.Allocate(c)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }
    for (int j = 0; j < n; ++j) {
        ReadBoneTag(op, &bone, skelegons[j]);
        parent[j] = bone.parent;
        fallback[j] = bone.parent;
    }
    if (c == 1) {
        ReadBoneTag(op, &bone, selected[0]);
        bone.parent = -1;
        WriteBoneTag(op, &bone, selected[0]);
        const int root = BoneIndexOf(skelegons.data(), n, selected[0]);
        if (root >= 0) parent[root] = -1;
        WriteAncestorTags(op, skelegons.data(), parent.data(), n);
        edit.Commit(EDSELM_CLEARCURRENT);
        return AFUNC_OK;
    }
    const int p = BoneIndexOf(skelegons.data(), n, selected[0]);
    if (p < 0) return AFUNC_OK;  // not in this layer's list: leave all alone

    // The links to be made: a selected bone that is an ancestor of the new
    // parent keeps its own.
    for (int k = 1; k < c; ++k) {
        index[k] = BoneIndexOf(skelegons.data(), n, selected[k]);
        if (index[k] < 0) continue;
        parent[index[k]] = p;
        link[index[k]] = kLinkMade;
    }
    RefusedLinks refused;
    if (!RefuseLoops(op, skelegons.data(), parent.data(), fallback.data(), link.data(), n,
                     &refused)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }
    for (int k = 1; k < c; ++k) {
        if (index[k] >= 0 && link[index[k]] == kLinkRefused) continue;
        ReadBoneTag(op, &bone, selected[k]);
        bone.parent = static_cast<int16_t>(p);
        WriteBoneTag(op, &bone, selected[k]);
    }
    WriteAncestorTags(op, skelegons.data(), parent.data(), n);
    edit.Commit(EDSELM_CLEARCURRENT);
    refused.Show(start.messages);
    return AFUNC_OK;
}

}  // namespace
}  // namespace pmd

extern "C" int PMD_Bn_Parent(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, 
        [&] { return pmd::BoneParent(global, static_cast<LWModCommand *>(local)); });
}
