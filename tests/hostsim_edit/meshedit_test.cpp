// Mesh edits: counts, both scan generations, transactions, tags, maps, selection.
#include <algorithm>
#include <functional>
#include <iterator>

#include "tests/hostsim_edit/edit_fixture.h"

namespace hsedit {
namespace {

using hostsim::Point;
using hostsim::Polygon;

// Gathers what a scan hands to the callbacks below, which get a pointer to it as their data
// argument. The callbacks that receive an info record fill flags as well as the id list; the fast
// ones receive a bare id and leave flags empty. The lists are only appended to, so one object
// passed to two scans holds the results of both in call order, and a separate scan needs a fresh
// object.
struct Collected {
    MeshEditOp *op = nullptr;
    std::vector<LWPolID> polys;
    std::vector<int> flags;
    std::vector<LWPntID> points;
};

// Copies the id and the flags out of the record instead of keeping the info pointer, so the tests
// can compare them after the edit has ended. Returning EDERR_NONE lets the scan go on.
EDError CollectPoly(void *data, const EDPolygonInfo *info) {
    auto *c = static_cast<Collected *>(data);
    c->polys.push_back(info->pol);
    c->flags.push_back(info->flags);
    return EDERR_NONE;
}
EDError CollectPolyFast(void *data, LWPolID id) {
    static_cast<Collected *>(data)->polys.push_back(id);
    return EDERR_NONE;
}
EDError CollectPoint(void *data, const EDPointInfo *info) {
    auto *c = static_cast<Collected *>(data);
    c->points.push_back(info->pnt);
    c->flags.push_back(info->flags);
    return EDERR_NONE;
}
EDError CollectPointFast(void *data, LWPntID id) {
    static_cast<Collected *>(data)->points.push_back(id);
    return EDERR_NONE;
}
// Stores the id before it looks at the size, so the polygon that ends the scan is in the list too:
// after a stop polys holds 2 ids, not 1. It needs an empty Collected to start with, since the size
// of the list is its counter.
EDError StopAtSecond(void *data, LWPolID id) {
    auto *c = static_cast<Collected *>(data);
    c->polys.push_back(id);
    return c->polys.size() == 2 ? EDERR_USERABORT : EDERR_NONE;
}

// One element of each sort is selected in both layers, and layer 0 alone is in the foreground at
// first. The selected counts are therefore 1 and 1 (p[1] and bone[1]), while back and distant in
// layer 1 stay out of them.
TEST_F(EditTest, CountsCoverTheForegroundLayersOnly) {
    p[1]->selected = true;
    bone[1]->selected = true;
    back->selected = true;
    distant->selected = true;
    MeshEditOp *e = Begin();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_ALL), 4);
    EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_SELECT), 1);
    EXPECT_EQ(e->polyCount(e->state, OPLYR_FG, EDCOUNT_ALL), 4);
    EXPECT_EQ(e->polyCount(e->state, OPLYR_FG, EDCOUNT_SELECT), 1);
    EXPECT_EQ(e->polyCount(e->state, OPLYR_BG, EDCOUNT_ALL), 1);
    e->done(e->state, EDERR_USERABORT, 0);

    // With layer 1 in the foreground as well, distant joins p[1] for 2 selected points, and back
    // brings the polygons from 4 to 5. The first edit has to be ended before this one, because the
    // host refuses a second edit while one is open.
    host.scene().foreground = {0, 1};
    e = Begin();
    EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_SELECT), 2);
    EXPECT_EQ(e->polyCount(e->state, OPLYR_FG, EDCOUNT_ALL), 5);
    e->done(e->state, EDERR_USERABORT, 0);
}

