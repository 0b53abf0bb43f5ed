/*
 * Shows the stored bone and IK data of the first selected skelegon in a read-only panel. The
 * command lists the layer's skelegons, then opens an edit session only to read the tags of the
 * selected one into a BoneInfo, and discards that session before the panel opens. The IK chain is
 * turned into one line of text on the way, and a failed allocation there ends the command with a
 * message instead of a panel. With no skelegon in the list or none selected, it returns AFUNC_OK
 * and shows nothing.
 */
#include "bonetools/bone_info.h"

#include <cstdio>
#include <cstring>

#include "bonetools/command_start.h"
#include "bonetools/panel_setup.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

constexpr int kRows = 13;
// Bone indices count from 0 and -1 already stands for no parent, so a bone without an index tag
// gets a number of its own.
constexpr int kNoOldIndex = -100;

struct InfoRow {
    const char *label;
    int labelX;
    int valueX;
    int y;
};

// The position in this table is the row number that ShowBoneInfo uses to fill values[], so moving
// an entry here means moving its value there too.
const InfoRow kInfoRows[kRows] = {
    {"Old Index", 250, 300, -2},  {"New Index", 250, 300, 20},  {"B: Parent", 125, 175, -2},
    {"B: Tip", 125, 175, 20},     {"B: Type", 125, 175, 42},    {"B: Refer", 125, 175, 64},
    {"B: Name", 125, 175, 86},    {"IK: Root", 0, 50, -2},      {"IK: Tip", 0, 50, 20},
    {"IK: Num", 0, 50, 42},       {"IK: Param1", 0, 50, 64},    {"IK: Param2", 0, 50, 86},
    {"IK: Chain", 0, 50, 108},
};

// Keeps at most 19 bytes, so the zero fill always leaves a terminator: a text of 25 bytes loses
// its last 6. Null gives an empty name.
void CopyName(char (&name)[20], const char *text) {
    std::memset(name, 0, sizeof name);
    if (!text) return;
    std::size_t length = std::strlen(text);
    if (length > sizeof name - 1) length = sizeof name - 1;
    std::memcpy(name, text, length);
}

int BoneInfoCommand(GlobalFunc *global, LWModCommand *command) {
    BoneCommandStart start;
    int result = AFUNC_OK;
    if (!StartBoneCommand(global, &start, &result)) return result;

    int n = 0;
    Table<LWPolID> skelegons;
    if (!CollectCommandSkelegons(command, start, &skelegons, &n, &result)) return result;
    if (n == 0) return AFUNC_OK;

    BoneInfo info{};
    // Carries the outcome out of the block, so that the panel runs after the edit session has
    // ended.
    bool show = false;
    {
        EditSession edit(command->editBegin(0, 0, OPSEL_DIRECT));
        if (!edit) return AFUNC_BADGLOBAL;
        const MeshEditOp *op = edit.get();
        Table<LWPolID> selected;
        int c = 0;
        if (!CollectSelectedSkelegons(op, start.majorVersion, &selected, &c)) {
            edit.Discard();
            start.messages->error(kNoMemoryText, nullptr);
            return AFUNC_OK;
        }
        if (c > 0) {
            const LWPolID polygon = selected[0];
            info.oldIndex = kNoOldIndex;
            uint32_t value = 0;
            if (ReadBoneIndexTag(op, &value, polygon) == 0) info.oldIndex = static_cast<int>(value);
            // The position in the list just collected, which can differ from the index stored in
            // the tag.
            info.newIndex = BoneIndexOf(skelegons.data(), n, polygon);
            CopyName(info.bone.name, op->polyTag(op->state, polygon, pmd::kTagBONE));
            ReadBoneTag(op, &info.bone, polygon);
            ReadIkTag(op, &info.ik, polygon);
            if (info.ik.chainLength != 0 &&
                !FormatChainText(op, polygon, &info.ik.chainLength, &info.chainText)) {
                // An empty chain would look like a fact about the bone.
                edit.Discard();
                start.messages->error(kNoMemoryText, nullptr);
                return AFUNC_OK;
            }
            show = true;
        }
        edit.Discard();  // this command never changes the object
    }
    if (show) ShowBoneInfo(global, &info);
    return AFUNC_OK;
}

}  // namespace

