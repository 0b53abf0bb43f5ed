// PMD_PntNorm: Set and Clear of the "PMDNormal" values of selected points.
#include <gtest/gtest.h>

#include "tests/bonetools/bone_fixture.h"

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

TEST_P(PointNormal, SetWithoutSelectedPointsWritesNothing) {
    BoneHost b(GetParam());
    Flat(b);
    b.Answer(Action(0));
    ASSERT_EQ(b.Run("PMD_PntNorm"), 0);
    const hostsim::VMap *map = Normals(b);
    EXPECT_TRUE(map == nullptr || map->values.empty());
    EXPECT_TRUE(b.host().Messages().empty());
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