TEST_F(EditTest, BothGenerationsScanInTheSameOrder) {
    host.scene().foreground = {0, 1};
    tri[1]->selected = true;
    back->selected = true;
    p[2]->selected = true;

    // The version is set before Begin, as it decides which members the edit's table has. On major
    // 8 the fast members are null, so a caller has to test them before use and fall back on the
    // record scans.
    SetMajor(8);
    MeshEditOp *e = Begin();
    EXPECT_EQ(e->fastPolyScan, nullptr);
    EXPECT_EQ(e->fastPointScan, nullptr);
    EXPECT_EQ(e->polyType, nullptr);
    EXPECT_EQ(e->polyFlags, nullptr);
    EXPECT_EQ(e->polyPoints, nullptr);
    Collected old;
    EXPECT_EQ(e->polyScan(e->state, CollectPoly, &old, OPLYR_FG), EDERR_NONE);
    // The same Collected goes to both scans, so old.flags holds the 5 polygon flags first and the
    // 5 point flags after them; the expected list below relies on that order.
    EXPECT_EQ(e->pointScan(e->state, CollectPoint, &old, OPLYR_FG), EDERR_NONE);
    e->done(e->state, EDERR_USERABORT, 0);

    // Layer by layer, and within layer 0 faces and bones mixed as they are stored: four polygons
    // of layer 0, then back from layer 1. The ids gathered here are compared again with those of
    // the second edit, so they must also survive the change of version.
    const std::vector<LWPolID> order = {Id(tri[0]), Id(bone[0]), Id(tri[1]), Id(bone[1]), Id(back)};
    EXPECT_EQ(old.polys, order);
    EXPECT_EQ(old.points, (std::vector<LWPntID>{Id(p[0]), Id(p[1]), Id(p[2]), Id(p[3]), Id(distant)}));
    EXPECT_EQ(old.flags, (std::vector<int>{0, 0, EDDF_SELECT, 0, EDDF_SELECT,  // polygons
                                           0, 0, EDDF_SELECT, 0, 0}));          // points

    SetMajor(9);
    e = Begin();
    ASSERT_NE(e->fastPolyScan, nullptr);
    Collected all, selected, points, selPoints;
    e->fastPolyScan(e->state, CollectPolyFast, &all, OPLYR_FG, 0);
    // The last argument chooses between all elements (0) and the selected ones (1). Here 1 leaves
    // tri[1] and back out of the five polygons, in the same relative order.
    e->fastPolyScan(e->state, CollectPolyFast, &selected, OPLYR_FG, 1);
    e->fastPointScan(e->state, CollectPointFast, &points, OPLYR_FG, 0);
    e->fastPointScan(e->state, CollectPointFast, &selPoints, OPLYR_FG, 1);
    EXPECT_EQ(all.polys, order);
    EXPECT_EQ(selected.polys, (std::vector<LWPolID>{Id(tri[1]), Id(back)}));
    EXPECT_EQ(points.points, old.points);
    EXPECT_EQ(selPoints.points, (std::vector<LWPntID>{Id(p[2])}));
    EXPECT_EQ(e->polyType(e->state, Id(bone[0])), LWPOLTYPE_BONE);
    EXPECT_EQ(e->polyType(e->state, Id(tri[0])), LWPOLTYPE_FACE);
    EXPECT_EQ(e->polyFlags(e->state, Id(tri[1])) & EDDF_SELECT, EDDF_SELECT);
    EXPECT_EQ(e->polyFlags(e->state, Id(tri[0])) & EDDF_SELECT, 0);
    const LWPntID *pts = nullptr;
    // The return value is the number of points and the array comes back through the pointer. The
    // bone's own order is kept: bone[1] runs from p[3] to p[2].
    ASSERT_EQ(e->polyPoints(e->state, Id(bone[1]), &pts), 2);
    EXPECT_EQ(pts[0], Id(p[3]));
    EXPECT_EQ(pts[1], Id(p[2]));
    // A callback's non-zero result ends the scan and is returned.
    Collected stopped;
    EXPECT_EQ(e->fastPolyScan(e->state, StopAtSecond, &stopped, OPLYR_FG, 0), EDERR_USERABORT);
    EXPECT_EQ(stopped.polys.size(), 2u);
    e->done(e->state, EDERR_USERABORT, 0);
}

// What each selection code makes of the user's selection: OPSEL_USER with
// nothing selected flags every element of the foreground layers (points and
// polygons each on their own); the other codes flag what is selected.
TEST_F(EditTest, UserSelectionIsEverythingWhenNothingIsSelected) {
    // The foreground has 4 points and 4 polygons, so an expected 4 means that the implicit
    // selection applied. For {OPSEL_USER, true, false, 1, 4} the picked point narrows the points
    // to 1, while the polygons, with none picked, all count. The same pick under OPSEL_GLOBAL
    // gives 1 and 0, as that code implies nothing.
    struct Case {
        int select;
        bool pickPoint, pickPolygon;  // p[1] / tri[1] selected beforehand
        int points, polygons;         // flagged in the foreground
    } cases[] = {
        {OPSEL_USER, false, false, 4, 4},          {OPSEL_USER | OPSEL_MODIFY, false, false, 4, 4},
        {OPSEL_USER, true, false, 1, 4},           {OPSEL_USER, false, true, 4, 1},
        {OPSEL_USER, true, true, 1, 1},            {OPSEL_DIRECT, false, false, 0, 0},
        {OPSEL_DIRECT | OPSEL_MODIFY, true, true, 1, 1}, {OPSEL_GLOBAL, false, false, 0, 0},
        {OPSEL_GLOBAL, true, false, 1, 0},
    };
    for (uint32_t major : {8u, 9u})
        for (const Case &c : cases) {
            SCOPED_TRACE(testing::Message() << "host " << major << ", select " << c.select << ", "
                                            << c.pickPoint << c.pickPolygon);
            SetMajor(major);
            // Both flags are assigned in every round, false included, because the fixture's
            // elements live through all the cases and would otherwise keep the pick of an earlier
            // one.
            p[1]->selected = c.pickPoint;
            tri[1]->selected = c.pickPolygon;
            MeshEditOp *e = Begin(c.select);
            ASSERT_NE(e, nullptr);
            EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_SELECT), c.points);
            EXPECT_EQ(e->polyCount(e->state, OPLYR_FG, EDCOUNT_SELECT), c.polygons);
            EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_ALL), 4);
            // Background elements are never the user's selection.
            EXPECT_EQ(e->pointCount(e->state, OPLYR_BG, EDCOUNT_SELECT), 0);
            EXPECT_EQ(e->polyCount(e->state, OPLYR_BG, EDCOUNT_SELECT), 0);
            Collected points, polygons;
            // Counts, scans, info records and, from major 9 on, the fast members all have to give
            // the same answer about the selection; a host that applied the implicit selection in
            // just one of these ways would fail here.
            e->pointScan(e->state, CollectPoint, &points, OPLYR_FG);
            e->polyScan(e->state, CollectPoly, &polygons, OPLYR_FG);
            EXPECT_EQ(std::count(points.flags.begin(), points.flags.end(), EDDF_SELECT), c.points);
            EXPECT_EQ(std::count(polygons.flags.begin(), polygons.flags.end(), EDDF_SELECT), c.polygons);
            // p[0] is picked in none of the cases, so it can be flagged only through the implicit
            // selection, which is when c.points is 4. tri[0] and bone[0] serve the same purpose
            // for the polygons.
            EXPECT_EQ(e->pointInfo(e->state, Id(p[0]))->flags & EDDF_SELECT, c.points == 4 ? EDDF_SELECT : 0);
            EXPECT_EQ(e->polyInfo(e->state, Id(tri[0]))->flags & EDDF_SELECT,
                      c.polygons == 4 ? EDDF_SELECT : 0);
            if (major >= 9) {
                Collected fastPoints, fastPolygons;
                e->fastPointScan(e->state, CollectPointFast, &fastPoints, OPLYR_FG, 1);
                e->fastPolyScan(e->state, CollectPolyFast, &fastPolygons, OPLYR_FG, 1);
                EXPECT_EQ(static_cast<int>(fastPoints.points.size()), c.points);
                EXPECT_EQ(static_cast<int>(fastPolygons.polys.size()), c.polygons);
                EXPECT_EQ(e->polyFlags(e->state, Id(bone[0])) & EDDF_SELECT,
                          c.polygons == 4 ? EDDF_SELECT : 0);
            }
            e->done(e->state, EDERR_USERABORT, 0);
        }
    EXPECT_TRUE(impl().violations.empty());
}

