#include "bonetools/panel_common.h"

namespace pmd {
namespace {

PanelContext *ContextOf(void *panelServices) {
    if (!panelServices) return nullptr;
    return static_cast<PanelContext *>(static_cast<LWPanelFuncs *>(panelServices)->user_data);
}

}  // namespace

void PanelOpened(LWPanelID panel, void *panelServices) {
    PanelContext *context = ContextOf(panelServices);
    if (!context) return;
    int x = context->x;
    static_cast<LWPanelFuncs *>(panelServices)->set(panel, PAN_X, &x);
}

void PanelKeys(LWPanelID panel, void *panelServices, int key) {
    if (!panelServices) return;
    auto *services = static_cast<LWPanelFuncs *>(panelServices);
    const int code = key & 0xFFFF;
    if (code == LWDK_RETURN || code == 100) {
        services->close(panel);
    } else if (code == LWDK_TAB) {
        PanelContext *context = ContextOf(panelServices);
        if (!context || !context->controls || !context->controls[0]) return;
        LWControl *first = context->controls[0];
        LWValue value{};
        value.intv.type = LWT_INTEGER;
        value.intv.value = 0;
        first->set(first, CTL_ACTIVATE, &value);
    }
}

}  // namespace pmd
