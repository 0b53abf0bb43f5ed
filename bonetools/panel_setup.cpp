/*
 * Builds a modal panel, runs it and moves values in and out of its controls. The constructor
 * stores the context in the services record and creates the panel, Add fills it, Open installs the
 * hooks and blocks until the user answers, and the destructor destroys it. Add and Open use the
 * services and the panel unchecked, so the session has to be tested first.
 */
#include "bonetools/panel_setup.h"

#include <cstring>

#include "module/services.h"

namespace pmd {

PanelSession::PanelSession(GlobalFunc *global, PanelContext *context, const char *title)
    : context_(context) {
    services_ = static_cast<LWPanelFuncs *>(global(LWPANELFUNCS_GLOBAL, GFUSE_TRANSIENT));
    // panel_ stays null here just as after a failed create, so one test of the session covers both
    // cases, and the destructor then leaves services_ alone.
    if (!services_) return;
    services_->globalFun = global;
    services_->user_data = context;
    CenterPanelPos(&context->x, &context->y);
    panel_ = services_->create(const_cast<char *>(title), nullptr);  // read only
}

PanelSession::~PanelSession() {
    if (panel_) services_->destroy(panel_);
}

LWControl *PanelSession::Add(const char *type, LWPanControlDesc *desc, const char *label) {
    LWControl *control = AddPanelControl(services_, panel_, type, desc, label);
    // Stays false once set: a caller can add several controls and test complete() once before
    // Open.
    if (!control) complete_ = false;
    return control;
}

LWControl *AddPanelControl(LWPanelFuncs *services, LWPanelID panel, const char *type,
                           LWPanControlDesc *desc, const char *label) {
    // The host only reads the names.
    LWControl *control =
        services->addControl(panel, const_cast<char *>(type), desc, const_cast<char *>(label));
    SetControlPointer(control, CTL_USERDATA, nullptr);
    return control;
}

int PanelSession::Open(int width, int height) {
    // PanelOpened and PanelKeys receive this pointer as their data argument, so it is set before
    // the open call that can trigger them.
    services_->set(panel_, PAN_USERDATA, services_);
    SetPanelHooks(services_, panel_);
    services_->set(panel_, PAN_W, &width);
    services_->set(panel_, PAN_H, &height);
    // Only y is set here; x follows from PanelOpened when the panel opens.
    int y = context_->y;
    services_->set(panel_, PAN_Y, &y);
    return services_->open(panel_, kPanelOpenFlags);
}

void SetPanelHooks(LWPanelFuncs *services, LWPanelID panel) {
    const LWPanKeyHook keys = &PanelKeys;
    const LWPanHook opened = &PanelOpened;
    services->set(panel, PAN_USERKEYS, reinterpret_cast<void *>(keys));
    services->set(panel, PAN_USEROPEN, reinterpret_cast<void *>(opened));
}

void SetControlInt(LWControl *control, cTag tag, int value) {
    if (!control) return;
    LWValue v{};
    v.intv.type = LWT_INTEGER;
    v.intv.value = value;
    control->set(control, tag, &v);
}

void SetControlFloat(LWControl *control, double value) {
    if (!control) return;
    LWValue v{};
    v.flt.type = LWT_FLOAT;
    v.flt.value = value;
    control->set(control, CTL_VALUE, &v);
}

void SetControlText(LWControl *control, const char *text) {
    if (!control) return;
    LWValue v{};
    v.str.type = LWT_STRING;
    v.str.buf = const_cast<char *>(text);  // the host copies it for display
    // The length leaves out the terminating zero, 3 for "abc"; text must not be null, as strlen
    // reads it.
    v.str.bufLen = static_cast<int>(std::strlen(text));
    control->set(control, CTL_VALUE, &v);
}

void SetControlPointer(LWControl *control, cTag tag, void *pointer) {
    if (!control) return;
    LWValue v{};
    v.ptr.type = LWT_NULL;
    v.ptr.ptr = pointer;
    control->set(control, tag, &v);
}

// A null control gives 0, which the caller cannot tell from a control whose value is 0.
int GetControlInt(LWControl *control) {
    if (!control) return 0;
    LWValue v{};
    // The type is filled in before the call to say which member of the LWValue union is to carry
    // the answer.
    v.intv.type = LWT_INTEGER;
    control->get(control, CTL_VALUE, &v);
    return v.intv.value;
}

double GetControlFloat(LWControl *control) {
    if (!control) return 0;
    LWValue v{};
    v.flt.type = LWT_FLOAT;
    control->get(control, CTL_VALUE, &v);
    return v.flt.value;
}

}  // namespace pmd
