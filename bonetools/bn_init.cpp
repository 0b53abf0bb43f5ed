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
    Table<uint8_t> led;  // some skelegon's tip is this one's head
    if (!bones.Allocate(n) || !ends.Allocate(n) || !successor.Allocate(n) || !led.Allocate(n)) {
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
            bones[found].parent = static_cast<int16_t>(i);
            led[found] = 1;
        } else {
            bones[i].tip = 0;
            bones[i].type = 7;
        }
    }
    // Roots hang from bone 0; bone 0 itself must not become its own parent.
    if (!led[0]) bones[0].parent = -1;

    for (int i = 0; i < n; ++i) {
        const LWPolID polygon = skelegons[i];
        WriteBoneIndexTag(op, static_cast<uint32_t>(i), polygon);
        WriteBoneTag(op, &bones[i], polygon);
        RemoveIkTags(op, polygon);
        op->polTag(op->state, polygon, kTagCOLR, bones[i].tip == 0 ? kColourBlack : nullptr);
    }
    edit.Commit(0);
    return AFUNC_OK;
}

}  // namespace
}  // namespace pmd

extern "C" int PMD_Bn_Init(int, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(
        [&] { return pmd::BoneInit(global, static_cast<LWModCommand *>(local)); });
}
