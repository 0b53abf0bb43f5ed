// PMD_Bn_SelIK: grows the skelegon selection by one level of PMD relations.
#include "bonetools/skelegons.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "module/services.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

// Holds any chain an 8-bit length can announce.
constexpr int kChainRoom = 255;

// Follows the relations of the skelegons selected at the start and no further. A selected chain
// member of type 4 brings in only the bone it refers to; a second run, with that controller
// selected, brings in the rest of its chain.
int SelectRelated(GlobalFunc *global, LWModCommand *command) {
    // The services go in unchecked because ForegroundLayerExists takes null ones and then answers
    // true.
    if (!ForegroundLayerExists(global, GetStateQueryFuncs(global), GetMessageFuncs(global)))
        return AFUNC_OK;
    const int major = HostMajorVersion(global);
    int n = 0, status = 0;
    Table<LWPolID> skelegons = CollectSkelegons(command, &n, &status, major);
    if (status == kCollectNoMemory) return AFUNC_OK;
    if (status != 0 || n <= 2) return status;

    EditSession edit(command->editBegin(0, 0, OPSEL_DIRECT | OPSEL_MODIFY));
    if (!edit) return AFUNC_BADGLOBAL;
    const MeshEditOp *op = edit.get();

    // This list is a snapshot: skelegons selected in the loop below are not added to it, which
    // limits the growth to one level.
    Table<LWPolID> selected;
    int c = 0;
    if (!CollectSelectedSkelegons(op, major, &selected, &c) || c == 0) return AFUNC_OK;
    Table<uint16_t> chain;
    if (!chain.Allocate(kChainRoom)) return AFUNC_OK;

    bool changed = false;
    // Indices come from tag texts: one that names no skelegon is skipped.
    auto select = [&](unsigned index) {
        // The index is a position in the list of all foreground skelegons. With n = 10, a stored
        // 12 is passed over.
        if (index >= static_cast<unsigned>(n)) return;
        op->polSelect(op->state, skelegons[index], 1);
        changed = true;
    };
    for (int k = 0; k < c; ++k) {
        PmdBone bone{};
        if (ReadBoneTag(op, &bone, selected[k]) != 0) continue;
        // Bones of these three types hold the related bone's index in `refer`.
        if (bone.type == 4 || bone.type == 5 || bone.type == 6) {
            select(bone.refer);
        } else if (bone.type == 2) {
            // A controller names its bones in two places: the members in the chain tag and the
            // goal in `tip`, so both are selected.
            PmdIkChainHead ik{};
            if (ReadIkTag(op, &ik, selected[k]) != 0) continue;
            const int count = ReadChainTag(op, chain.data(), selected[k], ik.chainLength);
            for (int e = 0; e < count; ++e) select(chain[e]);
            select(ik.tip);
        }
    }
    if (changed) edit.Commit(0);
    return AFUNC_OK;
}

}  // namespace
}  // namespace pmd

extern "C" int PMD_Bn_SelIK(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, 
        [&] { return pmd::SelectRelated(global, static_cast<LWModCommand *>(local)); });
}