// The implicit selection is taken when the edit begins: elements added in the
// edit are not part of it, and an element the edit deselects leaves it. The
// user's own selection stays empty after the edit.
TEST_F(EditTest, ImplicitSelectionIsTakenWhenTheEditBegins) {
    // Nothing is selected, so the 4 points present at this moment are flagged. The point added
    // next raises the full count to 5 and leaves the selected count at 4.
    MeshEditOp *e = Begin(OPSEL_USER);
    double xyz[3] = {3, 3, 3};
    const LWPntID added = e->addPoint(e->state, xyz);
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_ALL), 5);
    EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_SELECT), 4);
    EXPECT_EQ(e->pointInfo(e->state, added)->flags & EDDF_SELECT, 0);
    // Selecting something later does not end the implicit selection either.
    p[2]->selected = true;
    EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_SELECT), 4);
    p[2]->selected = false;
    e->done(e->state, EDERR_NONE, 0);

    // The first edit was committed, so its point now belongs to the layer and the new implicit
    // selection covers 5. OPSEL_MODIFY is needed for the two deselections, which bring the points
    // from 5 to 4 and the polygons from 4 to 3.
    e = Begin(OPSEL_USER | OPSEL_MODIFY);
    EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_SELECT), 5);
    ASSERT_EQ(e->pntSelect(e->state, Id(p[0]), 0), EDERR_NONE);
    ASSERT_EQ(e->polSelect(e->state, Id(tri[0]), 0), EDERR_NONE);
    EXPECT_EQ(e->pointCount(e->state, OPLYR_FG, EDCOUNT_SELECT), 4);
    EXPECT_EQ(e->polyCount(e->state, OPLYR_FG, EDCOUNT_SELECT), 3);
    EXPECT_EQ(e->pointInfo(e->state, Id(p[0]))->flags & EDDF_SELECT, 0);
    e->done(e->state, EDERR_NONE, 0);
    // Reads the scene's own flags instead of asking an edit: the implicit selection must not be
    // written into them, not even by a committed edit that changed it.
    for (Point *pt : obj->layers.at(0).points) EXPECT_FALSE(pt->selected);
    for (Polygon *poly : obj->layers.at(0).polygons) EXPECT_FALSE(poly->selected);
    EXPECT_TRUE(impl().violations.empty());
}

TEST_F(EditTest, InfoRecordsDescribeTheElement) {
    for (uint32_t major : {8u, 9u}) {
        SetMajor(major);
        MeshEditOp *e = Begin();
        // Two records are requested before either is read, so a host that reused one buffer for
        // its answers would show the bone's data in a.
        EDPolygonInfo *a = e->polyInfo(e->state, Id(tri[0]));
        EDPolygonInfo *b = e->polyInfo(e->state, Id(bone[1]));
        ASSERT_TRUE(a && b);
        // An earlier record stays valid while later ones are asked for.
        EXPECT_EQ(a->numPnts, 3);
        EXPECT_EQ(a->points[2], Id(p[2]));
        EXPECT_STREQ(a->surface, "skin");
        EXPECT_EQ(a->type, LWPOLTYPE_FACE);
        EXPECT_EQ(b->type, LWPOLTYPE_BONE);
        // A polygon without a surface tag gives a null surface, not an empty string, so a reader
        // has to test it before comparing names.
        EXPECT_EQ(b->surface, nullptr);
        EXPECT_EQ(b->points[0], Id(p[3]));
        EDPointInfo *pi = e->pointInfo(e->state, Id(p[1]));
        ASSERT_NE(pi, nullptr);
        EXPECT_EQ(pi->position[0], 1.0);
        // Foreign identifiers, and a point passed as a polygon, are refused.
        int local = 0;
        // Two sorts of wrong id: the address of a local variable, which the host never gave out,
        // and a real point where a polygon belongs. Functions that return a record answer null,
        // while polTag answers with an error code.
        EXPECT_EQ(e->polyInfo(e->state, reinterpret_cast<LWPolID>(&local)), nullptr);
        EXPECT_EQ(e->polyInfo(e->state, reinterpret_cast<LWPolID>(p[0])), nullptr);
        EXPECT_EQ(e->polTag(e->state, reinterpret_cast<LWPolID>(p[0]), LWPTAG_PMDX, "1"),
                  EDERR_BADARGS);
        e->done(e->state, EDERR_USERABORT, 0);
    }
}

