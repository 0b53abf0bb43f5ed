// What every panel of the module shares: its position and the key handling.
#ifndef BONETOOLS_PANEL_COMMON_H
#define BONETOOLS_PANEL_COMMON_H

#include "host/lwhost.h"

namespace pmd {

struct PanelContext {
    LWControl **controls;  // first one is activated by Tab; null: Tab does nothing
    int x;
    int y;
};

// Registered with the panel services record as PAN_USERDATA; they reach the
// context through its user_data member.
void PanelOpened(LWPanelID panel, void *panelServices);
void PanelKeys(LWPanelID panel, void *panelServices, int key);

}  // namespace pmd

#endif