// False means only that memory ran out. A bone without a chain gives true with no text, and
// chainLength is set to 0 when the tag yields no entries.
bool FormatChainText(const MeshEditOp *edit, LWPolID polygon, uint8_t *chainLength,
                     OwnedText *text) {
    text->Reset();
    Table<uint16_t> chain;
    if (*chainLength == 0) return true;
    if (!chain.Allocate(*chainLength)) return false;
    const int count = ReadChainTag(edit, chain.data(), polygon, *chainLength);
    if (count < 1) {
        *chainLength = 0;
        return true;
    }
    // Five digits and a separator at most per entry.
    const std::size_t room = static_cast<std::size_t>(count) * 6 + 1;
    // Three entries get 3 * 6 + 1 = 19 bytes; 5, 12 and 103 become "0005 0012 0103", 14 characters
    // and the terminator.
    text->Reset(static_cast<char *>(AllocZeroed(room, 1)));
    if (!*text) return false;
    std::size_t used = 0;
    for (int k = 0; k < count; ++k) {
        const int written =
            std::snprintf(text->get() + used, room - used, k == 0 ? "%04u" : " %04u",
                          static_cast<unsigned>(chain[k]));
        // snprintf returns the length it needed, so a result that does not fit ends the loop
        // before used can pass room and make room - used wrap around.
        if (written < 0 || static_cast<std::size_t>(written) >= room - used) break;
        used += static_cast<std::size_t>(written);
    }
    return true;
}

int ShowBoneInfo(GlobalFunc *global, const BoneInfo *info) {
    PanelContext context{nullptr, 0, 0};
    PanelSession panel(global, &context, "PMD Bone Info");
    if (!panel) return 0;

    LWControl *values[kRows] = {};
    LWPanControlDesc desc{};
    desc.type = LWT_INTEGER;
    // Rows 6, 11 and 12 are left out because they hold text or a float and need another control
    // type.
    for (int row : {0, 1, 2, 3, 4, 5, 7, 8, 9, 10})
        values[row] = panel.Add("NumInfoControl", &desc, "");
    desc.type = LWT_FLOAT;
    values[11] = panel.Add("FloatInfoControl", &desc, "");
    desc.string.type = LWT_STRING;
    desc.string.width = 25;
    values[6] = panel.Add("InfoControl", &desc, "");
    // 59 characters end inside the 380-unit panel from x 50 (62 ran past it).
    desc.string.width = 59;
    values[12] = panel.Add("InfoControl", &desc, "");

    LWControl *labels[kRows] = {};
    const char *noText[] = {nullptr};
    LWPanControlDesc textDesc{};
    textDesc.text.type = LWT_TEXT;
    textDesc.text.text = noText;
    for (int row = 0; row < kRows; ++row)
        labels[row] = panel.Add("TextControl", &textDesc, kInfoRows[row].label);
    // The calls below use every control without testing it, so this check has to come first.
    if (!panel.complete()) return 0;

    SetControlInt(values[0], CTL_VALUE, info->oldIndex);
    SetControlInt(values[1], CTL_VALUE, info->newIndex);
    SetControlInt(values[2], CTL_VALUE, info->bone.parent);
    SetControlInt(values[3], CTL_VALUE, info->bone.tip);
    SetControlInt(values[4], CTL_VALUE, info->bone.type);
    SetControlInt(values[5], CTL_VALUE, info->bone.refer);
    SetControlText(values[6], info->bone.name);
    SetControlInt(values[7], CTL_VALUE, info->ik.root);
    SetControlInt(values[8], CTL_VALUE, info->ik.tip);
    SetControlInt(values[9], CTL_VALUE, info->ik.chainLength);
    SetControlInt(values[10], CTL_VALUE, info->ik.param1);
    SetControlFloat(values[11], static_cast<double>(info->ik.param2));
    // chainText stays null for a bone without a chain, which shows as an empty field.
    SetControlText(values[12], info->chainText ? info->chainText.get() : "");

    for (int row = 0; row < kRows; ++row) {
        SetControlInt(labels[row], CTL_X, kInfoRows[row].labelX);
        SetControlInt(labels[row], CTL_Y, kInfoRows[row].y);
        SetControlInt(values[row], CTL_X, kInfoRows[row].valueX);
        SetControlInt(values[row], CTL_Y, kInfoRows[row].y);
    }
    return panel.Open(380, 135);
}

}  // namespace pmd

extern "C" int PMD_Bn_Info(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, 
        [&] { return pmd::BoneInfoCommand(global, static_cast<LWModCommand *>(local)); });
}
