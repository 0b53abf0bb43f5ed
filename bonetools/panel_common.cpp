/*
 * Positions a panel horizontally as it opens and answers its Return and Tab keys. Both callbacks
 * take the panel services record as their data and find the PanelContext in its user_data, so the
 * context has to be stored there before the panel opens and must outlive it.
 */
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

int PanelKeys(LWPanelID panel, void *panelServices, LWDualKey key) {
    if (!panelServices) return 0;
    auto *services = static_cast<LWPanelFuncs *>(panelServices);
    const int code = key;
    // Tested before the context is looked up, so Return closes the panel even when user_data is
    // null.
    if (code == LWDK_RETURN || code == kKeyReturnAscii || code == kKeyReturnAlternate) {
        services->close(panel);
        return 1;
    }
    if (code != kKeyTab) return 0;
    PanelContext *context = ContextOf(panelServices);
    if (!context || !context->controls || !context->controls[0]) return 0;
    LWControl *first = context->controls[0];
    LWValue value{};
    value.intv.type = LWT_INTEGER;
    value.intv.value = 0;
    first->set(first, CTL_ACTIVATE, &value);
    return 1;
}

}  // namespace pmd
