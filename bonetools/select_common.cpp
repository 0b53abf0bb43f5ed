/*
 * Changes the selection mode by looking up a Modeler command by name and executing it. The version
 * bits of the host's product info choose the route: a mode command without arguments, or a volume
 * selection whose two corners are the same point. The mode number indexes the command table
 * directly, so the table's order has to match the kSelect constants.
 */
#include "bonetools/select_common.h"

#include <cstdint>
#include <cstring>

#include "module/services.h"

namespace pmd {
namespace {

struct ModeCommand {
    const char *fastName;  // major version 9 on: no arguments
    const char *oldName;   // earlier: a degenerate volume selection
    const char *volume;
};

const ModeCommand kModeCommands[3] = {
    {"POINT_MODE", "SEL_POINT", "VOLUME"},
    {"POLY_MODE", "SEL_POLYGON", "VOLEXCL"},
    {"EDGE_MODE", nullptr, nullptr},
};

// The double just below 1000.0 (0x408F3FFFFFFFFFFF).
double CornerValue() {
    const uint64_t bits = 0x408F3FFFFFFFFFFFull;
    double value;
    std::memcpy(&value, &bits, sizeof value);
    return value;
}

}  // namespace

void SwitchSelectionMode(GlobalFunc *global, LWModCommand *command, int mode) {
    if (mode < 0 || mode > 2) return;
    const uint32_t info =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(global(LWPRODUCTINFO_GLOBAL, 0)));
    // Compares bits 20 to 23 alone: 0x00900000 is above the limit and takes the short route,
    // 0x00800000 is not.
    const bool fast = (info & 0x00F00000u) > 0x00800000u;
    const ModeCommand &entry = kModeCommands[mode];
    if (fast) {
        const LWCommandCode code = command->lookup(command->data, entry.fastName);
        ExecuteCommand(command, code, 0, nullptr);
        return;
    }
    // Edge mode has no older command, so on those hosts the call ends here and changes nothing.
    if (!entry.oldName) return;
    char clear[] = "CLEAR";
    char volume[16];
    std::strncpy(volume, entry.volume, sizeof volume - 1);
    // strncpy adds no terminator when the source fills the 15 bytes it may copy, so the last byte
    // is set by hand.
    volume[sizeof volume - 1] = '\0';
    DynaValue argv[4];
    std::memset(argv, 0, sizeof argv);
    argv[0].str.type = DY_STRING;
    argv[0].str.buf = clear;
    // Counts the whole array with its terminating zero, 6 for "CLEAR"; the volume argument
    // likewise passes its full 16 bytes.
    argv[0].str.bufLen = static_cast<int>(sizeof clear);
    argv[1].str.type = DY_STRING;
    argv[1].str.buf = volume;
    argv[1].str.bufLen = static_cast<int>(sizeof volume);
    const double corner = CornerValue();
    for (int k = 2; k < 4; ++k) {
        argv[k].fvec.type = DY_VFLOAT;
        argv[k].fvec.val[0] = argv[k].fvec.val[1] = argv[k].fvec.val[2] = corner;
    }
    const LWCommandCode code = command->lookup(command->data, entry.oldName);
    ExecuteCommand(command, code, 4, argv);
}

}  // namespace pmd
