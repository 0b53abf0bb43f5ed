// The command record and the Modeler commands the module runs.
#include <cstring>

#include "tests/hostsim_edit/edit_fixture.h"

namespace hsedit {
namespace {

// Drives the simulated host's command interface and checks both the returned codes and what
// changed in the scene. The small builders here make typed arguments; Str only points at the
// caller's text, so that text must outlive the call, and its length counts the ending NUL.
// CommandTest adds a command table to the edit fixture, and its Run looks a name up, then executes
// the code found. The tests read back the host's command records, objects, surfaces, selection
// mode and selected flags. Breaches of the host's rules collect in the host during a test and
// become failures in TearDown unless the test clears them first.
DynaValue Str(const char *text) {
    DynaValue v{};
    v.str.type = DY_STRING;
    v.str.buf = const_cast<char *>(text);
    v.str.bufLen = static_cast<int>(std::strlen(text)) + 1;
    return v;
}
DynaValue Int(int i) {
    DynaValue v{};
    v.intv.type = DY_INTEGER;
    v.intv.value = i;
    return v;
}
DynaValue Flt(double f) {
    DynaValue v{};
    v.flt.type = DY_FLOAT;
    v.flt.value = f;
    return v;
}
DynaValue Vec(double x, double y, double z) {
    DynaValue v{};
    v.fvec.type = DY_VFLOAT;
    v.fvec.val[0] = x;
    v.fvec.val[1] = y;
    v.fvec.val[2] = z;
    return v;
}

// Joins the sample object of EditTest with a command table bound to the same host, so a command
// and an edit opened with Begin act on one scene.
class CommandTest : public EditTest {
protected:
    // The base SetUp comes first because it builds the object and the layer state the commands
    // work on.
    void SetUp() override {
        EditTest::SetUp();
        cmd = hostsim::MakeModCommand(impl());
    }
    // A lookup of 0 means the name is unknown. That is only an EXPECT, so execute still runs and
    // its code is returned for the caller to compare. The arguments are held by value here and
    // stay alive until execute returns.
    int Run(const char *name, std::vector<DynaValue> args) {
        LWCommandCode code = cmd.lookup(cmd.data, name);
        EXPECT_NE(code, 0) << name;
        DynaValue result{};
        return cmd.execute(cmd.data, code, static_cast<int>(args.size()), args.data(), OPSEL_USER,
                           &result);
    }
    // Turns each breach the host noted into a test failure, even when the return codes looked
    // right. A test that breaks a rule on purpose has to call ClearContractViolations before it
    // ends.
    void TearDown() override {
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
    }
    LWModCommand cmd{};
};

// Failed commands are recorded too: the first call lacks a chosen surface and the second has too
// few arguments, yet both leave their name, arguments or result to inspect.
TEST_F(CommandTest, ExecuteRecordsNameArgumentsAndResult) {
    EXPECT_EQ(cmd.lookup(cmd.data, "NO_SUCH_COMMAND"), 0);
    char text[8] = "Blue";
    std::vector<DynaValue> args = {Str(text), Flt(0.5)};
    LWCommandCode code = cmd.lookup(cmd.data, "Surf_SetFloat");
    DynaValue result{};
    result.type = DY_INTEGER;
    int rc = cmd.execute(cmd.data, code, 2, args.data(), OPSEL_USER, &result);
    std::strcpy(text, "gone");  // the record holds its own copy
    ASSERT_EQ(host.Commands().size(), 1u);
    const auto &r = host.Commands().back();
    EXPECT_EQ(r.name, "Surf_SetFloat");
    EXPECT_EQ(r.select, OPSEL_USER);
    EXPECT_EQ(r.result, rc);
    EXPECT_EQ(rc, CSERR_OPFAILURE);  // no surface chosen yet
    ASSERT_EQ(r.args.size(), 2u);
    EXPECT_EQ(r.strings[0], "Blue");
    EXPECT_EQ(r.args[1].flt.value, 0.5);
    // A buffer without its NUL ends at its length.
    char unterminated[3] = {'a', 'b', 'c'};
    // Str sets the type and the length for "x"; the buffer and length are then replaced, so 2 of
    // the 3 characters count and the record must read "ab".
    DynaValue u = Str("x");
    u.str.buf = unterminated;
    u.str.bufLen = 2;
    cmd.execute(cmd.data, code, 1, &u, OPSEL_GLOBAL, &result);
    EXPECT_EQ(host.Commands().back().strings[0], "ab");
    EXPECT_EQ(host.Commands().back().result, CSERR_ARGCOUNT);
    // An unknown code runs nothing.
    EXPECT_NE(cmd.execute(cmd.data, 999, 0, nullptr, OPSEL_USER, &result), CSERR_NONE);
}

// What the host does not allow: a command while a mesh edit is open (it is
// not run), no result holder, or OPSEL_MODIFY as the command's selection.
TEST_F(CommandTest, ExecuteKeepsTheHostsRules) {
    // NEW suits this table because its effect can be counted: one more object if it ran, none if
    // it did not.
    const LWCommandCode code = cmd.lookup(cmd.data, "NEW");
    DynaValue result{};
    struct Case {
        const char *what;
        bool editOpen;
        int select;
        bool holder;
        const char *breach;  // null: none
        bool runs;
    } cases[] = {
        {"allowed", false, OPSEL_USER, true, nullptr, true},
        {"edit open", true, OPSEL_USER, true, "execute called while a mesh edit is open", false},
        {"no result holder", false, OPSEL_GLOBAL, false, "execute called without a result holder", true},
        {"OPSEL_MODIFY", false, OPSEL_DIRECT | OPSEL_MODIFY, true, "execute called with OPSEL_MODIFY", true},
    };
    // A breach does not always stop the command. Only the open edit does; the calls without a
    // holder or with OPSEL_MODIFY are noted as breaches but still return CSERR_NONE and add an
    // object.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts with an empty list, so the size of 1 checked below counts this case's
        // breach alone.
        host.ClearContractViolations();
        const std::size_t objects = host.scene().objects.size();
        MeshEditOp *e = c.editOpen ? Begin() : nullptr;
        const int rc = cmd.execute(cmd.data, code, 0, nullptr, c.select, c.holder ? &result : nullptr);
        // Closes the edit by aborting it, so that it changes nothing and the next case starts with
        // no edit open.
        if (e) e->done(e->state, EDERR_USERABORT, 0);
        EXPECT_EQ(rc == CSERR_NONE, c.runs);
        EXPECT_EQ(host.scene().objects.size(), objects + (c.runs ? 1 : 0));
        // When the command is refused, the newest record has an empty name rather than the NEW
        // left by the case before.
        EXPECT_EQ(host.Commands().back().name, c.runs ? "NEW" : "");
        if (!c.breach) {
            EXPECT_TRUE(host.ContractViolations().empty());
            continue;
        }
        ASSERT_EQ(host.ContractViolations().size(), 1u);
        EXPECT_EQ(host.ContractViolations()[0], c.breach);
    }
    // The last case leaves its breach in the list, and TearDown would report it as a failure.
    host.ClearContractViolations();
}

TEST_F(CommandTest, NewMakesAnEmptyCurrentObject) {
    const std::size_t before = host.scene().objects.size();
    // Layer 3 is put in the foreground so that the reset to layer 0 by NEW can be seen; the
    // fixture's own value is already 0.
    host.scene().foreground = {3};
    ASSERT_EQ(Run("NEW", {}), CSERR_NONE);
    EXPECT_EQ(host.scene().objects.size(), before + 1);
    hostsim::Object *made = host.scene().Current();
    ASSERT_NE(made, obj);
    // Must stop the test when the name is empty, since the next line reads its first character.
    ASSERT_FALSE(made->DisplayName().empty());
    EXPECT_EQ(made->DisplayName()[0], '\x07');
    EXPECT_EQ(host.scene().foreground, std::set<int>{0});
    // Edits now build the new object.
    MeshEditOp *e = Begin(OPSEL_USER);
    // The fixture's object has four polygons in its foreground layer, so 0 shows that the edit
    // opened on the new object.
    EXPECT_EQ(e->polyCount(e->state, OPLYR_FG, EDCOUNT_ALL), 0);
    double xyz[3] = {0, 0, 0};
    EXPECT_NE(e->addPoint(e->state, xyz), nullptr);
    e->done(e->state, EDERR_NONE, 0);
    EXPECT_EQ(made->layers.at(0).points.size(), 1u);
    // The fixture's layer 0 still has its four points, so the added point went to the new object
    // only.
    EXPECT_EQ(obj->layers.at(0).points.size(), 4u);
}

// The channel commands carry no surface name; they act on the one last chosen by Surf_SetSurf. The
// test switches from surf000 to surf001 and back to show that each value lands on the right
// surface.
TEST_F(CommandTest, SurfaceCommandsSetTheChosenSurfacesChannels) {
    ASSERT_EQ(Run("NEW", {}), CSERR_NONE);
    // A copy of the name, kept for the whole test because the arguments built from it hold only a
    // pointer.
    const std::string name = host.scene().Current()->DisplayName();
    ASSERT_EQ(Run("Surf_SetSurf", {Str("surf000"), Str(name.c_str())}), CSERR_NONE);
    EXPECT_EQ(Run("Surf_SetInt", {Str("BaseColor"), Int(2)}), CSERR_NONE);
    EXPECT_EQ(Run("Surf_SetColor", {Str("BaseColor"), Flt(0.25), Flt(0.5), Flt(1)}), CSERR_NONE);
    ASSERT_EQ(Run("Surf_SetSurf", {Str("surf001"), Str(name.c_str())}), CSERR_NONE);
    EXPECT_EQ(Run("Surf_SetFloat", {Str("Transparency"), Flt(0.75)}), CSERR_NONE);
    // Back to the first: found again, not made twice.
    ASSERT_EQ(Run("Surf_SetSurf", {Str("surf000"), Str(name.c_str())}), CSERR_NONE);
    EXPECT_EQ(Run("Surf_SetFloat", {Str("Glossiness"), Flt(0.5)}), CSERR_NONE);

    hostsim::Object *o = host.scene().Current();
    // Three Surf_SetSurf calls with two different names must leave two surfaces.
    ASSERT_EQ(o->surfaces.size(), 2u);
    hostsim::Surface *s0 = o->FindSurface("surf000");
    hostsim::Surface *s1 = o->FindSurface("surf001");
    ASSERT_TRUE(s0 && s1);
    // Integers and floats are kept apart, so BaseColor holds 2 in one map and the three colour
    // values in the other.
    EXPECT_EQ(s0->ints.at("BaseColor"), 2);
    EXPECT_EQ(s0->floats.at("BaseColor"), (std::vector<double>{0.25, 0.5, 1}));
    EXPECT_EQ(s0->floats.at("Glossiness"), std::vector<double>{0.5});
    EXPECT_EQ(s0->floats.count("Transparency"), 0u);
    EXPECT_EQ(s1->floats.at("Transparency"), std::vector<double>{0.75});
    EXPECT_EQ(obj->surfaces.size(), 0u);
    EXPECT_EQ(Run("Surf_SetSurf", {Str("x"), Str("no such object")}), CSERR_ARGVALUE);
}

// Covers wrong counts, types and values. The count depends on the form used: SEL_POINT with one
// integer fails on its type, not its count, because a lone "CLEAR" is a valid call, while a volume
// selection needs both corners.
TEST_F(CommandTest, BadArgumentsAreRefused) {
    struct Case {
        const char *command;
        std::vector<DynaValue> args;
        int rc;
    } cases[] = {
        {"NEW", {Int(1)}, CSERR_ARGCOUNT},
        {"POLY_MODE", {Str("x")}, CSERR_ARGCOUNT},
        {"Surf_SetSurf", {Str("a")}, CSERR_ARGCOUNT},
        {"Surf_SetSurf", {Int(1), Str("a")}, CSERR_ARGTYPE},
        {"Surf_SetInt", {Str("BaseColor"), Flt(2)}, CSERR_ARGTYPE},
        {"Surf_SetColor", {Str("BaseColor"), Flt(1), Flt(1)}, CSERR_ARGCOUNT},
        {"Surf_SetColor", {Str("BaseColor"), Flt(1), Str("g"), Flt(1)}, CSERR_ARGTYPE},
        {"Surf_SetFloat", {Flt(1), Flt(1)}, CSERR_ARGTYPE},
        {"SEL_POLYGON", {Str("CLEAR"), Str("VOLEXCL"), Vec(0, 0, 0)}, CSERR_ARGCOUNT},
        {"SEL_POLYGON", {Str("CLEAR"), Str("VOLEXCL"), Vec(0, 0, 0), Flt(1)}, CSERR_ARGTYPE},
        {"SEL_POINT", {Str("CLEAR"), Str("LASSO"), Vec(0, 0, 0), Vec(1, 1, 1)}, CSERR_ARGVALUE},
        {"SEL_POINT", {Int(0)}, CSERR_ARGTYPE},
    };
    for (auto &c : cases) {
        SCOPED_TRACE(c.command);
        EXPECT_EQ(Run(c.command, c.args), c.rc);
    }
    // A successful SEL_POINT sets the mode to 0, so the 1 here shows that its refused calls
    // stopped before the switch.
    EXPECT_EQ(host.scene().selectionMode, 1);  // no refused command switched the mode
}

// The order makes neighbouring rows differ, 0, 2, 1, 0, so a command that did nothing would be
// caught after the first row.
TEST_F(CommandTest, ModeCommandsSetTheSelectionMode) {
    struct Case {
        const char *command;
        int mode;
    } cases[] = {{"POINT_MODE", 0}, {"EDGE_MODE", 2}, {"POLY_MODE", 1}, {"POINT_MODE", 0}};
    for (auto &c : cases) {
        EXPECT_EQ(Run(c.command, {}), CSERR_NONE);
        EXPECT_EQ(host.scene().selectionMode, c.mode) << c.command;
    }
}

TEST_F(CommandTest, VolumeSelectionActsOnTheForegroundInsideTheBox) {
    // The module's mode switch: CLEAR over a degenerate box changes no selection.
    const double nearly = 999.9999999999999;
    // One polygon and one point start out selected, so a CLEAR that reached beyond its box would
    // show.
    tri[0]->selected = true;
    p[1]->selected = true;
    host.scene().selectionMode = 1;
    // Both corners are the same spot near 1000, far from the fixture's points, so nothing is
    // cleared and only the mode changes, from 1 to 0.
    EXPECT_EQ(Run("SEL_POINT", {Str("CLEAR"), Str("VOLUME"), Vec(nearly, nearly, nearly),
                                Vec(nearly, nearly, nearly)}),
              CSERR_NONE);
    EXPECT_EQ(host.scene().selectionMode, 0);
    EXPECT_EQ(Run("SEL_POLYGON", {Str("CLEAR"), Str("VOLEXCL"), Vec(nearly, nearly, nearly),
                                  Vec(nearly, nearly, nearly)}),
              CSERR_NONE);
    EXPECT_EQ(host.scene().selectionMode, 1);
    EXPECT_TRUE(tri[0]->selected);
    EXPECT_TRUE(p[1]->selected);

    // Box x,y,z in [0, 1] with z <= 0.5: p0, p1, p2 inside, p3 (z = 1) outside.
    tri[0]->selected = false;
    // The high corner is given first and the low one second; the box must come out the same either
    // way. VOLEXCL takes a polygon only if its points are all inside.
    EXPECT_EQ(Run("SEL_POLYGON", {Str("SET"), Str("VOLEXCL"), Vec(1, 1, 0.5), Vec(0, 0, 0)}),
              CSERR_NONE);
    EXPECT_TRUE(tri[0]->selected);    // wholly inside
    EXPECT_FALSE(tri[1]->selected);   // p3 outside
    EXPECT_FALSE(bone[0]->selected);
    EXPECT_FALSE(back->selected);     // background layer
    EXPECT_EQ(Run("SEL_POLYGON", {Str("SET"), Str("VOLUME"), Vec(0, 0, 0), Vec(1, 1, 0.5)}),
              CSERR_NONE);
    // VOLUME needs just one point inside: tri[1] has p1 and p2, bone[0] has p0 and bone[1] has p2.
    EXPECT_TRUE(tri[1]->selected && bone[0]->selected && bone[1]->selected);
    // This polygon uses p0 and p1, which are inside the box, so only its background layer keeps it
    // unselected.
    EXPECT_FALSE(back->selected);
    EXPECT_EQ(Run("SEL_POINT", {Str("SET"), Str("VOLUME"), Vec(0, 0, 0), Vec(1, 1, 0.5)}),
              CSERR_NONE);
    // p[1] is not checked because it has been selected since the start of the test.
    EXPECT_TRUE(p[0]->selected && p[2]->selected);
    EXPECT_FALSE(p[3]->selected);
    EXPECT_FALSE(distant->selected);
    // Without a volume, CLEAR empties the point selection wherever the points lie.
    EXPECT_EQ(Run("SEL_POINT", {Str("CLEAR")}), CSERR_NONE);
    for (auto *pt : p) EXPECT_FALSE(pt->selected);
}

}  // namespace
}  // namespace hsedit