// Each case changes the object one way inside an edit begun with select.
struct EditCase {
    const char *name;
    // Run more than once against the same object: in an edit that is aborted, again in one that is
    // committed, and together with other cases in a shared edit. A change must therefore work from
    // the restored state and must not end the edit itself.
    std::function<void(EditTest &, MeshEditOp *)> change;
    // A case that changes the selection has to name a code with OPSEL_MODIFY, since the host
    // refuses pntSelect and polSelect in other edits, and refuses mesh changes in that one.
    int select = OPSEL_GLOBAL;
};

// The parameter is an index into kEdits; the case's name reaches the output through SCOPED_TRACE.
class TransactionTest : public EditTest, public ::testing::WithParamInterface<int> {};

const EditCase kEdits[] = {
    {"tag set", [](EditTest &t, MeshEditOp *e) {
         EXPECT_EQ(e->polTag(e->state, Id(t.bone[1]), LWID_('P', 'M', 'D', 'X'), "1"), EDERR_NONE);
     }},
    {"tag replaced", [](EditTest &t, MeshEditOp *e) {
         e->polTag(e->state, Id(t.bone[0]), LWID_('P', 'M', 'D', 'B'), "3 0 7 0");
     }},
    {"tag removed", [](EditTest &t, MeshEditOp *e) {
         EXPECT_EQ(e->polTag(e->state, Id(t.tri[0]), LWPTAG_SURF, nullptr), EDERR_NONE);
     }},
    {"polygon selected", [](EditTest &t, MeshEditOp *e) {
         EXPECT_EQ(e->polSelect(e->state, Id(t.tri[1]), 1), EDERR_NONE);
     }, OPSEL_DIRECT | OPSEL_MODIFY},
    {"point selected", [](EditTest &t, MeshEditOp *e) {
         // No point is selected beforehand, so under OPSEL_USER p[3] already counts as selected
         // through the implicit selection. The commit must still turn the explicit call into a
         // real selection, or the object would look unchanged.
         EXPECT_EQ(e->pntSelect(e->state, Id(t.p[3]), 1), EDERR_NONE);
     }, OPSEL_USER | OPSEL_MODIFY},
    {"point and face added", [](EditTest &t, MeshEditOp *e) {
         double xyz[3] = {2, 2, 2};
         LWPntID n = e->addPoint(e->state, xyz);
         LWPntID corners[3] = {Id(t.p[0]), Id(t.p[1]), n};
         EXPECT_NE(e->addFace(e->state, "new", 3, corners), nullptr);
     }},
    {"map created", [](EditTest &t, MeshEditOp *e) {
         float uv[2] = {0.25f, 0.5f};
         EXPECT_EQ(e->pntVMap(e->state, Id(t.p[0]), LWVMAP_TXUV, "Texture", 2, uv), EDERR_NONE);
     }},
    // Changes to the edit's own elements are taken back with them.
    {"new point and face with values and tags", [](EditTest &t, MeshEditOp *e) {
         double xyz[3] = {3, 1, 2};
         LWPntID n = e->addPoint(e->state, xyz);
         float normal[3] = {0, 1, 0}, uv[2] = {0.5f, 0.5f};
         EXPECT_EQ(e->pntVMap(e->state, n, LWVMAP_NORM, "PMDNormal", 3, normal), EDERR_NONE);
         EXPECT_EQ(e->pntVMap(e->state, n, LWVMAP_TXUV, "Texture", 2, uv), EDERR_NONE);
         LWPntID corners[3] = {Id(t.p[0]), Id(t.p[1]), n};
         LWPolID f = e->addFace(e->state, "new", 3, corners);
         // The new face has no LWPTAG_COLR tag, so this removal has nothing to do and must still
         // succeed, on an element that exists just within this edit.
         EXPECT_EQ(e->polTag(e->state, f, LWPTAG_COLR, nullptr), EDERR_NONE);
         EXPECT_EQ(e->polTag(e->state, f, LWPTAG_PART, "part"), EDERR_NONE);
     }},
    {"map value changed and removed", [](EditTest &t, MeshEditOp *e) {
         // Touches the two values that TransactionTest stores beforehand: p[0] goes from {1, 0, 0}
         // to {0, 0, 1}, and the null pointer removes the value of p[1]. An abort has to bring
         // back both the overwritten value and the removed one.
         float n1[3] = {0, 0, 1};
         e->pntVMap(e->state, Id(t.p[0]), LWVMAP_NORM, "PMDNormal", 3, n1);
         e->pntVMap(e->state, Id(t.p[1]), LWVMAP_NORM, "PMDNormal", 3, nullptr);
     }},
};

TEST_P(TransactionTest, AbortDiscardsAndCommitKeeps) {
    const EditCase &c = kEdits[GetParam()];
    SCOPED_TRACE(c.name);
    // A map that exists before, for the value cases.
    hostsim::VMap *norm = obj->GetVMap(LWVMAP_NORM, "PMDNormal", 3);
    norm->values[p[0]] = {1, 0, 0};
    norm->values[p[1]] = {0, 1, 0};
    // Gives the selection cases something to start from, so an abort has to restore an existing
    // selection and not merely an empty one.
    bone[0]->selected = true;
    const std::string before = Dump();

    MeshEditOp *e = Begin(c.select);
    c.change(*this, e);
    e->done(e->state, EDERR_USERABORT, 0);
    // The aborted run comes first because it must leave exactly the state that the committed run
    // starts from; the other way round, the change would already be in place.
    EXPECT_EQ(Dump(), before);

    e = Begin(c.select);
    c.change(*this, e);
    e->done(e->state, EDERR_NONE, 0);
    const std::string after = Dump();
    // Guards the check above: a change that did nothing would pass the abort test without proving
    // anything.
    EXPECT_NE(after, before);

    // A later edit that aborts leaves the committed state alone.
    e = Begin();
    e->done(e->state, EDERR_USERABORT, 0);
    EXPECT_EQ(Dump(), after);
    EXPECT_EQ(impl().openEdits, 0);
    EXPECT_TRUE(impl().violations.empty());
}

