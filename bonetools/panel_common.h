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

// Return by the host's code and by 13 and 100; Tab arrives as its ASCII code
// (the host defines no code for it).
constexpr int kKeyReturnAscii = 13;
constexpr int kKeyReturnAlternate = 100;
constexpr int kKeyTab = 9;

// Registered with the panel services record as PAN_USERDATA; they reach the
// context through its user_data member.
void PanelOpened(LWPanelID panel, void *panelServices);
// 1 when the key was handled (Return closed the panel, Tab activated the first control).
int PanelKeys(LWPanelID panel, void *panelServices, LWDualKey key);

}  // namespace pmd

#endif
