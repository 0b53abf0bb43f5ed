// Panels: controls, callbacks and the user's answers from the script.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "tests/hostsim_edit/edit_fixture.h"

namespace hsedit {
namespace {

using hostsim::ControlValue;
using hostsim::PanelAnswer;

// What the module's panel code does with the panel services record.
struct Context {
    LWControl *first = nullptr;
    int opened = 0;
    void *openData = nullptr;
    std::vector<int> keys;
    std::vector<int> events;  // the event control's value at each call
    LWControl *ghostTarget = nullptr;
};

LWPanelFuncs *Funcs(void *data) { return static_cast<LWPanelFuncs *>(data); }

void Opened(LWPanelID panel, void *data) {
    auto *ctx = static_cast<Context *>(Funcs(data)->user_data);
    ++ctx->opened;
    ctx->openData = data;
    int x = 42;
    Funcs(data)->set(panel, PAN_X, &x);
}

constexpr int kTab = '\t';  // as its ASCII code: the host defines no code

// 1 for the keys it acts on.
int Keys(LWPanelID panel, void *data, LWDualKey key) {
    auto *ctx = static_cast<Context *>(Funcs(data)->user_data);
    ctx->keys.push_back(key);
    if (key == LWDK_RETURN) {
        Funcs(data)->close(panel);
        return 1;
    }
    if (key == kTab && ctx->first) {
        LWValue v{};
        v.intv.type = LWT_INTEGER;
        ctx->first->set(ctx->first, CTL_ACTIVATE, &v);
        return 1;
    }
    return 0;
}

void TypeChanged(LWControlID id, void *data) {
    auto *ctx = static_cast<Context *>(data);
    auto *control = static_cast<LWControl *>(id);
    LWValue v{};
    v.intv.type = LWT_INTEGER;
    control->get(control, CTL_VALUE, &v);
    ctx->events.push_back(v.intv.value);
    ctx->ghostTarget->draw(ctx->ghostTarget, v.intv.value >= 4 ? DR_RENDER : DR_GHOST);
}

const char *kItems[] = {"zero", "one", "two", "three", "four", nullptr};

class PanelTest : public EditTest {
protected:
    void SetUp() override {
        EditTest::SetUp();
        funcs = static_cast<LWPanelFuncs *>(impl().services.at(LWPANELFUNCS_GLOBAL));
        funcs->user_data = &ctx;
    }

    LWControl *Add(const char *type, LWPanControlDesc desc, const char *label) {
        return funcs->addControl(panel, const_cast<char *>(type), &desc, const_cast<char *>(label));
    }
    static void SetInt(LWControl *c, cTag tag, int i) {
        LWValue v{};
        v.intv.type = LWT_INTEGER;
        v.intv.value = i;
        c->set(c, tag, &v);
    }
    static void SetPtr(LWControl *c, cTag tag, void *p) {
        LWValue v{};
        v.ptr.type = LWT_NULL;
        v.ptr.ptr = p;
        c->set(c, tag, &v);
    }
    static int GetInt(LWControl *c) {
        LWValue v{};
        v.intv.type = LWT_INTEGER;
        c->get(c, CTL_VALUE, &v);
        return v.intv.value;
    }
    static std::string GetText(LWControl *c, int bufLen) {
        char buf[64];
        std::memset(buf, 'x', sizeof buf);
        LWValue v{};
        v.str.type = LWT_STRING;
        v.str.buf = buf;
        v.str.bufLen = bufLen;
        c->get(c, CTL_VALUE, &v);
        EXPECT_EQ(buf[bufLen], 'x');  // nothing written past the buffer
        return buf;
    }