// The range follows the size of kEdits, so an entry added to the table is run without any change
// here.
INSTANTIATE_TEST_SUITE_P(Edits, TransactionTest,
                         ::testing::Range(0, static_cast<int>(std::size(kEdits))));

TEST_F(EditTest, AbortUndoesEverySortOfChangeAtOnce) {
    const std::string before = Dump();
    for (bool modify : {false, true}) {
        // Two passes, because mesh changes and selection changes cannot share an edit. The code
        // given here replaces the one in each case; of that, only the OPSEL_MODIFY bit is used, to
        // sort the cases into their pass.
        MeshEditOp *e = Begin(modify ? OPSEL_DIRECT | OPSEL_MODIFY : OPSEL_GLOBAL);
        for (const EditCase &c : kEdits)
            if (((c.select & OPSEL_MODIFY) != 0) == modify) c.change(*this, e);
        // Repeated changes of one element unwind to the first state.
        if (modify) e->polSelect(e->state, Id(tri[1]), 0);
        else e->polTag(e->state, Id(bone[1]), LWPTAG_PMDX, "2");
        e->done(e->state, EDERR_USERABORT, 0);
        EXPECT_EQ(Dump(), before);
    }
    // Two of the cases write to this map, which did not exist before, so undoing them means
    // removing the map itself and not just its values.
    EXPECT_EQ(obj->FindVMap(LWVMAP_TXUV, "Texture"), nullptr);
    EXPECT_TRUE(impl().violations.empty());
}

// Changing the mesh and changing the selection are edits of their own kinds.
TEST_F(EditTest, SelectionChangesOnlyInModifyEditsAndNothingElseThere) {
    const float uv[2] = {0, 0};
    const double xyz[3] = {1, 1, 1};
    // All three corners lie in layer 0 and the other arguments are valid too, so a refusal can
    // come only from the kind of edit.
    const LWPntID corners[3] = {Id(p[0]), Id(p[1]), Id(p[3])};
    struct Case {
        const char *operation;
        bool selection;  // changes the selection
        // Brings two styles of result to one: four of the operations return an error code, while
        // addPoint and addFace return an id or null.
        std::function<bool(MeshEditOp *)> call;  // true: it took effect
    } cases[] = {
        {"pntSelect", true, [&](MeshEditOp *e) { return e->pntSelect(e->state, Id(p[1]), 1) == EDERR_NONE; }},
        {"polSelect", true, [&](MeshEditOp *e) { return e->polSelect(e->state, Id(tri[0]), 1) == EDERR_NONE; }},
        {"polTag", false, [&](MeshEditOp *e) { return e->polTag(e->state, Id(tri[0]), LWPTAG_PMDX, "1") == EDERR_NONE; }},
        {"pntVMap", false, [&](MeshEditOp *e) { return e->pntVMap(e->state, Id(p[0]), LWVMAP_TXUV, "Texture", 2, const_cast<float *>(uv)) == EDERR_NONE; }},
        {"addPoint", false, [&](MeshEditOp *e) { return e->addPoint(e->state, const_cast<double *>(xyz)) != nullptr; }},
        {"addFace", false, [&](MeshEditOp *e) { return e->addFace(e->state, nullptr, 3, corners) != nullptr; }},
    };
    for (const Case &c : cases) {
        for (int select : {OPSEL_GLOBAL, OPSEL_USER, OPSEL_DIRECT, OPSEL_GLOBAL | OPSEL_MODIFY,
                           OPSEL_USER | OPSEL_MODIFY, OPSEL_DIRECT | OPSEL_MODIFY}) {
            SCOPED_TRACE(testing::Message() << c.operation << " in edit " << select);
            const bool modify = (select & OPSEL_MODIFY) != 0;
            // Cleared for every combination, so the expected single violation can only come from
            // this call and not from the refusal before it.
            host.ClearContractViolations();
            MeshEditOp *e = Begin(select);
            ASSERT_NE(e, nullptr);
            // A call takes effect when the kind of edit and the kind of change agree. For
            // pntSelect under OPSEL_USER, modify is false and selection is true, so it is refused;
            // for polTag under the same code both are false, so it works.
            EXPECT_EQ(c.call(e), modify == c.selection);
            e->done(e->state, EDERR_USERABORT, 0);
            if (modify == c.selection) {
                EXPECT_TRUE(host.ContractViolations().empty());
            } else {
                ASSERT_EQ(host.ContractViolations().size(), 1u);
                EXPECT_EQ(host.ContractViolations()[0],
                          std::string("mesh edit ") + c.operation +
                              (modify ? " called in an OPSEL_MODIFY edit"
                                      : " called outside an OPSEL_MODIFY edit"));
            }
        }
    }
    // The last combination, addFace in an OPSEL_MODIFY edit, is a refusal and leaves its expected
    // violation on the host.
    host.ClearContractViolations();
}

