// "LWPanelServices": panels answered from the script.
//
// A panel's record lives in impl.panels from create on, so tests see it
// after destroy; the live state holds the callbacks and the controls.
#include <algorithm>
#include <cstring>
#include <deque>

#include "hostsim/impl.h"

namespace hostsim {

namespace {
struct ControlState;
}

struct PanelState {
    Host::Impl *impl = nullptr;
    std::size_t record = 0;  // index into impl.panels
    void *userData = nullptr;
    LWPanHook openFn = nullptr;
    LWPanKeyHook keyFn = nullptr;
    std::deque<ControlState> controls;  // creation order; addresses stay put
    bool inKeys = false;
    bool closeRequested = false;

    PanelRecord &Record() { return impl->panels[record]; }
};

namespace {

constexpr std::size_t kMaxItems = 4096;  // bound on a null-ended list from the module

struct ControlState {
    LWControl control{};
    PanelState *panel = nullptr;
    std::size_t index = 0;
    ControlRecord &Record() { return panel->Record().controls[index]; }
};

LWPanelFuncs g_funcs;

ControlState *StateOf(LWControlID ctl) {
    return static_cast<ControlState *>(static_cast<LWControl *>(ctl)->priv_data);
}

PanelState *Live(LWPanelID id, const char *operation) {
    auto *p = reinterpret_cast<PanelState *>(id);
    Host::Impl *impl = CurrentHost();
    if (impl && impl->livePanels.count(p)) return p;
    if (impl)
        impl->violations.push_back(std::string("panel ") + operation +
                                   " called on a panel that is not alive");
    return nullptr;
}

std::string TextOf(const char *buf, int bufLen) {
    if (!buf) return std::string();
    if (bufLen <= 0) return std::string(buf);
    const void *end = std::memchr(buf, 0, static_cast<std::size_t>(bufLen));
    const char *stop = end ? static_cast<const char *>(end) : buf + bufLen;
    return std::string(buf, static_cast<std::size_t>(stop - buf));
}

std::vector<std::string> Items(const char *const *items) {
    std::vector<std::string> out;
    for (std::size_t i = 0; items && items[i] && i < kMaxItems; ++i) out.emplace_back(items[i]);
    return out;
}

bool IsChoice(const ControlRecord &c) {
    return c.descType == LWT_CHOICE || c.descType == LWT_POPUP;
}

// What a user cannot type into.
bool IsReadOnly(const ControlRecord &c) { return c.type.find("Info") != std::string::npos; }

int AsInt(const ControlValue &v) {
    switch (v.kind) {
    case ControlValue::Int: return v.i;
    case ControlValue::Float:
        // An integer control holds what an int can: NaN as 0, the rest clamped.
        if (!(v.f == v.f)) return 0;
        if (v.f >= 2147483647.0) return 2147483647;
        if (v.f <= -2147483648.0) return -2147483647 - 1;
        return static_cast<int>(v.f);
    default: return 0;
    }
}

double AsFloat(const ControlValue &v) {
    switch (v.kind) {
    case ControlValue::Int: return v.i;
    case ControlValue::Float: return v.f;
    default: return 0;
    }
}

// A control never set shows 0 or the empty text.
bool SameValue(const ControlValue &a, const ControlValue &b) {
    if (a.kind == ControlValue::Text || b.kind == ControlValue::Text) {
        auto text = [](const ControlValue &v) { return v.kind == ControlValue::Text ? v.s : ""; };
        return (a.kind == b.kind || a.kind == ControlValue::None || b.kind == ControlValue::None) &&
               text(a) == text(b);
    }
    return AsFloat(a) == AsFloat(b);
}

void CopyText(const std::string &text, LWValue *value) {
    if (!value->str.buf || value->str.bufLen <= 0) return;
    std::size_t n = std::min(text.size(), static_cast<std::size_t>(value->str.bufLen - 1));
    std::memcpy(value->str.buf, text.data(), n);
    value->str.buf[n] = 0;
}

// The value record a control of this kind reads and writes: a host knows
// its controls, whatever type the module puts into the record.
LWType ValueKind(const ControlRecord &c) {
    static const char *const floats[] = {"FloatControl", "FloatInfoControl", "DistControl",
                                         "DistInfoControl", "PercentControl", "AngleControl"};
    static const char *const texts[] = {"EditControl", "InfoControl", "StringControl",
                                        "FileControl", "LoadControl", "SaveControl",
                                        "DirControl", "FileButtonControl"};
    static const char *const none[] = {"TextControl", "ButtonControl", "BorderControl",
                                       "CanvasControl", "AreaControl", "OpenGLControl"};
    for (const char *t : floats)
        if (c.type == t) return LWT_FLOAT;
    for (const char *t : texts)
        if (c.type == t) return LWT_STRING;
    for (const char *t : none)
        if (c.type == t) return LWT_NULL;
    return LWT_INTEGER;  // numbers, toggles, choices, pop-ups
}

// Whether get(CTL_VALUE) writes only the arm of its kind or the whole
// record is not documented: the whole record is written, so a module that
// hands in less than an LWValue is caught.
void WriteWhole(LWValue *to, const LWValue &from) { std::memcpy(to, &from, sizeof from); }

// The module's record, read whole for the same reason.
LWValue ReadWhole(const LWValue *from) {
    LWValue value;
    std::memcpy(&value, from, sizeof value);
    return value;
}

// ---- LWControl ----

void ControlDraw(LWControlID control, DrMode mode) {
    if (!control) return;
    ControlState *c = StateOf(control);
    if (mode == DR_GHOST || mode == DR_RENDER) c->Record().drawState = mode;
}

void ControlGet(LWControlID control, cTag tag, LWValue *value) {
    if (!control || !value) return;
    ControlState *c = StateOf(control);
    ControlRecord &r = c->Record();
    LWValue out;
    std::memset(&out, 0, sizeof out);
    auto integer = [&](int v) {
        out.intv.type = LWT_INTEGER;
        out.intv.value = v;
        WriteWhole(value, out);
    };
    switch (tag) {
    case CTL_VALUE:
        switch (ValueKind(r)) {
        case LWT_STRING: {
            const LWValue in = ReadWhole(value);
            out.str = in.str;  // the module's buffer and its size
            out.str.type = LWT_STRING;
            WriteWhole(value, out);
            CopyText(r.value.kind == ControlValue::Text ? r.value.s : "", value);
            break;
        }
        case LWT_FLOAT:
            out.flt.type = LWT_FLOAT;
            out.flt.value = AsFloat(r.value);
            WriteWhole(value, out);
            break;
        case LWT_INTEGER: integer(AsInt(r.value)); break;
        default: break;  // a control without a value
        }
        break;
    case CTL_X: integer(r.x); break;
    case CTL_Y: integer(r.y); break;
    case CTL_W: integer(r.width); break;
    case CTL_H: integer(r.height); break;
    case CTL_USERDATA:
        out.ptr.type = LWT_NULL;
        out.ptr.ptr = r.userData;
        WriteWhole(value, out);
        break;
    case CTL_LABEL:
        if (value->type == LWT_STRING) CopyText(r.label, value);
        else value->ptr.ptr = const_cast<char *>(r.label.c_str());
        break;
    default: break;
    }
}

void ControlSet(LWControlID control, cTag tag, LWValue *given) {
    if (!control || !given) return;
    ControlState *c = StateOf(control);
    ControlRecord &r = c->Record();
    const LWValue whole = ReadWhole(given);
    const LWValue *value = &whole;
    switch (tag) {
    case CTL_VALUE:
        // Kept as the module set it, even a choice outside the control's
        // items; read as the control's kind.
        switch (ValueKind(r)) {
        case LWT_STRING: r.value = ControlValue::OfText(TextOf(value->str.buf, value->str.bufLen)); break;
        case LWT_FLOAT: r.value = ControlValue::OfFloat(value->flt.value); break;
        case LWT_INTEGER: r.value = ControlValue::OfInt(value->intv.value); break;
        default: break;
        }
        break;
    case CTL_X: r.x = value->intv.value; r.xSet = true; break;
    case CTL_Y: r.y = value->intv.value; r.ySet = true; break;
    case CTL_USERDATA:
        r.userData = value->ptr.ptr;
        r.userDataSet = true;
        break;
    case CTL_USEREVENT: r.event = reinterpret_cast<LWCtlEventHook>(value->ptr.ptr); break;
    case CTL_ACTIVATE: r.activated = true; break;
    case CTL_LABEL:
        r.label = value->type == LWT_STRING ? TextOf(value->str.buf, value->str.bufLen)
                                            : TextOf(static_cast<const char *>(value->ptr.ptr), 0);
        break;
    default: break;
    }
}

// ---- LWPanelFuncs ----

LWPanelID Create(char *title, void *) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return nullptr;
    if (impl->failPanelCreate > 0 && --impl->failPanelCreate == 0) return nullptr;
    LogCall(*impl, "panel.create", [&] { return std::string(title ? title : ""); });
    // Owned here until the list of live panels holds it.
    std::unique_ptr<PanelState> owned(new PanelState);
    PanelState *p = owned.get();
    p->impl = impl;
    p->record = impl->panels.size();
    PanelRecord record;
    record.title = title ? title : "";
    impl->panels.push_back(std::move(record));
    impl->livePanels.insert(p);
    owned.release();
    return reinterpret_cast<LWPanelID>(p);
}

void Destroy(LWPanelID id) {
    PanelState *p = Live(id, "destroy");
    if (!p) return;
    LogCall(*p->impl, "panel.destroy", [&] { return p->Record().title; });
    p->Record().destroyed = true;
    p->impl->livePanels.erase(p);
    delete p;
}

LWControl *AddControl(LWPanelID id, char *type, LWPanControlDesc *desc, char *label) {
    PanelState *p = Live(id, "addControl");
    if (!p) return nullptr;
    ControlRecord r;
    r.type = type ? type : "";
    r.label = label ? label : "";
    if (desc) {
        r.descType = desc->type;
        switch (desc->type) {
        case LWT_CHOICE:
        case LWT_POPUP:
            r.items = Items(desc->choice.items);
            // A popup's third field is its width; a choice's is its orientation.
            if (r.type == "PopupControl") r.width = desc->choice.vertical;
            else r.vertical = desc->choice.vertical;
            break;
        case LWT_TEXT: r.items = Items(desc->text.text); break;
        case LWT_AREA:
            r.width = desc->area.width;
            r.height = desc->area.height;
            break;
        case LWT_STRING: r.width = desc->string.width; break;
        default: break;
        }
    }
    PanelRecord &record = p->Record();
    record.controls.push_back(std::move(r));
    p->controls.emplace_back();
    ControlState &c = p->controls.back();
    c.panel = p;
    c.index = record.controls.size() - 1;
    c.control.draw = HOST_ENTRY(ControlDraw);
    c.control.get = HOST_ENTRY(ControlGet);
    c.control.set = HOST_ENTRY(ControlSet);
    c.control.priv_data = &c;
    CompleteTable(c.control, p->impl->Major());
    return &c.control;
}

LWControl *NextControl(LWPanelID id, LWControlID control) {
    PanelState *p = Live(id, "nextControl");
    if (!p || p->controls.empty()) return nullptr;
    if (!control) return &p->controls.front().control;
    ControlState *c = StateOf(control);
    return c->index + 1 < p->controls.size() ? &p->controls[c->index + 1].control : nullptr;
}

void Get(LWPanelID id, pTag tag, void *value) {
    PanelState *p = Live(id, "get");
    if (!p || !value) return;
    PanelRecord &r = p->Record();
    switch (tag) {
    case PAN_X: *static_cast<int *>(value) = r.x; break;
    case PAN_Y: *static_cast<int *>(value) = r.y; break;
    case PAN_W: *static_cast<int *>(value) = r.w; break;
    case PAN_H: *static_cast<int *>(value) = r.h; break;
    case PAN_USERDATA: *static_cast<void **>(value) = p->userData; break;
    case PAN_TITLE: *static_cast<const char **>(value) = r.title.c_str(); break;
    default: break;
    }
}

void Set(LWPanelID id, pTag tag, void *value) {
    PanelState *p = Live(id, "set");
    if (!p) return;
    PanelRecord &r = p->Record();
    auto integer = [&](int &field) {
        if (value) field = *static_cast<int *>(value);
    };
    switch (tag) {
    case PAN_X: integer(r.x); r.xSet = value != nullptr; break;
    case PAN_Y: integer(r.y); r.ySet = value != nullptr; break;
    case PAN_W: integer(r.w); break;
    case PAN_H: integer(r.h); break;
    case PAN_USERDATA: p->userData = value; break;
    case PAN_USEROPEN: p->openFn = reinterpret_cast<LWPanHook>(value); break;
    case PAN_USERKEYS: p->keyFn = reinterpret_cast<LWPanKeyHook>(value); break;
    case PAN_TITLE: r.title = value ? static_cast<const char *>(value) : ""; break;
    default: break;
    }
}

// The user fills the controls top-down, as the panel shows them.
void ApplyValues(PanelState *p, const PanelAnswer &answer) {
    std::set<std::string> used;
    for (std::size_t i = 0; i < p->controls.size(); ++i) {
        ControlRecord &r = p->Record().controls[i];
        auto it = answer.values.find(r.label);
        if (it == answer.values.end() || used.count(r.label)) continue;
        used.insert(r.label);
        const ControlValue &v = it->second;
        bool refused = r.drawState == DR_GHOST || IsReadOnly(r);
        // A number field takes no text, as Modeler's would not.
        if (v.kind == ControlValue::Text && ValueKind(r) != LWT_STRING && ValueKind(r) != LWT_NULL)
            refused = true;
        if (IsChoice(r) && !r.items.empty() &&
            (v.kind == ControlValue::Text || AsInt(v) < 0 ||
             AsInt(v) >= static_cast<int>(r.items.size())))
            refused = true;
        if (refused) {
            p->Record().ignoredAnswers.push_back(r.label);
            continue;
        }
        if (SameValue(r.value, v)) continue;
        r.value = v;
        // The callback may change other controls, even add some: read the
        // record afresh afterwards.
        if (LWCtlEventHook event = r.event) event(&p->controls[i].control, r.userData);
    }
    for (auto &entry : answer.values)
        if (!used.count(entry.first)) p->Record().ignoredAnswers.push_back(entry.first);
}

// 1 for the keys that continue a panel, 0 for the one that cancels it, -1
// for any other. No escape code is defined: Escape is taken to arrive as its
// ASCII code, as other keys without one do.
int ClosingKey(LWDualKey key) {
    if (key == LWDK_RETURN || key == LWDK_PAD_ENTER) return 1;
    return key == 27 ? 0 : -1;
}

int Open(LWPanelID id, int flags) {
    PanelState *p = Live(id, "open");
    if (!p) return 0;
    Host::Impl *impl = p->impl;
    LogCall(*impl, "panel.open", [&] { return p->Record().title; });
    p->Record().openFlags = flags;
    p->Record().opened = true;
    // The vendor asks for CTL_USERDATA on every control before the panel
    // opens: setting it has side effects some controls rely on.
    for (const ControlRecord &c : p->Record().controls)
        if (!c.userDataSet)
            impl->violations.push_back("panel \"" + p->Record().title + "\" opened with " + c.type +
                                       " \"" + c.label + "\" whose CTL_USERDATA was never set");
    p->closeRequested = false;
    if (p->openFn) p->openFn(id, p->userData);
    if (impl->panelAnswers.empty()) {  // nobody answers: the user cancels
        p->Record().result = 0;
        return 0;
    }
    PanelAnswer answer = impl->panelAnswers.front();
    impl->panelAnswers.pop_front();
    ApplyValues(p, answer);
    int result = answer.ok ? 1 : 0;
    const bool passAll = (flags & PANF_PASSALLKEYS) != 0;
    p->inKeys = true;
    for (int key : answer.keys) {
        const LWDualKey code = static_cast<LWDualKey>(key);
        const int closing = ClosingKey(code);
        // Enter and Escape reach the hook only with PANF_PASSALLKEYS.
        if ((closing < 0 || passAll) && p->keyFn)
            p->Record().keyResults.push_back(p->keyFn(id, p->userData, code));
        if (p->closeRequested) {
            p->Record().closedByKey = true;
            result = 1;
            break;
        }
        // Otherwise the host closes the panel on them, as Continue and
        // Cancel. With PANF_PASSALLKEYS they go to the hook instead; whether
        // a host closes on one the hook leaves is not documented, so it
        // does not: the module must close the panel itself.
        if (closing >= 0 && !passAll) {
            result = closing;
            break;
        }
    }
    p->inKeys = false;
    p->Record().result = result;
    return result;
}

int Handle(LWPanelID id, int) { return Live(id, "handle") ? 0 : -1; }

void Draw(LWPanelID id, DrMode) { Live(id, "draw"); }

void Close(LWPanelID id) {
    PanelState *p = Live(id, "close");
    if (!p) return;
    p->Record().closed = true;
    p->closeRequested = true;
}

const LWPanelFuncs g_answered = [] {
    LWPanelFuncs f{};
    f.create = HOST_ENTRY(Create);
    f.destroy = HOST_ENTRY(Destroy);
    f.open = HOST_ENTRY(Open);
    f.handle = HOST_ENTRY(Handle);
    f.draw = HOST_ENTRY(Draw);
    f.close = HOST_ENTRY(Close);
    f.get = HOST_ENTRY(Get);
    f.set = HOST_ENTRY(Set);
    f.addControl = HOST_ENTRY(AddControl);
    f.nextControl = HOST_ENTRY(NextControl);
    return f;
}();

}  // namespace

void InstallPanelService(Host::Impl &impl) {
    InstallTable(impl, LWPANELFUNCS_GLOBAL, g_answered, g_funcs);
}

}  // namespace hostsim