    // A panel like the module's parameter panels: a type popup whose event
    // ghosts a value field, an edit field and an info line.
    void Build() {
        panel = funcs->create(const_cast<char *>("Bone Param"), nullptr);
        ASSERT_NE(panel, nullptr);
        LWPanControlDesc d{};
        d.choice.type = LWT_CHOICE;
        d.choice.items = kItems;
        d.choice.vertical = 110;
        type = Add("PopupControl", d, "Type");
        d = {};
        d.type = LWT_INTEGER;
        value = Add("NumControl", d, "Refer");
        d = {};
        d.string.type = LWT_STRING;
        d.string.width = 21;
        name = Add("EditControl", d, "UV Map");
        info = Add("InfoControl", d, "File");
        d = {};
        d.area.type = LWT_AREA;
        d.area.width = 60;
        toggle = Add("BoolButtonControl", d, "Flip");
        ctx.first = name;
        ctx.ghostTarget = value;
        SetPtr(type, CTL_USERDATA, &ctx);
        for (LWControl *c : {value, name, info, toggle}) SetPtr(c, CTL_USERDATA, nullptr);
        const LWCtlEventHook changed = &TypeChanged;
        SetPtr(type, CTL_USEREVENT, reinterpret_cast<void *>(changed));
        SetInt(type, CTL_VALUE, 1);
        TypeChanged(type, &ctx);
        LWValue text{};
        text.str.type = LWT_STRING;
        text.str.buf = const_cast<char *>("Texture");
        text.str.bufLen = 8;
        name->set(name, CTL_VALUE, &text);
        SetInt(name, CTL_X, 27);
        SetInt(name, CTL_Y, 44);
        funcs->set(panel, PAN_USERDATA, funcs);
        const LWPanKeyHook keys = &Keys;
        const LWPanHook opened = &Opened;
        funcs->set(panel, PAN_USERKEYS, reinterpret_cast<void *>(keys));
        funcs->set(panel, PAN_USEROPEN, reinterpret_cast<void *>(opened));
        int w = 180, h = 80, y = 300;
        funcs->set(panel, PAN_W, &w);
        funcs->set(panel, PAN_H, &h);
        funcs->set(panel, PAN_Y, &y);
    }
    static constexpr int kPanelFlags = PANF_BLOCKING | PANF_CANCEL;
    int Open() { return funcs->open(panel, kPanelFlags); }
    const hostsim::PanelRecord &Record() { return host.Panels().back(); }