TEST_F(EditTest, IdentifiersStayValidAcrossEdits) {
    Collected first;
    MeshEditOp *e = Begin();
    e->fastPolyScan(e->state, CollectPolyFast, &first, OPLYR_FG, 0);
    double xyz[3] = {9, 9, 9};
    // Valid until the abort on the next line; the id is kept on purpose to be tried in a later
    // edit.
    LWPntID dropped = e->addPoint(e->state, xyz);
    e->done(e->state, EDERR_USERABORT, 0);

    e = Begin(OPSEL_DIRECT);
    for (LWPolID id : first.polys) EXPECT_EQ(e->polTag(e->state, id, LWPTAG_PMDX, "0"), EDERR_NONE);
    // An element of a discarded edit is gone: its identifier is refused.
    EXPECT_EQ(e->pointInfo(e->state, dropped), nullptr);
    float v[3] = {1, 2, 3};
    EXPECT_EQ(e->pntVMap(e->state, dropped, LWVMAP_NORM, "PMDNormal", 3, v), EDERR_BADARGS);
    e->done(e->state, EDERR_NONE, 0);
    for (Polygon *poly : {tri[0], bone[0], tri[1], bone[1]}) ASSERT_NE(poly->Tag(LWPTAG_PMDX), nullptr);
    // Still the 4 points of the fixture: neither the aborted addPoint nor the refused pntVMap on
    // its id left anything behind in the committed layer.
    EXPECT_EQ(obj->layers.at(0).points.size(), 4u);
}

TEST_F(EditTest, TagsReadWhatWasWrittenAndNullRemoves) {
    MeshEditOp *e = Begin();
    EXPECT_STREQ(e->polyTag(e->state, Id(bone[0]), LWPTAG_PMDB), "-1 1 0 0");
    EXPECT_EQ(e->polyTag(e->state, Id(bone[1]), LWPTAG_PMDB), nullptr);
    // Writing back the very text the host handed out.
    const char *text = e->polyTag(e->state, Id(bone[0]), LWPTAG_PMDB);
    // The text may be the very storage of the tag being replaced, so the host has to take the new
    // value before it lets go of the old one.
    e->polTag(e->state, Id(bone[0]), LWPTAG_PMDB, text);
    EXPECT_STREQ(e->polyTag(e->state, Id(bone[0]), LWPTAG_PMDB), "-1 1 0 0");
    e->polTag(e->state, Id(bone[0]), LWPTAG_COLR, "Blue");
    EXPECT_STREQ(e->polyTag(e->state, Id(bone[0]), LWPTAG_COLR), "Blue");
    e->polTag(e->state, Id(bone[0]), LWPTAG_COLR, nullptr);
    EXPECT_EQ(e->polyTag(e->state, Id(bone[0]), LWPTAG_COLR), nullptr);
    // Removing an absent tag is no error.
    EXPECT_EQ(e->polTag(e->state, Id(tri[1]), LWPTAG_COLR, nullptr), EDERR_NONE);
    e->done(e->state, EDERR_NONE, EDSELM_CLEARCURRENT);
    // Set and removed within one edit, the tag must be absent after the commit as well; the scene
    // is read directly here, as the edit is over.
    EXPECT_EQ(bone[0]->Tag(LWPTAG_COLR), nullptr);
    EXPECT_EQ(*bone[0]->Tag(LWPTAG_PMDB), "-1 1 0 0");
}

TEST_F(EditTest, AddedElementsGoToTheFirstForegroundLayer) {
    host.scene().foreground = {1};
    MeshEditOp *e = Begin();
    double xyz[3] = {1, 2, 3};
    LWPntID a = e->addPoint(e->state, xyz);
    LWPntID bad[2] = {a, reinterpret_cast<LWPntID>(tri[0])};
    // A polygon id among the points is refused, and so is a count of 0 on the next line. addFace
    // has no error code, so null is the sign of failure.
    EXPECT_EQ(e->addFace(e->state, "s", 2, bad), nullptr);
    EXPECT_EQ(e->addFace(e->state, "s", 0, bad), nullptr);
    double xyz2[3] = {4, 5, 6};
    LWPntID b = e->addPoint(e->state, xyz2);
    // A polygon holds points of its own layer only: p[0] lies in layer 0.
    LWPntID mixed[3] = {a, Id(distant), Id(p[0])};
    EXPECT_EQ(e->addFace(e->state, "matA", 3, mixed), nullptr);
    LWPntID corners[3] = {a, Id(distant), b};
    LWPolID f = e->addFace(e->state, "matA", 3, corners);
    ASSERT_NE(f, nullptr);
    // back and the new face make 2: none of the three refused calls left a polygon behind.
    EXPECT_EQ(e->polyCount(e->state, OPLYR_FG, EDCOUNT_ALL), 2);
    EXPECT_STREQ(e->polyInfo(e->state, f)->surface, "matA");
    e->done(e->state, EDERR_NONE, 0);
    ASSERT_EQ(obj->layers.at(1).polygons.size(), 2u);
    Polygon *made = obj->layers.at(1).polygons.back();
    EXPECT_EQ(made->type, LWPOLTYPE_FACE);
    EXPECT_EQ(*made->Tag(LWPTAG_SURF), "matA");
    const auto &points = obj->layers.at(1).points;
    // distant was there first, and a and b follow in the order they were added, so index 1 has the
    // z of xyz (3) and index 2 that of xyz2 (6).
    ASSERT_EQ(points.size(), 3u);
    EXPECT_EQ(points[1]->pos[2], 3.0f);
    EXPECT_EQ(points[2]->pos[2], 6.0f);
}

