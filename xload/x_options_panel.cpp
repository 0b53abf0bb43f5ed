// The X loader's options panel: map names and the two switches.
#include <cstring>

#include "bonetools/panel_common.h"
#include "bonetools/panel_setup.h"
#include "module/services.h"
#include "objconv/object_layout.h"
#include "xload/x_import.h"

namespace pmd {

namespace {

// Sizes the control array and both position tables, which share one index: 0 and 1 the map names,
// 2 and 3 file and path, 4 and 5 the switches.
constexpr int kControls = 6;
// One less than the buffer, 63 of 64 bytes, which keeps room for the NUL.
constexpr int kTextRead = kXMapNameSize - 1;

// The value structure wants a writable buffer, so the text is copied first. Null shows as an empty
// field, and text longer than the copy is cut.
void SetText(LWControl *control, const char *text) {
    char copy[kLastDirLength + 1];
    std::strncpy(copy, text ? text : "", sizeof copy - 1);
    // strncpy writes no NUL when the text fills the space it was given.
    copy[sizeof copy - 1] = '\0';
    LWValue value{};
    value.str.type = LWT_STRING;
    value.str.buf = copy;
    value.str.bufLen = static_cast<int>(std::strlen(copy));
    control->set(control, CTL_VALUE, &value);
}

void SetInt(LWControl *control, cTag tag, int number) {
    LWValue value{};
    value.intv.type = LWT_INTEGER;
    value.intv.value = number;
    control->set(control, tag, &value);
}

// The value starts at 0, so a control that stores nothing reads as switched off.
int GetInt(LWControl *control) {
    LWValue value{};
    value.intv.type = LWT_INTEGER;
    value.intv.value = 0;
    control->get(control, CTL_VALUE, &value);
    return value.intv.value;
}

// An emptied field falls back to its default name.
void GetName(LWControl *control, char *name, const char *fallback) {
    // Zeroed, so a control that writes nothing counts as emptied and gives the default.
    char text[kXMapNameSize] = {};
    LWValue value{};
    value.str.type = LWT_STRING;
    value.str.buf = text;
    value.str.bufLen = kTextRead;
    control->get(control, CTL_VALUE, &value);
    text[kXMapNameSize - 1] = '\0';
    // name must hold kXMapNameSize bytes; text is at most 63 characters and its NUL, and the
    // fallback has to fit as well.
    std::strcpy(name, text[0] ? text : fallback);
}

}  // namespace

int XAskOptions(GlobalFunc *global, const char *fileName, const char *directory, char *uvMapName,
                char *vcolMapName, uint32_t *flags) {
    auto *panels = static_cast<LWPanelFuncs *>(global(LWPANELFUNCS_GLOBAL, GFUSE_TRANSIENT));
    if (!panels) return 0;
    LWControl *controls[kControls] = {};
    // Lives on this stack frame while the panel points to it, which works because the panel opens
    // blocking and is destroyed before the return.
    PanelContext context{controls, 0, 0};
    panels->globalFun = global;
    panels->user_data = &context;
    CenterPanelPos(&context.x, &context.y);

    LWPanelID panel = panels->create(const_cast<char *>("PMD X Loader"), nullptr);  // read only
    if (!panel) return 0;

    LWPanControlDesc desc{};
    // Takes desc by reference, so each control gets what desc holds at that moment; type and width
    // must be set before the call.
    auto add = [&](const char *type, const char *label) {
        return AddPanelControl(panels, panel, type, &desc, label);
    };
    desc.type = LWT_STRING;
    desc.string.width = 21;
    controls[0] = add("EditControl", "UV Map");
    controls[1] = add("EditControl", "VertCol Map");
    // 41 characters end inside the 255-unit panel after the label (42 ran past it).
    desc.string.width = 41;
    controls[2] = add("InfoControl", "File");
    controls[3] = add("InfoControl", "Path");
    desc.type = LWT_AREA;
    desc.area.width = 60;
    desc.area.height = 0;
    controls[4] = add("BoolButtonControl", "Flip V(uv)");
    controls[5] = add("BoolButtonControl", "use VCol");
    // All controls are checked before the first is used, since the setters call through the
    // pointer untested.
    for (LWControl *control : controls) {
        if (!control) {
            panels->destroy(panel);
            return 0;
        }
    }

    SetText(controls[0], kMapTexture);  // the UV map the exporter reads
    SetText(controls[1], "VertexColor");
    SetText(controls[2], fileName);
    SetText(controls[3], directory);
    // Both switches open as on.
    SetInt(controls[4], CTL_VALUE, 1);
    SetInt(controls[5], CTL_VALUE, 1);
    // Pixel offsets by control index: switch 4 at 187, 44 stands in the row of the UV map field,
    // switch 5 at 187, 66 in that of the colour map.
    static const int kX[kControls] = {27, 4, 2, -2, 187, 187};
    static const int kY[kControls] = {44, 66, 0, 22, 44, 66};
    for (int i = 0; i < kControls; ++i) SetInt(controls[i], CTL_X, kX[i]);
    for (int i = 0; i < kControls; ++i) SetInt(controls[i], CTL_Y, kY[i]);

    int width = 255, height = 100;
    panels->set(panel, PAN_USERDATA, panels);
    SetPanelHooks(panels, panel);
    panels->set(panel, PAN_W, &width);
    panels->set(panel, PAN_H, &height);
    panels->set(panel, PAN_Y, &context.y);

    // Returns only when the user closes the panel; on cancel the names and flags stay untouched.
    const int result = panels->open(panel, PANF_BLOCKING | PANF_CANCEL);
    if (result) {
        GetName(controls[0], uvMapName, kMapTexture);
        GetName(controls[1], vcolMapName, "VertexColor");
        *flags &= ~(kXFlipV | kXUseVertexColors);
        // Both bits were cleared above, so a switch turned off drops its bit while the reader's
        // bits survive: from 0, both on give 0x18, Flip V alone 0x08.
        if (GetInt(controls[4])) *flags |= kXFlipV;
        if (GetInt(controls[5])) *flags |= kXUseVertexColors;
    }
    // Comes after the fields are read, because the controls go with the panel.
    panels->destroy(panel);
    return result;
}

}  // namespace pmd
