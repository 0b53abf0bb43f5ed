/*
 * Two commands share one path for editing the tags of selected skelegons. BoneParamCommand loads a
 * ParamRequest from the first selected skelegon, AskBoneParams shows it in a panel and writes the
 * answers back into it, and ApplyIkParams or ApplyBoneType then puts them on every selected
 * skelegon that qualifies. The mode picks the controls, the fields used and the apply step. No tag
 * is written until the panel has been accepted, and Commit comes last.
 */
#include "bonetools/bone_param.h"

#include "bonetools/command_start.h"
#include "bonetools/panel_setup.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

// Bounds both the colour table and the type the popup can start at, so types 0 to 7 are known
// here.
constexpr int kTypeCount = 8;

// PMD_Bn_Param's colours by bone type; null removes the colour.
const char *const kParamColours[kTypeCount] = {
    nullptr, nullptr, nullptr, kColourBlack, nullptr, kColourWhite, nullptr, kColourBlack,
};

// A missing tip outranks the type: type 5 with tip 0 takes entry 7, black, while type 5 with tip
// 12 takes white.
const char *ParamColour(unsigned tip, unsigned type) {
    if (tip == 0) return kParamColours[7];
    return type < kTypeCount ? kParamColours[type] : nullptr;  // no role: no colour
}

// Decides both whether the second popup is usable and whether its choice is stored, so the two
// can't disagree.
bool UsesRefer(int type) { return type == 4 || type == 5 || type == 6; }

// "参照先"
const char kReferLabel[] = "\x8E\x51\x8F\xC6\x90\xE6";

// Each "PMDK" is parsed again and rewritten, so a skelegon keeps its own root and tip and takes
// only the two parameters. Those without the tag are passed over, which lets a selection mix
// controllers with other bones.
void ApplyIkParams(const MeshEditOp *op, const LWPolID *selected, int c,
                   const PmdIkChainHead &ik) {
    for (int k = 0; k < c; ++k) {
        const char *text = op->polyTag(op->state, selected[k], kTagPMDK);
        if (!text) continue;
        PmdIkChainHead head{};
        // Root, tip and the chain length as read, not cut to 8 bits.
        const uint32_t length = ParseIkTag(text, &head);
        head.param1 = ik.param1;
        head.param2 = ik.param2;
        char out[kIkTagTextSize];
        // The length travels beside head because the 8-bit field would turn a chain of 300 into
        // 44.
        FormatIkTag(out, &head, length);
        op->polTag(op->state, selected[k], kTagPMDK, out);
    }
}

// Type and refer become the same on all selected skelegons, but the colour follows each one's own
// tip, so one chosen type can give two colours.
void ApplyBoneType(const MeshEditOp *op, const LWPolID *selected, int c, const PmdBone &bone) {
    for (int k = 0; k < c; ++k) {
        // Parent and tip stay; without "PMDB" they are -1 and 0.
        PmdBone links{};
        ReadBoneTag(op, &links, selected[k]);
        links.type = bone.type;
        links.refer = bone.refer;
        WriteBoneTag(op, &links, selected[k]);
        // IK tags go whatever the new type is; type 2 never gets here, as AskBoneParams answers 0
        // for it.
        RemoveIkTags(op, selected[k]);
        op->polTag(op->state, selected[k], kTagCOLR, ParamColour(links.tip, bone.type));
    }
}

}  // namespace

void BoneTypeChanged(LWControlID control, void *userData) {
    auto *context = static_cast<PanelContext *>(userData);
    if (!control || !context || !context->controls || !context->controls[1]) return;
    LWControl *refer = context->controls[1];
    const int type = GetControlInt(static_cast<LWControl *>(control));
    refer->draw(refer, UsesRefer(type) ? DR_RENDER : DR_GHOST);
}