// With two foreground layers the first is the primary one: only there can
// geometry be made or changed; the other is read as usual.
TEST_F(EditTest, OnlyThePrimaryLayerChanges) {
    host.scene().foreground = {0, 1};
    MeshEditOp *e = Begin();
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->layerNum, 0);
    float n[3] = {0, 0, 1};
    // The polygon is visible to the edit but not in its primary layer, hence EDERR_BADLAYER and
    // not the EDERR_BADARGS given for an unknown id.
    EXPECT_EQ(e->polTag(e->state, Id(back), LWPTAG_PMDX, "1"), EDERR_BADLAYER);
    EXPECT_EQ(e->pntVMap(e->state, Id(distant), LWVMAP_NORM, "PMDNormal", 3, n), EDERR_BADLAYER);
    const LWPntID corners[3] = {Id(p[0]), Id(p[1]), Id(distant)};
    EXPECT_EQ(e->addFace(e->state, nullptr, 3, corners), nullptr);
    EXPECT_STREQ(e->polyTag(e->state, Id(back), LWPTAG_PMDX), nullptr);
    EXPECT_EQ(e->polTag(e->state, Id(tri[0]), LWPTAG_PMDX, "1"), EDERR_NONE);
    EXPECT_EQ(e->pntVMap(e->state, Id(p[0]), LWVMAP_NORM, "PMDNormal", 3, n), EDERR_NONE);
    EXPECT_EQ(e->polyCount(e->state, OPLYR_FG, EDCOUNT_ALL), 5);
    e->done(e->state, EDERR_NONE, 0);
    EXPECT_EQ(back->Tag(LWPTAG_PMDX), nullptr);
    // The map exists because the write to p[0] succeeded; the refused write must not have left an
    // entry for distant in it.
    EXPECT_EQ(obj->FindVMap(LWVMAP_NORM, "PMDNormal")->values.count(distant), 0u);
    EXPECT_EQ(*tri[0]->Tag(LWPTAG_PMDX), "1");
    EXPECT_TRUE(impl().violations.empty());
}

// A selection code the host does not have begins no edit.
TEST_F(EditTest, UnknownSelectionCodesBeginNoEdit) {
    // The last value joins an unknown code with the valid modify bit, so the host must judge the
    // code apart from that bit. The message still quotes the whole number as it was passed.
    for (int select : {3, 7, -1, 3 | OPSEL_MODIFY}) {
        SCOPED_TRACE(select);
        host.ClearContractViolations();
        EXPECT_EQ(Begin(select), nullptr);
        EXPECT_EQ(impl().openEdits, 0);
        ASSERT_EQ(impl().violations.size(), 1u);
        EXPECT_EQ(impl().violations[0], "editBegin called with selection " + std::to_string(select));
    }
    host.ClearContractViolations();
}

// As the host does, pointVGet writes the map's whole dimension, also where
// fewer values were stored, and nothing beyond it.
TEST_F(EditTest, PointValuesComeAsTheWholeDimension) {
    obj->GetVMap(LWVMAP_NORM, "wide", 16)->values[p[0]] = {1, 2};
    MeshEditOp *e = Begin(OPSEL_USER);
    ASSERT_NE(e->pointVSet(e->state, nullptr, LWVMAP_NORM, "wide"), nullptr);
    // One float more than the dimension, all set to 7. The map stores 2 of its 16 values, so the
    // result must be 1, 2, fourteen zeros and the untouched 7 at the end; a caller's buffer needs
    // room for the full dimension.
    std::vector<float> out(17, 7.0f);
    ASSERT_EQ(e->pointVGet(e->state, Id(p[0]), out.data()), 1);
    std::vector<float> expected(16, 0.0f);
    expected[0] = 1, expected[1] = 2;
    expected.push_back(7.0f);
    EXPECT_EQ(out, expected);
    e->done(e->state, EDERR_USERABORT, 0);
}

TEST_F(EditTest, PointMapsSetSelectAndRead) {
    MeshEditOp *e = Begin(OPSEL_USER);
    EXPECT_EQ(e->pointVSet(e->state, nullptr, LWVMAP_NORM, "PMDNormal"), nullptr);
    float out[3] = {7, 7, 7};
    EXPECT_EQ(e->pointVGet(e->state, Id(p[0]), out), 0);  // no map chosen

    float n[3] = {0, 1, 0};
    ASSERT_EQ(e->pntVMap(e->state, Id(p[0]), LWVMAP_NORM, "PMDNormal", 3, n), EDERR_NONE);
    void *map = e->pointVSet(e->state, nullptr, LWVMAP_NORM, "PMDNormal");
    ASSERT_NE(map, nullptr);
    EXPECT_EQ(e->pointVSet(e->state, nullptr, LWVMAP_TXUV, "PMDNormal"), nullptr);  // type matters
    // Passing a map's handle chooses it without type or name. That makes the reads below
    // independent of whatever the failed lookup before it left chosen.
    EXPECT_EQ(e->pointVSet(e->state, map, 0, nullptr), map);
    EXPECT_EQ(e->pointVGet(e->state, Id(p[0]), out), 1);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(e->pointVGet(e->state, Id(p[1]), out), 0);
    EDPointInfo *info = e->pointInfo(e->state, Id(p[0]));
    // The info record shows the point's values in the map chosen by pointVSet, so the map has to
    // be chosen before pointInfo is called.
    ASSERT_NE(info->vmapVec, nullptr);
    EXPECT_EQ(info->vmapVec[1], 1.0f);

    e->pntVMap(e->state, Id(p[0]), LWVMAP_NORM, "PMDNormal", 3, nullptr);
    EXPECT_EQ(e->pointVGet(e->state, Id(p[0]), out), 0);
    // Removing from a map that does not exist creates none.
    EXPECT_EQ(e->pntVMap(e->state, Id(p[0]), LWVMAP_RGBA, "none", 4, nullptr), EDERR_NONE);
    e->done(e->state, EDERR_NONE, 0);
    EXPECT_EQ(obj->FindVMap(LWVMAP_RGBA, "none"), nullptr);
    ASSERT_NE(obj->FindVMap(LWVMAP_NORM, "PMDNormal"), nullptr);
    // Removing the last value empties the map but does not delete it, which is why the next edit
    // can still find it by name.
    EXPECT_TRUE(obj->FindVMap(LWVMAP_NORM, "PMDNormal")->values.empty());

    // A map a later edit finds by name is the one an earlier edit made.
    e = Begin();
    EXPECT_EQ(e->pointVSet(e->state, nullptr, LWVMAP_NORM, "PMDNormal"), map);
    e->done(e->state, EDERR_USERABORT, 0);
}

