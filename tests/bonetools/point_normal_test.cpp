// PMD_PntNorm: Set and Clear of the "PMDNormal" values of selected points.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/bonetools/bone_fixture.h"
#include "tests/support/host_normal.h"

namespace bonetest {
namespace {

using hostsim::ControlValue;
using hostsim::PanelAnswer;

PanelAnswer Action(int action) {
    PanelAnswer a;
    a.values["Point Normal"] = ControlValue::OfInt(action);
    return a;
}

struct Mesh {
    hostsim::Point *p[4];
};

// Two triangles in the plane z = 0 facing +z, and one loose point.
Mesh Flat(BoneHost &b) {
    Mesh m;
    m.p[0] = b.Pt(0, 0, 0);
    m.p[1] = b.Pt(1, 0, 0);
    m.p[2] = b.Pt(0, 1, 0);
    m.p[3] = b.Pt(1, 1, 0);
    b.object().AddPolygon(0, LWPOLTYPE_FACE, {m.p[0], m.p[1], m.p[2]});
    b.object().AddPolygon(0, LWPOLTYPE_FACE, {m.p[1], m.p[3], m.p[2]});
    return m;
}

const hostsim::VMap *Normals(BoneHost &b) { return b.object().FindVMap(LWVMAP_NORM, "PMDNormal"); }

class PointNormal : public BothHosts {};

TEST_P(PointNormal, SetWritesTheSmoothNormalOfSelectedPointsOnly) {
    BoneHost b(GetParam());
    Mesh m = Flat(b);
    hostsim::VMap *map = b.object().GetVMap(LWVMAP_NORM, "PMDNormal", 3);
    map->values[m.p[1]] = {1, 0, 0};
    map->values[m.p[3]] = {0, 1, 0};
    m.p[1]->selected = m.p[2]->selected = true;
    b.Answer(Action(0));
    ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
    for (int i : {1, 2}) {
        ASSERT_EQ(map->values.count(m.p[i]), 1u) << i;
        const std::vector<float> &n = map->values.at(m.p[i]);
        ASSERT_EQ(n.size(), 3u);
        EXPECT_NEAR(n[0], 0, 1e-6);
        EXPECT_NEAR(n[1], 0, 1e-6);
        EXPECT_NEAR(n[2], 1, 1e-6);
    }
    EXPECT_EQ(map->values.count(m.p[0]), 0u);
    EXPECT_EQ(map->values.at(m.p[3]), (std::vector<float>{0, 1, 0}));

    const hostsim::PanelRecord *p = b.LastPanel();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->title, "PntNormal Set/Clr");
    EXPECT_EQ(p->w, 170);
    EXPECT_EQ(p->h, 60);
    ASSERT_EQ(p->controls.size(), 1u);
    EXPECT_EQ(p->controls[0].type, "ChoiceControl");
    EXPECT_EQ(p->controls[0].label, "Point Normal");
    EXPECT_EQ(p->controls[0].items, (std::vector<std::string>{" Set", "Clear"}));
    EXPECT_EQ(p->controls[0].vertical, 0);
}

// Nothing selected is the user's implicit selection of everything: both
// actions reach every point of the foreground layer, and nothing beyond it.
TEST_P(PointNormal, WithNothingSelectedBothActionsReachEveryPointOfTheLayer) {
    for (int action : {0, 1}) {
        SCOPED_TRACE(action ? "Clear" : "Set");
        BoneHost b(GetParam());
        Mesh m = Flat(b);
        hostsim::Point *loose = b.Pt(3, 3, 3);
        hostsim::Point *behind = b.Pt(0, 0, 0, 1);
        b.object().AddPolygon(1, LWPOLTYPE_FACE, {behind, b.Pt(1, 0, 0, 1), b.Pt(0, 1, 0, 1)});
        b.host().scene().background = {1};
        hostsim::VMap *map = b.object().GetVMap(LWVMAP_NORM, "PMDNormal", 3);
        map->values[m.p[1]] = {1, 0, 0};
        map->values[behind] = {0, 1, 0};
        b.Answer(Action(action));
        ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
        EXPECT_TRUE(b.host().Messages().empty());
        EXPECT_EQ(map->values.at(behind), (std::vector<float>{0, 1, 0}));
        if (action == 1) {
            for (hostsim::Point *p : {m.p[0], m.p[1], m.p[2], m.p[3], loose})
                EXPECT_EQ(map->values.count(p), 0u);
            continue;
        }
        for (hostsim::Point *p : m.p) {
            ASSERT_EQ(map->values.count(p), 1u);
            EXPECT_EQ(map->values.at(p), (std::vector<float>{0, 0, 1}));
        }
        // A point on no polygon has no normal to give: it gets a zero vector.
        ASSERT_EQ(map->values.count(loose), 1u);
        EXPECT_EQ(map->values.at(loose), (std::vector<float>{0, 0, 0}));
    }
}

// Host 9 gives point normals of its own, which need not be the exporter's
// sum of face normals: the command must write the host's.
TEST_P(PointNormal, SetWritesTheHostsNormalsFromVersionNine) {
    BoneHost b(GetParam());
    // A fan round o: one face +z with a 45 degree corner at o, one face +y
    // with a right angle there.
    hostsim::Point *o = b.Pt(0, 0, 0), *x = b.Pt(1, 0, 0), *xy = b.Pt(1, 1, 0), *z = b.Pt(0, 0, 1);
    b.object().AddPolygon(0, LWPOLTYPE_FACE, {o, x, xy});
    b.object().AddPolygon(0, LWPOLTYPE_FACE, {o, z, x});
    o->selected = true;
    b.Answer(Action(0));
    ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
    const hostsim::VMap *map = Normals(b);
    ASSERT_NE(map, nullptr);
    ASSERT_EQ(map->values.count(o), 1u);
    const std::vector<float> &written = map->values.at(o);
    ASSERT_EQ(written.size(), 3u);
    const float h = static_cast<float>(1.0 / std::sqrt(2.0));
    const std::vector<float> faceSum = {0, h, h};  // the unweighted sum of the two faces
    std::vector<float> expected = faceSum;
    if (GetParam() >= 9) {
        expected = testsupport::HostPointNormal(0, 0, o);
        ASSERT_EQ(expected.size(), 3u);
        // The case tells the two apart.
        EXPECT_GT(std::fabs(expected[2] - faceSum[2]), 0.1f);
    }
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(written[k], expected[k], 1e-6) << k;
}

TEST_P(PointNormal, ClearRemovesExactlyTheSelectedValues) {
    BoneHost b(GetParam());
    Mesh m = Flat(b);
    hostsim::VMap *map = b.object().GetVMap(LWVMAP_NORM, "PMDNormal", 3);
    map->values[m.p[0]] = {0, 0, 1};
    map->values[m.p[1]] = {0, 0, 1};
    map->values[m.p[3]] = {0, 0, 1};
    m.p[0]->selected = m.p[2]->selected = m.p[3]->selected = true;
    b.Answer(Action(1));
    ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
    EXPECT_EQ(map->values.count(m.p[0]), 0u);
    EXPECT_EQ(map->values.count(m.p[1]), 1u);
    EXPECT_EQ(map->values.count(m.p[2]), 0u);
    EXPECT_EQ(map->values.count(m.p[3]), 0u);
}

TEST_P(PointNormal, NothingHappensWithoutPolygonsMapOrOk) {
    {
        BoneHost b(GetParam());
        hostsim::Point *lone = b.Pt(0, 0, 0);
        lone->selected = true;
        b.Answer(Action(0));
        ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
        EXPECT_EQ(Normals(b), nullptr);
    }
    {
        BoneHost b(GetParam());
        Mesh m = Flat(b);
        m.p[0]->selected = true;
        b.Answer(Action(1));
        ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
        EXPECT_EQ(Normals(b), nullptr);
    }
    {
        BoneHost b(GetParam());
        Mesh m = Flat(b);
        m.p[0]->selected = true;
        PanelAnswer cancel = Action(0);
        cancel.ok = false;
        b.Answer(cancel);
        ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
        EXPECT_EQ(Normals(b), nullptr);
        ASSERT_NE(b.LastPanel(), nullptr);
        EXPECT_EQ(b.LastPanel()->controls[0].value.i, 0);  // starts at Set
    }
}

// An object file may give "PMDNormal" up to 16 values a point; the host
// writes them all. Set puts the normal in the first three and keeps the
// rest; Clear removes the point's values.
TEST_P(PointNormal, MapOfSixteenValuesIsReadAndWrittenWhole) {
    BoneHost b(GetParam());
    Mesh m = Flat(b);
    hostsim::VMap *map = b.object().GetVMap(LWVMAP_NORM, "PMDNormal", 16);
    std::vector<float> wide(16);
    for (int i = 0; i < 16; ++i) wide[i] = float(i + 1);
    for (int i : {0, 1, 3}) map->values[m.p[i]] = wide;
    m.p[0]->selected = m.p[2]->selected = true;
    b.Answer(Action(0));
    ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
    for (int i : {0, 2}) {
        SCOPED_TRACE(i);
        ASSERT_EQ(map->values.count(m.p[i]), 1u);
        std::vector<float> expected(16, 0.0f);
        if (i == 0) expected = wide;  // its values beyond the normal stay
        expected[0] = 0, expected[1] = 0, expected[2] = 1;
        EXPECT_EQ(map->values.at(m.p[i]), expected);
    }
    EXPECT_EQ(map->values.at(m.p[1]), wide);

    m.p[0]->selected = m.p[1]->selected = true;
    m.p[2]->selected = false;
    b.Answer(Action(1));
    ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
    EXPECT_EQ(map->values.count(m.p[0]), 0u);
    EXPECT_EQ(map->values.count(m.p[1]), 0u);
    EXPECT_EQ(map->values.count(m.p[2]), 1u);
    EXPECT_EQ(map->values.at(m.p[3]), wide);
    EXPECT_TRUE(b.host().Messages().empty());
}

INSTANTIATE_TEST_SUITE_P(Generations, PointNormal, ::testing::Values(8, 9), VersionName);

}  // namespace
}  // namespace bonetest
