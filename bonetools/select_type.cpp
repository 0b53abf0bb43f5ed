// PMD_Bn_SelType: adds every skelegon of the chosen PMD bone type in the
// foreground layers to the polygon selection.
#include "bonetools/panel_setup.h"
#include "bonetools/select_common.h"
#include "bonetools/skelegons.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "module/services.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

// Passed to the scan callbacks as their untyped data pointer. It lives on the stack of
// SelectByType, which is enough because it is used only while the scan runs.
struct TypeScan {
    const MeshEditOp *edit;
    int wanted;
};

// The last step of both callbacks. A skelegon whose bone tag cannot be read is left as it is, and
// nothing is ever deselected here.
void SelectBoneIfType(const MeshEditOp *edit, LWPolID polygon, int wanted) {
    PmdBone bone{};
    if (ReadBoneTag(edit, &bone, polygon) != 0) return;
    if (bone.type == wanted) edit->polSelect(edit->state, polygon, 1);
}

// For the ordinary scan, where the host supplies flags and type with each polygon. The cheap tests
// come first, so the tag is read only for unselected skelegons.
EDError SelectTypeInfo(void *data, const EDPolygonInfo *polygon) {
    auto *scan = static_cast<TypeScan *>(data);
    if (polygon->flags & EDDF_SELECT) return EDERR_NONE;
    if (polygon->type != LWPOLTYPE_BONE) return EDERR_NONE;
    SelectBoneIfType(scan->edit, polygon->pol, scan->wanted);
    return EDERR_NONE;
}

// Makes the same tests as SelectTypeInfo, but the fast scan hands over just an id, so flags and
// type are asked from the edit. A change to one callback's conditions belongs in the other too.
EDError SelectTypeFast(void *data, LWPolID polygon) {
    auto *scan = static_cast<TypeScan *>(data);
    const MeshEditOp *op = scan->edit;
    if (op->polyFlags(op->state, polygon) & EDDF_SELECT) return EDERR_NONE;
    if (op->polyType(op->state, polygon) != LWPOLTYPE_BONE) return EDERR_NONE;
    SelectBoneIfType(op, polygon, scan->wanted);
    return EDERR_NONE;
}

// Returns 0 and leaves `*type` alone when the panel cannot be built or is cancelled. The popup's
// value is used directly as the type number, so the order of kBoneTypeLabels must agree with the
// types stored in the tags.
int AskBoneType(GlobalFunc *global, int *type) {
    PanelContext context{nullptr, 0, 0};
    PanelSession panel(global, &context, "sel Bone by Type");
    if (!panel) return 0;
    LWPanControlDesc desc{};
    desc.choice.type = LWT_CHOICE;
    desc.choice.items = const_cast<const char **>(kBoneTypeLabels);
    desc.choice.vertical = 110;  // popups take their width here
    LWControl *popup = panel.Add("PopupControl", &desc, "Bone Type");
    if (!panel.complete()) return 0;
    const int result = panel.Open(180, 80);
    if (result) *type = GetControlInt(popup);
    return result;
}

int SelectByType(GlobalFunc *global, LWModCommand *command) {
    LWStateQueryFuncs *query = GetStateQueryFuncs(global);
    if (!query) return AFUNC_BADGLOBAL;
    if (!ForegroundLayerExists(global, query, GetMessageFuncs(global))) return AFUNC_OK;
    const int major = HostMajorVersion(global);

    int wanted = 0;
    // Asked before the mode switch and the edit, so a cancelled panel leaves the selection mode
    // and the mesh untouched.
    if (!AskBoneType(global, &wanted)) return AFUNC_OK;
    if (query->mode(LWM_MODE_SELECTION) != kSelectPolygons)
        SwitchSelectionMode(global, command, kSelectPolygons);

    // OPSEL_MODIFY is given because the callbacks change the selection through polySelect during
    // this edit.
    EditSession edit(command->editBegin(0, 0, OPSEL_DIRECT | OPSEL_MODIFY));
    if (!edit) return AFUNC_BADGLOBAL;
    const MeshEditOp *op = edit.get();
    TypeScan scan{op, wanted};
    // The final 0 makes the fast scan visit unselected polygons too, the only ones the callback
    // can add.
    if (UseFastScan(op, major))
        op->fastPolyScan(op->state, SelectTypeFast, &scan, OPLYR_FG, 0);
    else
        op->polyScan(op->state, SelectTypeInfo, &scan, OPLYR_FG);
    edit.Commit(0);  // no flags: the earlier selection stays
    return AFUNC_OK;
}

}  // namespace
}  // namespace pmd

extern "C" int PMD_Bn_SelType(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, 
        [&] { return pmd::SelectByType(global, static_cast<LWModCommand *>(local)); });
}