TEST_F(EditTest, ClearCurrentReplacesTheOldSelectionWhileZeroKeepsIt) {
    struct Case {
        int selm;
        bool oldPolyKept, oldPointKept;
    } cases[] = {{0, true, true}, {EDSELM_CLEARCURRENT, false, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.selm);
        // Every flag is set afresh for each case, bone[1] to false included, since the round
        // before committed its selection to these same elements.
        tri[0]->selected = true;
        bone[1]->selected = false;
        tri[1]->selected = true;
        p[0]->selected = true;
        back->selected = true;  // background: not the edit's selection
        MeshEditOp *e = Begin(OPSEL_DIRECT | OPSEL_MODIFY);
        e->polSelect(e->state, Id(bone[1]), 1);
        e->polSelect(e->state, Id(tri[1]), 1);  // named again: stays
        e->done(e->state, EDERR_NONE, c.selm);
        EXPECT_TRUE(bone[1]->selected);
        EXPECT_TRUE(tri[1]->selected);
        EXPECT_EQ(tri[0]->selected, c.oldPolyKept);
        // The edit named polygons alone, yet EDSELM_CLEARCURRENT drops the old point selection
        // too.
        EXPECT_EQ(p[0]->selected, c.oldPointKept);
        EXPECT_TRUE(back->selected);
    }
    EXPECT_EQ(impl().editSelections.back(), OPSEL_DIRECT | OPSEL_MODIFY);
}

TEST_F(EditTest, ContractCountersAndScriptedFailures) {
    MeshEditOp *a = Begin();
    EXPECT_EQ(impl().openEdits, 1);
    // One edit at a time: a second one while the first is open is refused.
    EXPECT_EQ(Begin(OPSEL_USER), nullptr);
    EXPECT_EQ(impl().openEdits, 1);
    ASSERT_EQ(impl().violations.size(), 1u);
    EXPECT_EQ(impl().violations[0], "editBegin called while a mesh edit is open");
    impl().violations.clear();
    a->done(a->state, EDERR_USERABORT, 0);
    MeshEditOp *b = Begin(OPSEL_USER);
    ASSERT_NE(b, nullptr);
    b->done(b->state, EDERR_NONE, 0);
    EXPECT_EQ(impl().openEdits, 0);
    EXPECT_TRUE(impl().violations.empty());
    // A second done on the same edit is a breach, not a crash.
    a->done(a->state, EDERR_NONE, 0);
    // The late call is made through an edit that has ended, with another begun and ended since, so
    // the host must keep the ended edit recognisable. The open count must stay at 0 and not drop
    // below it.
    EXPECT_EQ(impl().violations.size(), 1u);
    EXPECT_EQ(impl().openEdits, 0);

    // Counted from this call on: the first Begin works, the second gives null, and the third works
    // again, so the failure happens once.
    host.FailEditBegin(2);
    MeshEditOp *first = Begin();
    EXPECT_NE(first, nullptr);
    first->done(first->state, EDERR_USERABORT, 0);
    EXPECT_EQ(Begin(), nullptr);
    MeshEditOp *third = Begin();
    EXPECT_NE(third, nullptr);
    // Refused attempts are recorded too: a, the one tried while a was open, b, first, the scripted
    // failure and third make 6.
    EXPECT_EQ(impl().editSelections.size(), 6u);

    // Left open after an activation: a breach, and the host ends them,
    // discarding their changes.
    third->polTag(third->state, Id(tri[1]), LWPTAG_COLR, "Blue");
    impl().CheckContract("PMD_Test");
    EXPECT_EQ(impl().violations.size(), 2u);
    EXPECT_EQ(impl().openEdits, 0);
    EXPECT_EQ(tri[1]->Tag(LWPTAG_COLR), nullptr);
    // The first check already ended the open edit, so checking again must not report it a second
    // time: the count stays at 2.
    impl().CheckContract("PMD_Test");
    EXPECT_EQ(impl().violations.size(), 2u);
}

TEST_F(EditTest, NoCurrentObjectNoEdit) {
    // With -1 no object is current. Begin gives null and the open count stays at 0, so there is no
    // edit on which done would have to be called.
    host.scene().current = -1;
    EXPECT_EQ(Begin(), nullptr);
    EXPECT_EQ(impl().openEdits, 0);
}

}  // namespace
}  // namespace hsedit
