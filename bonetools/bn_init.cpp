// PMD_Bn_Init: fresh bone data for every skelegon of the layer, from the
// geometry alone.
#include "bonetools/command_start.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

int BoneInit(GlobalFunc *global, LWModCommand *command) {
    BoneCommandStart start;
    int result = AFUNC_OK;
    if (!StartBoneCommand(global, &start, &result)) return result;

    int n = 0, status = 0;
    Table<LWPolID> skelegons = CollectSkelegons(command, &n, &status, start.majorVersion);
    if (status == kCollectNoMemory) start.messages->error(kNoMemoryText, nullptr);
    if (status != 0 || n == 0) return AFUNC_OK;

    EditSession edit(command->editBegin(0, 0, OPSEL_GLOBAL));
    if (!edit) return AFUNC_BADGLOBAL;
    const MeshEditOp *op = edit.get();

    Table<PmdBone> bones;
    Table<BoneEnds> ends;
    Table<int> successor;
    Table<int32_t> parent;
    Table<int32_t> fallback;  // a refused link leaves the bone without parent
    Table<uint8_t> link;
    if (!bones.Allocate(n) || !ends.Allocate(n) || !successor.Allocate(n) || !parent.Allocate(n) ||
        !fallback.Allocate(n) || !link.Allocate(n)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;  // the edit is discarded
    }

    // Older hosts answer polyInfo only after a scan in the same edit.
    if (!UseFastScan(op, start.majorVersion))
        op->polyScan(op->state, IgnorePolygon, nullptr, OPLYR_FG);
    // One host query per skelegon; the comparisons below are by identity.
    for (int i = 0; i < n; ++i)
        SkelegonEnds(op, skelegons[i], start.majorVersion, &ends[i].head, &ends[i].tip);
    if (!FindTipSuccessors(ends.data(), n, successor.data())) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;  // the edit is discarded
    }

    for (int i = 0; i < n; ++i) {
        const int found = successor[i];
        if (found >= 0) {
            bones[i].tip = static_cast<uint16_t>(found);
            parent[found] = i;  // a later match overwrites an earlier one
            link[found] = kLinkMade;
        } else {
            bones[i].tip = 0;
            bones[i].type = 7;
        }
    }
    // Roots hang from bone 0; bone 0 itself must not become its own parent.
    for (int j = 0; j < n; ++j) {
        fallback[j] = -1;
        if (link[j] != kLinkKept) continue;
        parent[j] = j == 0 ? -1 : 0;
        if (j != 0) link[j] = kLinkDefault;
    }
    RefusedLinks refused;
    if (!RefuseLoops(op, skelegons.data(), parent.data(), fallback.data(), link.data(), n,
                     &refused)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;  // the edit is discarded
    }

    for (int i = 0; i < n; ++i) {
        const LWPolID polygon = skelegons[i];
        bones[i].parent = static_cast<int16_t>(parent[i]);
        WriteBoneIndexTag(op, static_cast<uint32_t>(i), polygon);
        WriteBoneTag(op, &bones[i], polygon);
        RemoveIkTags(op, polygon);
        op->polTag(op->state, polygon, kTagCOLR, bones[i].tip == 0 ? kColourBlack : nullptr);
    }
    WriteAncestorTags(op, skelegons.data(), parent.data(), n);
    edit.Commit(0);
    refused.Show(start.messages);
    return AFUNC_OK;
}

}  // namespace
}  // namespace pmd

extern "C" int PMD_Bn_Init(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, 
        [&] { return pmd::BoneInit(global, static_cast<LWModCommand *>(local)); });
}
