// Mesh edits: counts, both scan generations, transactions, tags, maps, selection.
#include <functional>
#include <iterator>

#include "tests/hostsim_edit/edit_fixture.h"

namespace hsedit {
namespace {

using hostsim::Point;
using hostsim::Polygon;

struct Collected {
    MeshEditOp *op = nullptr;
    std::vector<LWPolID> polys;
    std::vector<int> flags;
    std::vector<LWPntID> points;
};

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
EDError StopAtSecond(void *data, LWPolID id) {
    auto *c = static_cast<Collected *>(data);
    c->polys.push_back(id);
    return c->polys.size() == 2 ? EDERR_USERABORT : EDERR_NONE;
}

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

    SetMajor(8);
    MeshEditOp *e = Begin();
    EXPECT_EQ(e->fastPolyScan, nullptr);
    EXPECT_EQ(e->fastPointScan, nullptr);
    EXPECT_EQ(e->polyType, nullptr);
    EXPECT_EQ(e->polyFlags, nullptr);
    EXPECT_EQ(e->polyPoints, nullptr);
    Collected old;
    EXPECT_EQ(e->polyScan(e->state, CollectPoly, &old, OPLYR_FG), EDERR_NONE);
    EXPECT_EQ(e->pointScan(e->state, CollectPoint, &old, OPLYR_FG), EDERR_NONE);
    e->done(e->state, EDERR_USERABORT, 0);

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
    ASSERT_EQ(e->polyPoints(e->state, Id(bone[1]), &pts), 2);
    EXPECT_EQ(pts[0], Id(p[3]));
    EXPECT_EQ(pts[1], Id(p[2]));
    // A callback's non-zero result ends the scan and is returned.
    Collected stopped;
    EXPECT_EQ(e->fastPolyScan(e->state, StopAtSecond, &stopped, OPLYR_FG, 0), EDERR_USERABORT);
    EXPECT_EQ(stopped.polys.size(), 2u);
    e->done(e->state, EDERR_USERABORT, 0);
}

TEST_F(EditTest, InfoRecordsDescribeTheElement) {
    for (uint32_t major : {8u, 9u}) {
        SetMajor(major);
        MeshEditOp *e = Begin();
        EDPolygonInfo *a = e->polyInfo(e->state, Id(tri[0]));
        EDPolygonInfo *b = e->polyInfo(e->state, Id(bone[1]));
        ASSERT_TRUE(a && b);
        // An earlier record stays valid while later ones are asked for.
        EXPECT_EQ(a->numPnts, 3);
        EXPECT_EQ(a->points[2], Id(p[2]));
        EXPECT_STREQ(a->surface, "skin");
        EXPECT_EQ(a->type, LWPOLTYPE_FACE);
        EXPECT_EQ(b->type, LWPOLTYPE_BONE);
        EXPECT_EQ(b->surface, nullptr);
        EXPECT_EQ(b->points[0], Id(p[3]));
        EDPointInfo *pi = e->pointInfo(e->state, Id(p[1]));
        ASSERT_NE(pi, nullptr);
        EXPECT_EQ(pi->position[0], 1.0);
        // Foreign identifiers, and a point passed as a polygon, are refused.
        int local = 0;
        EXPECT_EQ(e->polyInfo(e->state, reinterpret_cast<LWPolID>(&local)), nullptr);
        EXPECT_EQ(e->polyInfo(e->state, reinterpret_cast<LWPolID>(p[0])), nullptr);
        EXPECT_EQ(e->polTag(e->state, reinterpret_cast<LWPolID>(p[0]), LWPTAG_PMDX, "1"),
                  EDERR_BADARGS);
        e->done(e->state, EDERR_USERABORT, 0);
    }
}

// Each case changes the object one way inside an edit.
struct EditCase {
    const char *name;
    std::function<void(EditTest &, MeshEditOp *)> change;
};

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
    {"polygon selected", [](EditTest &t, MeshEditOp *e) { e->polSelect(e->state, Id(t.tri[1]), 1); }},
    {"point selected", [](EditTest &t, MeshEditOp *e) { e->pntSelect(e->state, Id(t.p[3]), 1); }},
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
    {"map value changed and removed", [](EditTest &t, MeshEditOp *e) {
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
    bone[0]->selected = true;
    const std::string before = Dump();

    MeshEditOp *e = Begin();
    c.change(*this, e);
    e->done(e->state, EDERR_USERABORT, 0);
    EXPECT_EQ(Dump(), before);

    e = Begin();
    c.change(*this, e);
    e->done(e->state, EDERR_NONE, 0);
    const std::string after = Dump();
    EXPECT_NE(after, before);

    // A later edit that aborts leaves the committed state alone.
    e = Begin();
    e->done(e->state, EDERR_USERABORT, 0);
    EXPECT_EQ(Dump(), after);
    EXPECT_EQ(impl().openEdits, 0);
}

INSTANTIATE_TEST_SUITE_P(Edits, TransactionTest,
                         ::testing::Range(0, static_cast<int>(std::size(kEdits))));

TEST_F(EditTest, AbortUndoesEverySortOfChangeAtOnce) {
    const std::string before = Dump();
    MeshEditOp *e = Begin();
    for (const EditCase &c : kEdits) c.change(*this, e);
    // Repeated changes of one element unwind to the first state.
    e->polTag(e->state, Id(bone[1]), LWPTAG_PMDX, "2");
    e->polSelect(e->state, Id(tri[1]), 0);
    e->done(e->state, EDERR_USERABORT, 0);
    EXPECT_EQ(Dump(), before);
    EXPECT_EQ(obj->FindVMap(LWVMAP_TXUV, "Texture"), nullptr);
}

TEST_F(EditTest, IdentifiersStayValidAcrossEdits) {
    Collected first;
    MeshEditOp *e = Begin();
    e->fastPolyScan(e->state, CollectPolyFast, &first, OPLYR_FG, 0);
    double xyz[3] = {9, 9, 9};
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
    EXPECT_EQ(obj->layers.at(0).points.size(), 4u);
}

TEST_F(EditTest, TagsReadWhatWasWrittenAndNullRemoves) {
    MeshEditOp *e = Begin();
    EXPECT_STREQ(e->polyTag(e->state, Id(bone[0]), LWPTAG_PMDB), "-1 1 0 0");
    EXPECT_EQ(e->polyTag(e->state, Id(bone[1]), LWPTAG_PMDB), nullptr);
    // Writing back the very text the host handed out.
    const char *text = e->polyTag(e->state, Id(bone[0]), LWPTAG_PMDB);
    e->polTag(e->state, Id(bone[0]), LWPTAG_PMDB, text);
    EXPECT_STREQ(e->polyTag(e->state, Id(bone[0]), LWPTAG_PMDB), "-1 1 0 0");
    e->polTag(e->state, Id(bone[0]), LWPTAG_COLR, "Blue");
    EXPECT_STREQ(e->polyTag(e->state, Id(bone[0]), LWPTAG_COLR), "Blue");
    e->polTag(e->state, Id(bone[0]), LWPTAG_COLR, nullptr);
    EXPECT_EQ(e->polyTag(e->state, Id(bone[0]), LWPTAG_COLR), nullptr);
    // Removing an absent tag is no error.
    EXPECT_EQ(e->polTag(e->state, Id(tri[1]), LWPTAG_COLR, nullptr), EDERR_NONE);
    e->done(e->state, EDERR_NONE, EDSELM_CLEARCURRENT);
    EXPECT_EQ(bone[0]->Tag(LWPTAG_COLR), nullptr);
    EXPECT_EQ(*bone[0]->Tag(LWPTAG_PMDB), "-1 1 0 0");
}

TEST_F(EditTest, AddedElementsGoToTheFirstForegroundLayer) {
    host.scene().foreground = {1};
    MeshEditOp *e = Begin();
    double xyz[3] = {1, 2, 3};
    LWPntID a = e->addPoint(e->state, xyz);
    LWPntID bad[2] = {a, reinterpret_cast<LWPntID>(tri[0])};
    EXPECT_EQ(e->addFace(e->state, "s", 2, bad), nullptr);
    EXPECT_EQ(e->addFace(e->state, "s", 0, bad), nullptr);
    LWPntID corners[3] = {a, Id(distant), Id(p[0])};
    LWPolID f = e->addFace(e->state, "matA", 3, corners);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(e->polyCount(e->state, OPLYR_FG, EDCOUNT_ALL), 2);
    EXPECT_STREQ(e->polyInfo(e->state, f)->surface, "matA");
    e->done(e->state, EDERR_NONE, 0);
    ASSERT_EQ(obj->layers.at(1).polygons.size(), 2u);
    Polygon *made = obj->layers.at(1).polygons.back();
    EXPECT_EQ(made->type, LWPOLTYPE_FACE);
    EXPECT_EQ(*made->Tag(LWPTAG_SURF), "matA");
    EXPECT_EQ(obj->layers.at(1).points.back()->pos[2], 3.0f);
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
    EXPECT_EQ(e->pointVSet(e->state, map, 0, nullptr), map);
    EXPECT_EQ(e->pointVGet(e->state, Id(p[0]), out), 1);
    EXPECT_EQ(out[1], 1.0f);
    EXPECT_EQ(e->pointVGet(e->state, Id(p[1]), out), 0);
    EDPointInfo *info = e->pointInfo(e->state, Id(p[0]));
    ASSERT_NE(info->vmapVec, nullptr);
    EXPECT_EQ(info->vmapVec[1], 1.0f);

    e->pntVMap(e->state, Id(p[0]), LWVMAP_NORM, "PMDNormal", 3, nullptr);
    EXPECT_EQ(e->pointVGet(e->state, Id(p[0]), out), 0);
    // Removing from a map that does not exist creates none.
    EXPECT_EQ(e->pntVMap(e->state, Id(p[0]), LWVMAP_RGBA, "none", 4, nullptr), EDERR_NONE);
    e->done(e->state, EDERR_NONE, 0);
    EXPECT_EQ(obj->FindVMap(LWVMAP_RGBA, "none"), nullptr);
    ASSERT_NE(obj->FindVMap(LWVMAP_NORM, "PMDNormal"), nullptr);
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
        EXPECT_EQ(p[0]->selected, c.oldPointKept);
        EXPECT_TRUE(back->selected);
    }
    EXPECT_EQ(impl().editSelections.back(), OPSEL_DIRECT | OPSEL_MODIFY);
}

TEST_F(EditTest, ContractCountersAndScriptedFailures) {
    MeshEditOp *a = Begin();
    MeshEditOp *b = Begin(OPSEL_USER);
    EXPECT_EQ(impl().openEdits, 2);
    b->done(b->state, EDERR_NONE, 0);
    a->done(a->state, EDERR_USERABORT, 0);
    EXPECT_EQ(impl().openEdits, 0);
    EXPECT_TRUE(impl().violations.empty());
    // A second done on the same edit is a breach, not a crash.
    a->done(a->state, EDERR_NONE, 0);
    EXPECT_EQ(impl().violations.size(), 1u);
    EXPECT_EQ(impl().openEdits, 0);

    host.FailEditBegin(2);
    MeshEditOp *first = Begin();
    EXPECT_NE(first, nullptr);
    EXPECT_EQ(Begin(), nullptr);
    MeshEditOp *third = Begin();
    EXPECT_NE(third, nullptr);
    EXPECT_EQ(impl().editSelections.size(), 5u);

    // Left open after an activation: a breach, and the host ends them,
    // discarding their changes.
    third->polTag(third->state, Id(tri[1]), LWPTAG_COLR, "Blue");
    impl().CheckContract("PMD_Test");
    EXPECT_EQ(impl().violations.size(), 2u);
    EXPECT_EQ(impl().openEdits, 0);
    EXPECT_EQ(tri[1]->Tag(LWPTAG_COLR), nullptr);
    impl().CheckContract("PMD_Test");
    EXPECT_EQ(impl().violations.size(), 2u);
}

TEST_F(EditTest, NoCurrentObjectNoEdit) {
    host.scene().current = -1;
    EXPECT_EQ(Begin(), nullptr);
    EXPECT_EQ(impl().openEdits, 0);
}

}  // namespace
}  // namespace hsedit