int AskBoneParams(GlobalFunc *global, ParamRequest *request, int mode) {
    LWControl *controls[2] = {nullptr, nullptr};
    PanelContext context{controls, 0, 0};
    int result = 0;
    {
        // The inner block ends the session before controls and context go out of scope, since the
        // panel holds a pointer to them.
        PanelSession panel(global, &context,
                           mode == kModeIkParam ? "set IK Param" : "set Bone Type");
        if (panel) {
            LWPanControlDesc desc{};
            if (mode == kModeIkParam) {
                desc.type = LWT_INTEGER;
                controls[0] = panel.Add("NumControl", &desc, "IK Param1");
                desc.type = LWT_FLOAT;
                controls[1] = panel.Add("FloatControl", &desc, "IK Param2");
                if (panel.complete()) {
                    SetControlInt(controls[0], CTL_VALUE, request->ik.param1);
                    SetControlFloat(controls[1], static_cast<double>(request->ik.param2));
                    SetControlInt(controls[0], CTL_X, 30);
                    SetControlInt(controls[1], CTL_X, 30);
                    SetControlInt(controls[1], CTL_Y, 24);
                }
            } else {
                desc.choice.type = LWT_CHOICE;
                desc.choice.items = const_cast<const char **>(kBoneTypeLabels);
                desc.choice.vertical = 110;  // popups take their width here
                controls[0] = panel.Add("PopupControl", &desc, "Bone Type");
                // desc is reused: choice type and width carry over from the first popup, and only
                // the items change.
                desc.choice.items = request->names;
                controls[1] = panel.Add("PopupControl", &desc, kReferLabel);
                if (panel.complete()) {
                    // A type without a label starts the popup at the first one.
                    const int type = request->bone.type < kTypeCount ? request->bone.type : 0;
                    SetControlInt(controls[0], CTL_VALUE, type);
                    // Start at the name of the referenced bone.
                    int position = 0;
                    // A popup position is not a bone index, because unnamed bones are left out of
                    // the list. With nameIndices 0, 2, 3 a refer of 3 starts at position 2; an
                    // index not listed starts at 0.
                    for (int k = 0; k < request->nameCount; ++k) {
                        if (request->nameIndices[k] == request->bone.refer) {
                            position = k;
                            break;
                        }
                    }
                    SetControlInt(controls[1], CTL_VALUE, position);
                    SetControlInt(controls[0], CTL_X, 4);
                    SetControlInt(controls[1], CTL_X, 23);
                    SetControlInt(controls[1], CTL_Y, 24);
                    SetControlPointer(controls[0], CTL_USERDATA, &context);
                    // The typed variable lets the compiler check the callback's signature, which
                    // the cast to void * would otherwise hide.
                    const LWCtlEventHook changed = &BoneTypeChanged;
                    SetControlPointer(controls[0], CTL_USEREVENT, reinterpret_cast<void *>(changed));
                    // Called once by hand so that the second popup matches the starting type
                    // before the user changes anything.
                    BoneTypeChanged(controls[0], &context);
                }
            }
            // With a control missing, result stays 0 and the controls are not read.
            if (panel.complete()) result = panel.Open(180, 80);
            if (result) {
                if (mode == kModeIkParam) {
                    request->ik.param1 = static_cast<uint16_t>(GetControlInt(controls[0]));
                    request->ik.param2 = static_cast<float>(GetControlFloat(controls[1]));
                } else {
                    request->bone.type = static_cast<uint8_t>(GetControlInt(controls[0]));
                    // Cleared first, so a type that takes no reference doesn't keep the old one.
                    request->bone.refer = 0;
                    if (UsesRefer(request->bone.type)) {
                        const int position = GetControlInt(controls[1]);
                        // Only a bone from the list can be referred to.
                        if (position >= 0 && position < request->nameCount)
                            request->bone.refer = request->nameIndices[position];
                    }
                }
            }
        }
    }
    // Choosing type 2 counts as a cancel, even after OK: the caller then changes no skelegon.
    if (mode == kModeBoneType && request->bone.type == 2) return 0;
    return result;
}

int BoneParamCommand(GlobalFunc *global, LWModCommand *command, int mode) {
    BoneCommandStart start;
    int result = AFUNC_OK;
    if (!StartBoneCommand(global, &start, &result)) return result;

    int n = 0;
    Table<LWPolID> skelegons;
    if (mode == kModeBoneType) {
        if (!CollectCommandSkelegons(command, start, &skelegons, &n, &result)) return result;
        if (n == 0) return AFUNC_BADGLOBAL;
    }

    EditSession edit(command->editBegin(0, 0, OPSEL_DIRECT));
    if (!edit) return AFUNC_BADGLOBAL;
    const MeshEditOp *op = edit.get();

    ParamRequest request{};
    Table<const char *> names;
    Table<uint16_t> nameIndices;
    if (mode == kModeBoneType) {
        // One element more than n leaves room for the null that ends names when every skelegon has
        // one.
        if (!names.Allocate(static_cast<std::size_t>(n) + 1) ||
            !nameIndices.Allocate(static_cast<std::size_t>(n) + 1)) {
            start.messages->error(kNoMemoryText, nullptr);
            return AFUNC_OK;
        }
        int count = 0;
        // j counts unnamed skelegons too. With three skelegons and the middle one unnamed,
        // nameIndices holds 0 and 2, so picking the second name refers to bone 2.
        for (int j = 0; j < n; ++j) {
            const char *name = op->polyTag(op->state, skelegons[j], pmd::kTagBONE);
            if (!name) continue;
            names[count] = name;
            nameIndices[count] = static_cast<uint16_t>(j);
            ++count;
        }
        // The request only borrows these tables, so they must outlive the AskBoneParams call.
        request.names = names.data();
        request.nameIndices = nameIndices.data();
        request.nameCount = count;
    }

    Table<LWPolID> selected;
    int c = 0;
    if (!CollectSelectedSkelegons(op, start.majorVersion, &selected, &c)) {
        start.messages->error(kNoMemoryText, nullptr);
        return AFUNC_OK;
    }
    if (c == 0) return AFUNC_OK;

    if (mode == kModeBoneType) {
        // Only the first selected skelegon supplies starting values. In IK mode it also decides
        // whether the panel opens, even if later ones have an IK tag.
        ReadBoneTag(op, &request.bone, selected[0]);
    } else if (ReadIkTag(op, &request.ik, selected[0]) != 0) {
        return AFUNC_OK;  // not a controller: no panel
    }

    if (!AskBoneParams(global, &request, mode)) return AFUNC_OK;

    if (mode == kModeIkParam)
        ApplyIkParams(op, selected.data(), c, request.ik);
    else
        ApplyBoneType(op, selected.data(), c, request.bone);
    edit.Commit(EDSELM_CLEARCURRENT);
    return AFUNC_OK;
}

}  // namespace pmd

extern "C" int PMD_Bn_Param(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, [&] {
        return pmd::BoneParamCommand(global, static_cast<LWModCommand *>(local),
                                     pmd::kModeBoneType);
    });
}

// In this mode no names are gathered: the request's name pointers stay null, and the IK branch of
// the panel never reads them.
extern "C" int PMD_IK_Param(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, [&] {
        return pmd::BoneParamCommand(global, static_cast<LWModCommand *>(local),
                                     pmd::kModeIkParam);
    });
}
