// The way every panel of the module is made, opened and destroyed, and small
// helpers for control values.
#ifndef BONETOOLS_PANEL_SETUP_H
#define BONETOOLS_PANEL_SETUP_H

#include "bonetools/panel_common.h"
#include "host/lwhost.h"

namespace pmd {

constexpr int kPanelOpenFlags = PANF_BLOCKING | PANF_CANCEL;

// Fetches "LWPanelServices", hands it the global function and the context
// (whose x and y are centred here) and creates the panel; destroys it at
// the end of the scope.
class PanelSession {
public:
    PanelSession(GlobalFunc *global, PanelContext *context, const char *title);
    ~PanelSession();
    PanelSession(const PanelSession &) = delete;
    PanelSession &operator=(const PanelSession &) = delete;

    explicit operator bool() const { return panel_ != nullptr; }
    LWControl *Add(const char *type, LWPanControlDesc *desc, const char *label);
    // True when every Add gave a control.
    bool complete() const { return complete_; }
    // The shared callbacks, size and y; then a modal open with OK and Cancel.
    int Open(int width, int height);

private:
    LWPanelFuncs *services_ = nullptr;
    PanelContext *context_;
    LWPanelID panel_ = nullptr;
    bool complete_ = true;
};

// addControl, then CTL_USERDATA set to null: the host wants it set on every
// control before the panel opens, as some controls rely on its side effects.
// Null when the host gives no control.
LWControl *AddPanelControl(LWPanelFuncs *services, LWPanelID panel, const char *type,
                           LWPanControlDesc *desc, const char *label);

// The shared key and open hooks, installed by their function pointers.
void SetPanelHooks(LWPanelFuncs *services, LWPanelID panel);

void SetControlInt(LWControl *control, cTag tag, int value);
void SetControlFloat(LWControl *control, double value);
void SetControlText(LWControl *control, const char *text);
void SetControlPointer(LWControl *control, cTag tag, void *pointer);
int GetControlInt(LWControl *control);
double GetControlFloat(LWControl *control);

}  // namespace pmd

#endif