    LWPanelFuncs *funcs = nullptr;
    Context ctx;
    LWPanelID panel = nullptr;
    LWControl *type = nullptr, *value = nullptr, *name = nullptr, *info = nullptr, *toggle = nullptr;
};

TEST_F(PanelTest, RecordsTheDescriptionsAndWhatTheModuleSet) {
    Build();
    funcs->destroy(panel);
    const auto &r = Record();
    EXPECT_EQ(r.title, "Bone Param");
    EXPECT_TRUE(r.destroyed);
    EXPECT_FALSE(r.opened);
    EXPECT_EQ(r.w, 180);
    EXPECT_EQ(r.h, 80);
    EXPECT_EQ(r.y, 300);
    ASSERT_EQ(r.controls.size(), 5u);
    const auto &popup = r.controls[0];
    EXPECT_EQ(popup.type, "PopupControl");
    EXPECT_EQ(popup.label, "Type");
    EXPECT_EQ(popup.descType, LWT_CHOICE);
    EXPECT_EQ(popup.items, (std::vector<std::string>{"zero", "one", "two", "three", "four"}));
    EXPECT_EQ(popup.width, 110);
    EXPECT_EQ(popup.value.kind, ControlValue::Int);
    EXPECT_EQ(popup.value.i, 1);
    EXPECT_EQ(popup.userData, &ctx);
    EXPECT_EQ(r.controls[1].drawState, DR_GHOST);
    EXPECT_EQ(r.controls[2].width, 21);
    EXPECT_EQ(r.controls[2].value.s, "Texture");
    EXPECT_TRUE(r.controls[2].xSet && r.controls[2].ySet);
    EXPECT_EQ(r.controls[2].x, 27);
    EXPECT_EQ(r.controls[2].y, 44);
    EXPECT_EQ(r.controls[4].width, 60);
    EXPECT_EQ(r.controls[4].height, 0);
    EXPECT_TRUE(impl().livePanels.empty());
}

// A control's value is read and written as the record of the control's
// kind, whatever type the module puts into it; get writes the whole record.
TEST_F(PanelTest, ControlValuesAreRecordsOfTheControlsKind) {
    Build();
    LWPanControlDesc d{};
    d.type = LWT_FLOAT;
    LWControl *angle = Add("FloatControl", d, "Angle");
    LWValue f{};
    f.flt.type = LWT_FLOAT;
    f.flt.value = 0.125;
    angle->set(angle, CTL_VALUE, &f);
    LWValue back;
    std::memset(&back, 0x5A, sizeof back);
    back.flt.type = LWT_INTEGER;  // the type asked for does not matter
    angle->get(angle, CTL_VALUE, &back);
    EXPECT_EQ(back.flt.type, LWT_FLOAT);
    EXPECT_EQ(back.flt.value, 0.125);
    const unsigned char *bytes = reinterpret_cast<const unsigned char *>(&back);
    EXPECT_EQ(std::count(bytes + 16, bytes + sizeof back, 0x5A), 0);  // every byte written
    // A float handed to an integer control is read from the integer's place.
    value->set(value, CTL_VALUE, &f);
    EXPECT_EQ(GetInt(value), 0);
    SetInt(value, CTL_VALUE, 7);
    std::memset(&back, 0x5A, sizeof back);
    back.flt.type = LWT_FLOAT;
    value->get(value, CTL_VALUE, &back);
    EXPECT_EQ(back.intv.type, LWT_INTEGER);
    EXPECT_EQ(back.intv.value, 7);
    EXPECT_EQ(std::count(bytes + 8, bytes + sizeof back, 0x5A), 0);
    EXPECT_EQ(GetText(name, 63), "Texture");
    EXPECT_EQ(GetText(name, 4), "Tex");  // cut to the buffer, NUL included
    EXPECT_EQ(GetText(info, 10), "");    // never set: empty
    EXPECT_EQ(GetInt(toggle), 0);
    // The module may set a choice outside the items; it is kept.
    SetInt(type, CTL_VALUE, 9);
    EXPECT_EQ(GetInt(type), 9);
    EXPECT_EQ(funcs->nextControl(panel, nullptr), type);
    EXPECT_EQ(funcs->nextControl(panel, type), value);
    EXPECT_EQ(funcs->nextControl(panel, toggle), angle);
    EXPECT_EQ(funcs->nextControl(panel, angle), nullptr);
    void *data = nullptr;
    funcs->set(panel, PAN_USERDATA, funcs);
    funcs->get(panel, PAN_USERDATA, &data);
    EXPECT_EQ(data, funcs);
    funcs->destroy(panel);
}

TEST_F(PanelTest, AnswerValuesApplyByLabelWithEvents) {
    Build();
    PanelAnswer a;
    a.values["Type"] = ControlValue::OfInt(4);
    a.values["Refer"] = ControlValue::OfInt(7);  // editable once Type is 4
    a.values["UV Map"] = ControlValue::OfText("UV2");
    a.values["File"] = ControlValue::OfText("x");   // info: not the user's to change
    a.values["Missing"] = ControlValue::OfInt(1);
    host.QueuePanelAnswer(a);
    ctx.events.clear();
    EXPECT_EQ(Open(), 1);
    EXPECT_EQ(ctx.opened, 1);
    EXPECT_EQ(ctx.openData, funcs);
    EXPECT_EQ(ctx.events, std::vector<int>{4});
    EXPECT_EQ(GetInt(type), 4);
    EXPECT_EQ(GetInt(value), 7);
    EXPECT_EQ(GetText(name, 63), "UV2");
    EXPECT_EQ(GetText(info, 63), "");
    funcs->destroy(panel);
    const auto &r = Record();
    EXPECT_EQ(r.x, 42);  // set by the open callback
    EXPECT_EQ(r.openFlags, PANF_BLOCKING | PANF_CANCEL);
    EXPECT_EQ(r.result, 1);
    EXPECT_EQ(r.ignoredAnswers, (std::vector<std::string>{"File", "Missing"}));
    EXPECT_EQ(r.controls[1].drawState, DR_RENDER);
}

// A float answer for an integer control reads back as an int can hold it;
// one for a choice picks nothing outside the items.
TEST_F(PanelTest, FloatAnswersForIntegerControlsStayInRange) {
    struct Case {
        double answer;
        int read;    // the integer control
        int picked;  // the choice of five items, 1 before the answer
    } cases[] = {
        {3.7, 3, 3},
        {-2.5, -2, 1},
        {1e30, 2147483647, 1},
        {-1e30, -2147483647 - 1, 1},
        {2147483648.0, 2147483647, 1},
        {std::nan(""), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.answer);
        Build();
        PanelAnswer a;
        a.values["Type"] = ControlValue::OfInt(4);
        a.values["Refer"] = ControlValue::OfFloat(c.answer);
        host.QueuePanelAnswer(a);
        EXPECT_EQ(Open(), 1);
        EXPECT_EQ(GetInt(value), c.read);
        funcs->destroy(panel);
        Build();
        a.values.clear();
        a.values["Type"] = ControlValue::OfFloat(c.answer);
        host.QueuePanelAnswer(a);
        EXPECT_EQ(Open(), 1);
        EXPECT_EQ(GetInt(type), c.picked);
        funcs->destroy(panel);
    }
}

TEST_F(PanelTest, TheUserCannotPickOutsideAChoiceOrTypeIntoAGhostedField) {
    struct Case {
        int pick;
        bool kept;
    } cases[] = {{5, false}, {-1, false}, {3, true}, {1, true}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pick);
        Build();
        PanelAnswer a;
        a.values["Type"] = ControlValue::OfInt(c.pick);
        a.values["Refer"] = ControlValue::OfInt(3);  // Type stays below 4: ghosted
        host.QueuePanelAnswer(a);
        ctx.events.clear();
        EXPECT_EQ(Open(), 1);
        EXPECT_EQ(GetInt(type), c.kept ? c.pick : 1);
        EXPECT_EQ(GetInt(value), 0);
        // Picking the value the control already shows is no change.
        EXPECT_EQ(ctx.events.size(), c.kept && c.pick != 1 ? 1u : 0u);
        funcs->destroy(panel);
    }
}

// Keys reach the key hook, and what it returns is kept; Enter and Escape
// close the panel as Continue and Cancel and reach the hook only with
// PANF_PASSALLKEYS (then they never close it: the panel ends as the user
// answers it).
TEST_F(PanelTest, KeysReachTheKeyCallbackAndEnterOrEscapeClose) {
    constexpr int kEscape = 27;
    constexpr int kPass = PANF_BLOCKING | PANF_CANCEL | PANF_PASSALLKEYS;
    struct Case {
        int flags;
        bool ok;
        std::vector<int> keys;
        int result;
        std::vector<int> delivered;
        std::vector<int> handled;  // the hook's results
        bool byKey;                // the hook closed the panel
    } cases[] = {
        {kPanelFlags, false, {kTab, LWDK_RETURN, 'a'}, 1, {kTab}, {1}, false},
        {kPanelFlags, false, {LWDK_PAD_ENTER}, 1, {}, {}, false},
        {kPanelFlags, true, {kEscape, 'a'}, 0, {}, {}, false},
        {kPass, false, {kTab, LWDK_RETURN, 'a'}, 1, {kTab, LWDK_RETURN}, {1, 1}, true},
        {kPass, true, {'a', kEscape}, 1, {'a', kEscape}, {0, 0}, false},
        {kPass, false, {LWDK_PAD_ENTER}, 0, {LWDK_PAD_ENTER}, {0}, false},
        {kPanelFlags, false, {'a'}, 0, {'a'}, {0}, false},
        {kPanelFlags, true, {}, 1, {}, {}, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.flags << " " << (c.keys.empty() ? -1 : c.keys[0]));
        Build();
        ctx.keys.clear();
        PanelAnswer a;
        a.ok = c.ok;
        a.keys = c.keys;
        host.QueuePanelAnswer(a);
        EXPECT_EQ(funcs->open(panel, c.flags), c.result);
        EXPECT_EQ(ctx.keys, c.delivered);
        funcs->destroy(panel);
        EXPECT_EQ(Record().closedByKey, c.byKey);
        EXPECT_EQ(Record().keyResults, c.handled);
        EXPECT_EQ(Record().result, c.result);
        EXPECT_EQ(Record().controls[2].activated, c.keys.size() > 0 && c.keys[0] == kTab);
    }
}

// The vendor asks for CTL_USERDATA on every control before the panel opens;
// null will do.
TEST_F(PanelTest, OpeningWithAControlWhoseUserDataWasNeverSetIsABreach) {
    Build();
    LWPanControlDesc d{};
    d.type = LWT_INTEGER;
    LWControl *late = Add("NumControl", d, "Late");
    SetInt(late, CTL_VALUE, 3);
    SetInt(late, CTL_X, 10);
    EXPECT_EQ(Open(), 0);
    ASSERT_EQ(impl().violations.size(), 1u);
    EXPECT_EQ(impl().violations[0],
              "panel \"Bone Param\" opened with NumControl \"Late\" whose CTL_USERDATA was never set");
    impl().violations.clear();
    SetPtr(late, CTL_USERDATA, nullptr);
    EXPECT_EQ(Open(), 0);
    EXPECT_TRUE(impl().violations.empty());
    funcs->destroy(panel);
}

TEST_F(PanelTest, CancelAndNoAnswerLeaveTheControlsAlone) {
    Build();
    PanelAnswer a;
    a.ok = false;
    host.QueuePanelAnswer(a);
    EXPECT_EQ(Open(), 0);
    EXPECT_EQ(Open(), 0);  // nothing queued: the user cancels
    EXPECT_EQ(ctx.opened, 2);
    EXPECT_EQ(GetInt(type), 1);
    funcs->destroy(panel);
    EXPECT_EQ(Record().result, 0);
}

TEST_F(PanelTest, CreateFailsWhenScriptedAndLeftPanelsAreBreaches) {
    host.FailPanelCreate(1);
    EXPECT_EQ(funcs->create(const_cast<char *>("A"), nullptr), nullptr);
    LWPanelID b = funcs->create(const_cast<char *>("B"), nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(impl().livePanels.size(), 1u);
    funcs->destroy(b);
    EXPECT_TRUE(impl().livePanels.empty());
    EXPECT_TRUE(impl().violations.empty());
    funcs->destroy(b);  // twice
    EXPECT_EQ(funcs->open(b, 3), 0);
    EXPECT_EQ(impl().violations.size(), 2u);
    ASSERT_EQ(host.Panels().size(), 1u);
    EXPECT_EQ(host.Panels()[0].title, "B");
}

}  // namespace
}  // namespace hsedit
