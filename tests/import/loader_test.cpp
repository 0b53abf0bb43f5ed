// The PMD loader through the simulated Modeler: what it declines, the mesh,
// the skelegons and their tags, morphs, marker layers and layer 0.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <set>

#include "objconv/bone_tags.h"
#include "tests/import/loader_fixture.h"

using testpmd::Bone;
using testpmd::Model;
using testpmd::Surface;
using testpmd::Vertex;

namespace {

// Multiplied as double and narrowed once, so 70 gives the float nearest 0.7. The weight tests
// compare with EXPECT_EQ, bit for bit, and a product taken in float could differ from this in its
// last place.
float Percent(int p) { return static_cast<float>(p * 0.01); }

// The smallest model with something in both the mesh and the bone layer: one surface whose count
// of 3 covers the one triangle, and one bone without parent or tip. Tests that compute byte
// offsets rely on these counts.
Model Triangle() {
    Model m;
    m.vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
    m.indices = {0, 1, 2};
    m.surfaces = {Surface(3)};
    m.bones = {Bone("root", -1, 0, 0, 0, 0, 0)};
    return m;
}

TEST_F(LoaderTest, DeclinesWhatIsNotItsOwn) {
    struct Case {
        const char *name;
        uint32_t systemId;
        const char *removed;  // service taken away, or null
        int activation, result;
        bool built;
    };
    const Case cases[] = {
        {"MODEL.PMD", LWSYS_MODELER, nullptr, AFUNC_OK, LWOBJIM_OK, true},
        {"x.PmD", LWSYS_MODELER, nullptr, AFUNC_OK, LWOBJIM_OK, true},
        {"model.pmd.bak", LWSYS_MODELER, nullptr, AFUNC_OK, LWOBJIM_NOREC, false},
        {".pmd", LWSYS_MODELER, nullptr, AFUNC_OK, LWOBJIM_NOREC, false},
        {"a.pmdx", LWSYS_MODELER, nullptr, AFUNC_OK, LWOBJIM_NOREC, false},
        {"a_pmd", LWSYS_MODELER, nullptr, AFUNC_OK, LWOBJIM_NOREC, false},
        {"m.pmd", LWSYS_LAYOUT, nullptr, AFUNC_OK, LWOBJIM_NOREC, false},
        // Only the textures need these, after done: the model still loads.
        {"m.pmd", LWSYS_MODELER, "Scene Objects 4", AFUNC_OK, LWOBJIM_OK, true},
        {"m.pmd", LWSYS_MODELER, "LWM: State Query 3", AFUNC_OK, LWOBJIM_OK, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.name) + (c.removed ? std::string(" without ") + c.removed : ""));
        host_.scene().objects.clear();
        host_.SetSystemId(c.systemId);
        if (c.removed) host_.RemoveService(c.removed);
        // ".pmd" alone is the whole name, with no directory before it; as a
        // file that is not there it would be result 2 if it were read.
        const hostsim::ImportOutcome out = std::strcmp(c.name, ".pmd") == 0
                                               ? host_.ImportObject(c.name)
                                               : Import(Triangle(), c.name);
        if (c.removed) host_.RestoreService(c.removed);
        EXPECT_EQ(out.activation, c.activation);
        EXPECT_EQ(out.result, c.result);
        EXPECT_EQ(out.doneCalled, c.built);
        EXPECT_EQ(LayerOf(1).points.size(), c.built ? 3u : 0u);
    }
}

// Cuts one valid file at three places and expects the label of the record being read there. The
// offsets follow the order in which testpmd::Bytes writes, so a change to Triangle() or to that
// order moves them.
TEST_F(LoaderTest, TruncatedFileReportsItsSectionAndBuildsNothing) {
    Model m = Triangle();
    m.skins = {{"base", 0, {{0, {0, 0, 0}}}}, {"a", 1, {{0, {0, 0, 1}}}}, {"b", 1, {}}};
    const std::vector<unsigned char> whole = testpmd::Bytes(m);
    // The header takes 283 bytes and the vertex count 4, so the first vertex starts at 287.
    const std::size_t vertices = 283 + 4;
    // Adds, in file order, three vertices of 38 bytes, the index count and three 2-byte indices,
    // the surface count and one surface of 70, the bone count and one bone of 39, then the empty
    // ik section's count and the skin count: 287 + 114 + 10 + 74 + 41 + 2 + 2 = 530.
    const std::size_t skins = vertices + 3 * 38 + 4 + 6 + 4 + 70 + 2 + 39 + 2 + 2;
    // The first cut falls ten bytes into the first vertex. The second passes two skins, each a
    // 25-byte head and one 16-byte point, and ends three bytes into the third head, at 530 + 82 +
    // 3 = 615. The last one leaves half of the 4-byte boneDisplay count.
    const std::pair<std::size_t, const char *> cuts[] = {
        {vertices + 10, "vert"},
        {skins + 25 + 16 + 25 + 16 + 3, "skinNum"},
        {whole.size() - 2, "tree childNum"},
    };
    for (const auto &cut : cuts) {
        SCOPED_TRACE(cut.second);
        host_.scene().objects.clear();
        const hostsim::ImportOutcome out =
            ImportBytes(std::vector<unsigned char>(whole.begin(), whole.begin() + cut.first));
        EXPECT_EQ(out.activation, AFUNC_OK);
        EXPECT_EQ(out.result, LWOBJIM_FAILED);
        EXPECT_EQ(out.failure, cut.second);
        EXPECT_FALSE(out.doneCalled);
        // Layers 0 to 3 are the header, mesh, bones and first marker layer, which a model gets
        // even when it has little in it, so one of them existing would show a half-built object.
        for (int layer = 0; layer < 4; ++layer) EXPECT_FALSE(LayerOf(layer).exists) << layer;
    }
    // Messages are not cleared between the cuts, so this covers the three of them: the failure is
    // told through the label alone, with neither an error box nor the closing "Done.".
    EXPECT_TRUE(host_.Messages().empty());
}

// Through the module file: a label cut to the room Modeler gives, nothing
// at all in no room.
TEST_F(LoaderTest, TruncatedFileLabelKeepsToTheFailureRoom) {
    // Cut ten bytes into the first vertex, as in the test above, so the full label is "vert". The
    // room counts the closing NUL: 3 leaves two letters, 5 is the exact fit, and 1 has space for
    // the NUL alone.
    const std::vector<unsigned char> whole = testpmd::Bytes(Triangle());
    const std::string path = dir_.File("cut.pmd");
    ASSERT_TRUE(testsupport::WriteFileBytes(
        path, std::vector<unsigned char>(whole.begin(), whole.begin() + 283 + 4 + 10)));
    const std::pair<int, const char *> rooms[] = {{0, ""}, {1, ""}, {3, "ve"}, {5, "vert"}, {6, "vert"}};
    for (const auto &room : rooms) {
        SCOPED_TRACE(room.first);
        const hostsim::ImportOutcome out = host_.ImportObject(path, room.first);
        EXPECT_EQ(out.result, LWOBJIM_FAILED);
        EXPECT_EQ(out.failure, room.second);
        EXPECT_FALSE(out.doneCalled);
    }
}

// The stored weight is a percentage for the first bone, and the second bone gets the rest. The
// texture map's second value is turned over, so 0.125 in the file becomes 1 - 0.125 = 0.875, while
// the edge flag arrives as 0 or 1 unchanged.
TEST_F(LoaderTest, MeshPointsMapsAndWeights) {
    Model m;
    m.bones = {Bone("b0", -1, 0, 0, 0, 0, 0), Bone("b1", 0, 0, 0, 0, 1, 0),
               Bone("b2", 1, 0, 0, 0, 2, 0)};
    m.vertices = {Vertex(1, 2, 3, 0, 1, 100), Vertex(0, 0, 0, 0, 1, 0),
                  Vertex(0, 0, 0, 2, 2, 60), Vertex(0, 0, 0, 1, 2, 150),
                  Vertex(0, 0, 0, 3, 1, 70)};  // bone 3 is no bone: taken as bone 0
    m.vertices[0].uv[0] = 0.25f, m.vertices[0].uv[1] = 0.125f;
    m.vertices[0].normal[0] = 0.5f;
    m.vertices[1].edgeFlag = 1;
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);

    const hostsim::Layer &mesh = LayerOf(1);
    EXPECT_EQ(mesh.name, "Model");
    ASSERT_EQ(mesh.points.size(), 5u);
    const hostsim::Point *p0 = mesh.points[0];
    EXPECT_EQ(std::vector<float>(p0->pos, p0->pos + 3), std::vector<float>({1, 2, 3}));
    EXPECT_EQ(ValueOf(LWVMAP_TXUV, "Texture", p0), std::vector<float>({0.25f, 0.875f}));
    EXPECT_EQ(ValueOf(LWVMAP_NORM, "PMDNormal", p0), std::vector<float>({0.5f, 1.0f, 0.0f}));
    EXPECT_EQ(ValueOf(LWVMAP_WGHT, "PMDEdgeLine", p0), std::vector<float>({0.0f}));
    EXPECT_EQ(ValueOf(LWVMAP_WGHT, "PMDEdgeLine", mesh.points[1]), std::vector<float>({1.0f}));

    struct Weight {
        int point;
        const char *bone;
        std::vector<float> value;
    };
    // An empty value means the point is not in that bone's map, which is not the same as holding
    // 0. At 100 the second bone gets no entry, yet at 0 the first bone does get one with 0.
    // Nothing is clamped: 150 gives 1.5 and 1 - 1.5 = -0.5.
    const Weight weights[] = {
        {0, "b0", {1.0f}}, {0, "b1", {}},      // 100: the second bone untouched
        {1, "b0", {0.0f}}, {1, "b1", {1.0f}},  // 0
        {2, "b2", {1.0f}},                     // same bone twice: all of the weight
        {3, "b1", {1.5f}}, {3, "b2", {-0.5f}}, // above 100
        {4, "b0", {Percent(70)}}, {4, "b1", {Percent(30)}},
    };
    for (const Weight &w : weights)
        EXPECT_EQ(ValueOf(LWVMAP_WGHT, w.bone, mesh.points[w.point]), w.value)
            << w.point << " " << w.bone;

    // A bone no vertex weights carries no "BNWT".
    m.vertices = {Vertex(0, 0, 0, 1, 0, 100)};
    // From here bone 1 takes the full 100, bone 0 is a second bone left with nothing, and bone 2
    // is not named at all, so only bone 1 may carry the tag.
    host_.scene().objects.clear();
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    const auto bones = Skelegons();
    ASSERT_EQ(bones.size(), 3u);
    EXPECT_EQ(TagOf(bones[0], pmd::kTagBNWT), "(none)");
    EXPECT_EQ(TagOf(bones[1], pmd::kTagBNWT), "b1");
    EXPECT_EQ(TagOf(bones[2], pmd::kTagBNWT), "(none)");
}

// Weight-map names: the bone's own, else the first free "name#n".
TEST_F(LoaderTest, BonesOfOneNameGetWeightMapsOfTheirOwn) {
    Model m;
    const char *names[] = {"a", "a", "a#2", "a", "PMDEdgeLine", "a#2", "b"};
    const char *maps[] = {"a", "a#3", "a#2", "a#4", "PMDEdgeLine#2", "a#2#2", "b"};
    for (const char *name : names) {
        m.bones.push_back(Bone(name, -1, 0, 0, 0, 0, 0));
        const uint16_t b = static_cast<uint16_t>(m.bones.size() - 1);
        m.vertices.push_back(Vertex(float(b), 0, 0, b, b, 100));
    }
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    const auto bones = Skelegons();
    ASSERT_EQ(bones.size(), std::size(names));
    const hostsim::Layer &mesh = LayerOf(1);
    for (std::size_t b = 0; b < std::size(names); ++b) {
        EXPECT_EQ(TagOf(bones[b], pmd::kTagBONE), names[b]) << b;
        EXPECT_EQ(TagOf(bones[b], pmd::kTagBNWT), maps[b]) << b;
        EXPECT_EQ(ValueOf(LWVMAP_WGHT, maps[b], mesh.points[b]), std::vector<float>({1.0f})) << b;
    }
    // The edge map stays the edge flags' alone.
    EXPECT_EQ(ValueOf(LWVMAP_WGHT, "PMDEdgeLine", mesh.points[4]), std::vector<float>({0.0f}));
}

// Each weight map is selected once, when a vertex first names it, and then
// takes all its values in vertex order; the later bone of one name has a
// map of its own, so both shares of a vertex between them are kept.
TEST_F(LoaderTest, EachWeightMapIsSelectedOnce) {
    Model m;
    m.bones = {Bone("root", -1, 0, 0, 0, 0, 0), Bone("arm", 0, 0, 0, 0, 1, 0),
               Bone("arm", 1, 0, 0, 0, 2, 0), Bone("leg", 0, 0, 0, 0, 3, 0)};
    m.vertices = {Vertex(0, 0, 0, 3, 0, 100), Vertex(1, 0, 0, 1, 2, 30), Vertex(2, 0, 0, 0, 3, 40),
                  Vertex(3, 0, 0, 2, 1, 80), Vertex(4, 0, 0, 1, 0, 50)};
    host_.KeepCallLog(true);
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    std::map<std::string, int> selected;
    for (const hostsim::Host::Call &call : host_.CallLog())
        if (call.what == "import.vmap" && call.detail.rfind("WGHT ", 0) == 0) ++selected[call.detail.substr(5)];
    EXPECT_EQ(selected, (std::map<std::string, int>{
                            {"PMDEdgeLine", 1}, {"leg", 1}, {"arm", 1}, {"arm#2", 1}, {"root", 1}}));

    std::vector<std::string> order;
    for (const hostsim::VMap *map : Imported()->vmapsByType[LWVMAP_WGHT]) order.push_back(map->name);
    EXPECT_EQ(order, (std::vector<std::string>{"PMDEdgeLine", "leg", "arm", "arm#2", "root"}));

    const hostsim::Layer &mesh = LayerOf(1);
    ASSERT_EQ(mesh.points.size(), 5u);
    struct Weight {
        int point;
        const char *map;
        std::vector<float> value;
    };
    const Weight weights[] = {
        {0, "leg", {1.0f}}, {0, "root", {}},
        {1, "arm", {Percent(30)}}, {1, "arm#2", {Percent(70)}}, {1, "root", {}},
        {2, "root", {Percent(40)}}, {2, "leg", {Percent(60)}},
        {3, "arm", {Percent(20)}}, {3, "arm#2", {Percent(80)}},
        {4, "arm", {Percent(50)}}, {4, "root", {Percent(50)}},
    };
    for (const Weight &w : weights)
        EXPECT_EQ(ValueOf(LWVMAP_WGHT, w.map, mesh.points[w.point]), w.value) << w.point << " " << w.map;
    // Values in vertex order within each map.
    const hostsim::VMap *arm = Imported()->FindVMap(LWVMAP_WGHT, "arm");
    ASSERT_TRUE(arm);
    std::vector<const hostsim::Point *> armPoints;
    for (const auto &entry : arm->values) armPoints.push_back(entry.first);
    EXPECT_EQ(armPoints, (std::vector<const hostsim::Point *>{mesh.points[1], mesh.points[3], mesh.points[4]}));
}

// Surfaces take their indices in turn from one running position, and a count running past the end
// takes what is left. The 16 indices make (0,1,2) (1,9,3) (0,2,3) (1,2,3) (0,1,2) and a spare 3.
TEST_F(LoaderTest, TrianglesAndTheirSurfaces) {
    Model m;
    for (int k = 0; k < 4; ++k) m.vertices.push_back(Vertex(k, 0, 0));
    // Triangle 1 names vertex 9: it is left out; index 15 is a left-over.
    m.indices = {0, 1, 2, 1, 9, 3, 0, 2, 3, 1, 2, 3, 0, 1, 2, 3, 0, 2};
    m.indices.resize(16);  // 5 triangles and one left-over index
    // Surface 0 covers triangles 0 and 1, surface 1 none, surface 2 triangle 2, and surface 3 asks
    // for 30 but gets triangles 3 and 4.
    m.surfaces = {Surface(6), Surface(0), Surface(3), Surface(30)};
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    const auto &polygons = LayerOf(1).polygons;
    ASSERT_EQ(polygons.size(), 4u);
    // The dropped triangle still uses up its share of surface 0. If it did not, the next polygon
    // would be "surf000" instead of "surf002".
    const char *surfaces[] = {"surf000", "surf002", "surf003", "surf003"};
    const int firstCorner[] = {0, 0, 1, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(polygons[k]->type, LWPOLTYPE_FACE);
        ASSERT_EQ(polygons[k]->points.size(), 3u);
        EXPECT_EQ(polygons[k]->points[0], LayerOf(1).points[firstCorner[k]]) << k;
        EXPECT_EQ(TagOf(polygons[k], LWPTAG_SURF), surfaces[k]) << k;
    }
    // surf001 has no triangle but must exist all the same, since surfaces are made from the list
    // in the file and not from the polygons using them.
    hostsim::Object *object = Imported();
    for (const char *name : {"Bone", "Default", "surf000", "surf001", "surf002", "surf003"})
        EXPECT_NE(object->FindSurface(name), nullptr) << name;
}

// A skelegon runs from the bone's head to its tip bone's head. Tip 0 or a tip naming no bone
// leaves the end to be computed: half the way from the parent's head further on, or 0.5 along z
// when there is no usable parent.
TEST_F(LoaderTest, SkelegonPointsAndTags) {
    Model m;
    m.bones = {Bone("b0", -1, 0, 0, 1, 2, 3),          // new point head + (0, 0, 0.5)
               Bone("b1", 0, 0, 1, 0, 8, 0),
               Bone("b2", 1, 3, 2, 5, 5, 5),           // ends at bone 3's head
               Bone("b3", 1, 0, 5, 0, 10, 0, 2),       // away from its parent by half
               Bone("b4", 200, 0, 7, 1, 1, 1),         // parent naming no bone
               Bone("b5", 1, 99, 3, 2, 2, 2)};         // tip naming no bone
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    const hostsim::Layer &layer = LayerOf(2);
    EXPECT_EQ(layer.name, "Bones");
    const auto bones = Skelegons();
    ASSERT_EQ(bones.size(), 6u);
    // For bone 1 the head is (0, 8, 0) and the parent's (1, 2, 3): half the difference is (-0.5,
    // 3, -1.5), giving (-0.5, 11, -1.5). Bone 5 adds half of (2, -6, 2) to (2, 2, 2) and ends at
    // (3, -1, 3).
    const float ends[6][3] = {{1, 2, 3.5f}, {-0.5f, 11, -1.5f}, {0, 10, 0},
                              {0, 11, 0},   {1, 1, 1.5f},       {3, -1, 3}};
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(bones[i]->points.size(), 2u);
        EXPECT_EQ(bones[i]->points[0], layer.points[i]);  // head points first, in order
        const float *end = bones[i]->points[1]->pos;
        EXPECT_EQ(std::vector<float>(end, end + 3), std::vector<float>(ends[i], ends[i] + 3));
        const std::string name = "b" + std::to_string(i);
        EXPECT_EQ(TagOf(bones[i], LWPTAG_SURF), "Bone");
        EXPECT_EQ(TagOf(bones[i], LWPTAG_PART), name);
        EXPECT_EQ(TagOf(bones[i], pmd::kTagBONE), name);
        EXPECT_EQ(TagOf(bones[i], pmd::kTagBNUP), "0.000000 1.000000 0.000000");
        char index[8];
        // The bone's place in the file as four upper-case hex digits, the same form the "PMDI"
        // entries use.
        std::snprintf(index, sizeof index, "%04X", i);
        EXPECT_EQ(TagOf(bones[i], pmd::kTagPMDX), index);
    }
    // Compares pointers, not positions: the skelegon must share bone 3's head point, so a second
    // point at the same place would fail.
    EXPECT_EQ(bones[2]->points[1], layer.points[3]);
    // Head points, and new end points only for the bones without a usable tip.
    EXPECT_EQ(layer.points.size(), 6u + 5u);
    // Parent, tip, type and refer as they stand in the file. Numbers naming no bone, such as
    // parent 200 and tip 99, are kept here although the geometry ignored them.
    const char *links[] = {"-1 0 0 0", "0 0 1 0", "1 3 2 0", "1 0 5 2", "200 0 7 0", "1 99 3 0"};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(TagOf(bones[i], pmd::kTagPMDB), links[i]) << i;
}

// "PMDK" holds controller, target, number of entries kept, iterations and weight, and "PMDI" the
// entries in hex. The count follows the dropping: {300, 5} leaves 1 entry and "0005". A target
// naming no bone, like 9, is still written.
TEST_F(LoaderTest, IkTagsAndColoursByBuild) {
    Model m;
    // Bone 3 alone has tip 0, which is what makes a bone "Black". The others point to bone 1.
    for (int i = 0; i < 6; ++i)
        m.bones.push_back(Bone("b" + std::to_string(i), -1, i == 3 ? 0 : 1, 0, 0, 0, 0));
    m.bones[1].type = 5;  // "White"; with tip 1 it is not "Black"
    m.bones[3].type = 5;  // "White" then "Black"
    m.ik = {{{4, 9, 0, 15, 0.5f}, {2, 1}},
            {{5, 0, 0, 3, -1.25f}, {}},
            {{77, 1, 0, 1, 1.0f}, {1}},       // controller naming no bone: no tags at all
            {{0, 2, 0, 7, 0.25f}, {300, 5}}};  // an entry naming no bone is left out
    // The values lie on both sides of each limit: colours are written up to 1164, left out from
    // 1165 to 1531, and written again from 1532.
    const std::pair<int, bool> builds[] = {{0, true},     {1164, true}, {1165, false},
                                           {1531, false}, {1532, true}};
    for (const auto &build : builds) {
        SCOPED_TRACE(build.first);
        host_.scene().objects.clear();
        // The build number sits above the low four bits of the product value, hence the shift.
        host_.SetProductInfo(static_cast<uint32_t>(build.first) << 4);
        ASSERT_EQ(Import(m).result, LWOBJIM_OK);
        const auto bones = Skelegons();
        ASSERT_EQ(bones.size(), 6u);
        EXPECT_EQ(TagOf(bones[4], pmd::kTagPMDK), "4 9 2 15 0.500000");
        EXPECT_EQ(TagOf(bones[4], pmd::kTagPMDI), "0002 0001");
        EXPECT_EQ(TagOf(bones[5], pmd::kTagPMDK), "5 0 0 3 -1.250000");
        // An empty chain still gets the tag, with empty text. TagOf would give "(none)" if the tag
        // were missing.
        EXPECT_EQ(TagOf(bones[5], pmd::kTagPMDI), "");
        EXPECT_EQ(TagOf(bones[0], pmd::kTagPMDK), "0 2 1 7 0.250000");
        EXPECT_EQ(TagOf(bones[0], pmd::kTagPMDI), "0005");
        for (int i : {1, 2, 3}) EXPECT_EQ(TagOf(bones[i], pmd::kTagPMDK), "(none)") << i;
        // The last colour written stays: bone 1 is "White", then "Orang" from
        // the first record; bone 5 is "Blue", then "Orang" from the last one.
        const char *on[] = {"Blue", "Orang", "Orang", "Black", "Blue", "Orang"};
        for (int i = 0; i < 6; ++i)
            EXPECT_EQ(TagOf(bones[i], pmd::kTagCOLR), build.second ? on[i] : "(none)") << i;
    }
}

// The order the host depends on, read from its call log: a layer before its
// geometry, every surface before the polygons that name it, a polygon's tags
// after it, and done as the request's last call.
TEST_F(LoaderTest, CallsComeInTheOrderTheHostNeeds) {
    Model m;
    for (int k = 0; k < 4; ++k) m.vertices.push_back(Vertex(k, k % 2, 0));
    m.indices = {0, 1, 2, 1, 3, 2};
    m.surfaces = {Surface(3, "t.bmp"), Surface(3)};
    m.bones = {Bone("root", -1, 1, 0, 0, 0, 0), Bone("arm", 0, 0, 0, 0, 1, 0)};
    m.ik = {{{0, 1, 0, 3, 0.5f}, {1}}};
    m.skins = {{"base", 0, {{0, {0, 0, 0}}}}, {"smile", 3, {{0, {0, 0.1f, 0}}}}};
    m.skinDisplay = {1};
    m.groups = {"arms"};
    m.boneDisplay = {{1, 1}};
    // The picture has to exist beside the model for surface 0 to cause its one image.load, which
    // is counted below.
    ASSERT_TRUE(testsupport::WriteImageFile(dir_.File("t.bmp")));
    host_.KeepCallLog(true);
    std::string path = dir_.File("m.pmd");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, testpmd::Bytes(m)));
#if defined(_WIN32)
    std::replace(path.begin(), path.end(), '/', '\\');  // as Modeler names it there
#endif
    ASSERT_EQ(host_.ImportObject(path).result, LWOBJIM_OK);
    const auto &log = host_.CallLog();
    ASSERT_FALSE(log.empty());

    std::set<std::string> surfaces;
    std::map<std::string, std::size_t> polygonAt;  // polygon number -> its call
    std::map<std::string, std::set<std::string>> surfacesWhenMade;
    bool layerNamed = false, done = false;
    std::size_t tags = 0, surfaceTags = 0, loads = 0;
    // The first word of a call's detail is the polygon number. With no space, find gives npos and
    // the whole text is returned.
    auto first = [](const std::string &detail) { return detail.substr(0, detail.find(' ')); };
    for (std::size_t i = 0; i < log.size(); ++i) {
        const hostsim::Host::Call &call = log[i];
        SCOPED_TRACE(call.what + " " + call.detail);
        const bool request = call.what.rfind("import.", 0) == 0;
        // Checked before done is set in the next step, so the first import.done passes and any
        // request following it, a second done included, fails.
        EXPECT_FALSE(request && done) << "after done";
        if (call.what == "import.done") done = true;
        if (call.what == "image.load") ++loads;
        if (call.what == "import.layer") layerNamed = true;
        if (call.what == "import.point" || call.what == "import.polygon") {
            EXPECT_TRUE(layerNamed);
        }
        if (call.what == "import.surface") surfaces.insert(call.detail);
        if (call.what == "import.polygon") {
            polygonAt[first(call.detail)] = i;
            // A copy of the set as it stands at this moment. Comparing with the final set would
            // let a surface made after its polygon pass.
            surfacesWhenMade[first(call.detail)] = surfaces;
        }
        if (call.what == "import.polTag") {
            ++tags;
            const std::string polygon = first(call.detail);
            ASSERT_EQ(polygonAt.count(polygon), 1u);
            // Skips the polygon number and the space, leaving the tag's type and text, so "SURF "
            // is five characters before the surface's name.
            const std::string rest = call.detail.substr(polygon.size() + 1);
            if (rest.rfind("SURF ", 0) == 0) {
                ++surfaceTags;
                EXPECT_EQ(surfacesWhenMade[polygon].count(rest.substr(5)), 1u);
            }
        }
    }
    EXPECT_TRUE(done);
    EXPECT_EQ(loads, 1u);
    EXPECT_EQ(surfaceTags, 5u);  // two triangles, two skelegons, the header polygon
    EXPECT_GT(tags, surfaceTags);
    EXPECT_EQ(surfaces, (std::set<std::string>{"Bone", "Default", "surf000", "surf001"}));
}

// A controller keeps its first record in "PMDK" / "PMDI" and the later
// ones in "PMDL"; "PMDO" and the lines' first numbers are the records'
// places in the file.
TEST_F(LoaderTest, IkRecordsSharingAControllerKeepTheirPlaces) {
    Model m;
    for (int i = 0; i < 4; ++i) m.bones.push_back(Bone("b" + std::to_string(i), -1, 0, 2, 0, 0, 0));
    m.ik = {{{2, 3, 0, 10, 0.5f}, {1}},
            {{0, 1, 0, 20, 1.0f}, {}},
            {{2, 1, 0, 30, 0.25f}, {3, 0}},
            {{9, 1, 0, 40, 1.0f}, {1}},        // controller naming no bone: not carried
            {{2, 0, 0, 50, 2.0f}, {300, 1}}};  // an entry naming no bone is left out
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    const auto bones = Skelegons();
    ASSERT_EQ(bones.size(), 4u);
    EXPECT_EQ(TagOf(bones[2], pmd::kTagPMDK), "2 3 1 10 0.500000");
    EXPECT_EQ(TagOf(bones[2], pmd::kTagPMDI), "0001");
    EXPECT_EQ(TagOf(bones[2], pmd::kTagPMDO), "0");
    // The record for controller 9 is not carried but still counts as place 3, so the last one is
    // 4. Its entry 300 is dropped, which leaves a count of 1 and "0001".
    EXPECT_EQ(TagOf(bones[2], pmd::kTagPMDL),
              "2 2 1 2 30 0.250000:0003 0000\n4 2 0 1 50 2.000000:0001");
    EXPECT_EQ(TagOf(bones[0], pmd::kTagPMDK), "0 1 0 20 1.000000");
    EXPECT_EQ(TagOf(bones[0], pmd::kTagPMDO), "1");
    EXPECT_EQ(TagOf(bones[0], pmd::kTagPMDL), "(none)");
    for (int i : {1, 3}) {
        EXPECT_EQ(TagOf(bones[i], pmd::kTagPMDO), "(none)") << i;
        EXPECT_EQ(TagOf(bones[i], pmd::kTagPMDL), "(none)") << i;
    }
    // Colours as every record is written in turn, the later ones included:
    // bone 0 is "Blue", then "Orang" from the third record.
    const char *on[] = {"Orang", "Orang", "Blue", "Orang"};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(TagOf(bones[i], pmd::kTagCOLR), on[i]) << i;
}

// A morph entry names a place in the base skin's list, and that list names the vertex. Maps are
// called by skin type, an underscore and the skin name.
TEST_F(LoaderTest, SkinsBecomeMorphMapsOnTheBaseSkinPoints) {
    Model m;
    for (int k = 0; k < 14; ++k) m.vertices.push_back(Vertex(k, 0, 0));
    // Base entries 0 to 2 lead to vertices 10 to 12, and entry 3 to vertex 500, which is not in
    // the model. So entry 2 of "smile" lands on point 12, not on point 2.
    m.skins = {{"base", 0, {{10, {0, 0, 0}}, {11, {0, 0, 0}}, {12, {0, 0, 0}}, {500, {0, 0, 0}}}},
               {"smile", 3, {{2, {0, 0.1f, 0}}, {3, {1, 1, 1}}, {9, {1, 1, 1}}}},
               {"ABCDEFGHIJKLMNOPQRST", 12, {{0, {0.5f, 0, 0}}}}};
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    const auto &points = LayerOf(1).points;
    hostsim::Object *object = Imported();
    const hostsim::VMap *smile = object->FindVMap(LWVMAP_MORF, "3_smile");
    ASSERT_NE(smile, nullptr);
    EXPECT_EQ(smile->dim, 3);
    // Entry 3 names no vertex and entry 9 no base entry: only one value.
    ASSERT_EQ(smile->values.size(), 1u);
    EXPECT_EQ(ValueOf(LWVMAP_MORF, "3_smile", points[12]), std::vector<float>({0, 0.1f, 0}));
    EXPECT_EQ(ValueOf(LWVMAP_MORF, "12_ABCDEFGHIJKLMNOPQRST", points[10]),
              std::vector<float>({0.5f, 0, 0}));
    EXPECT_EQ(object->FindVMap(LWVMAP_MORF, "0_base"), nullptr);

    // Only the base skin: no morph map.
    m.skins.resize(1);
    host_.scene().objects.clear();
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    for (const auto &map : Imported()->vmaps) EXPECT_NE(map->type, LWVMAP_MORF) << map->name;
}

// From layer 4 on there is one layer for each displayed morph, then for each group its "--" layer
// followed by its bones. Group names lose a closing newline if they have one.
TEST_F(LoaderTest, MarkerLayers) {
    struct Case {
        const char *what;
        std::vector<uint16_t> skinDisplay;
        std::vector<std::string> groups;
        std::vector<pmd::PmdBoneDisplay> boneDisplay;
        std::vector<std::string> layers;  // names of layers 4, 5, ...
    };
    // A bone display pair is bone, then group counted from 1. The first row lists bone 1 second,
    // but it comes last because layers go by group. In the third row skin 9, bone 50, group 0 and
    // group 2 name nothing.
    const Case cases[] = {
        {"groups of 3 and 1 after two morphs", {1, 2}, {"G1\n", "G2"},
         {{0, 1}, {1, 2}, {2, 1}, {3, 1}},
         {"1_a", "2_b", "--G1", "b0", "b2", "b3", "--G2", "b1"}},
        {"a group and no morphs", {}, {"Arm\n"}, {{1, 1}, {2, 1}}, {"--Arm", "b1", "b2"}},
        {"entries naming nothing are dropped", {1, 9, 2}, {"G"},
         {{0, 1}, {50, 1}, {1, 0}, {1, 2}, {2, 1}},
         {"1_a", "2_b", "--G", "b0", "b2"}},
        {"bone list without groups", {2}, {}, {{0, 1}}, {"2_b"}},
        {"an empty group", {}, {"E\n", "F\n"}, {{3, 2}}, {"--E", "--F", "b3"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Model m;
        for (int i = 0; i < 4; ++i) m.bones.push_back(Bone("b" + std::to_string(i), -1, 0, 0, 0, 0, 0));
        // The skins have no points, so a morph's marker layer depends on the display list alone
        // and not on the morph having values.
        m.skins = {{"base", 0, {}}, {"a", 1, {}}, {"b", 2, {}}};
        m.skinDisplay = c.skinDisplay;
        m.groups = c.groups;
        m.boneDisplay = c.boneDisplay;
        host_.scene().objects.clear();
        ASSERT_EQ(Import(m).result, LWOBJIM_OK);
        EXPECT_EQ(LayerOf(3).name, testsupport::Sjis(u8"--表情"));
        // One past the last expected layer: eight names give 12, so layers 3 to 11 are checked and
        // layer 12 must not exist. Layer 3 is there even when no morph is listed.
        const int last = 4 + static_cast<int>(c.layers.size());
        for (int index = 3; index < last; ++index) {
            const hostsim::Layer &layer = LayerOf(index);
            if (index >= 4) {
                EXPECT_EQ(layer.name, c.layers[index - 4]) << index;
            }
            ASSERT_EQ(layer.points.size(), 1u) << index;
            EXPECT_EQ(std::vector<float>(layer.points[0]->pos, layer.points[0]->pos + 3),
                      std::vector<float>({0, 0, 0}));
            EXPECT_TRUE(layer.polygons.empty());
        }
        EXPECT_FALSE(LayerOf(last).exists);
    }
}

// With no bones, even the fallback to bone 0 has nothing to land on, so no weight map may appear
// but the edge one. The bone layer is still made, empty, and the group keeps its marker while the
// skin and bone entries are dropped.
TEST_F(LoaderTest, RecordsNamingNothingInAModelWithoutBonesOrSkins) {
    Model m;
    m.vertices = {Vertex(0, 0, 0, 5, 6, 50)};
    m.ik = {{{0, 1, 0, 1, 1.0f}, {0, 1}}};
    m.skinDisplay = {0, 1};
    m.groups = {"G\n"};
    m.boneDisplay = {{0, 1}};
    const hostsim::ImportOutcome out = Import(m);
    EXPECT_EQ(out.result, LWOBJIM_OK);
    EXPECT_TRUE(Skelegons().empty());
    EXPECT_TRUE(LayerOf(2).exists);
    EXPECT_EQ(LayerOf(4).name, "--G");
    EXPECT_FALSE(LayerOf(5).exists);
    for (const auto &map : Imported()->vmaps)
        EXPECT_TRUE(map->type != LWVMAP_WGHT || map->name == "PMDEdgeLine") << map->name;
}

// A bone name filling its 20 bytes has no NUL: the parent field follows it
// in the record ("AA" here) and must not join the name.
TEST_F(LoaderTest, BoneNamesFillingTheirFieldStopAtItsWidth) {
    const std::string full = "ABCDEFGHIJKLMNOPQRST";
    Model m;
    // As a number 0x4141 names no bone here, so it serves purely to put two letters right behind
    // the name.
    m.bones = {Bone("root", -1, 0, 0, 0, 0, 0), Bone(full, 0x4141, 0, 0, 0, 1, 0)};
    m.vertices = {Vertex(0, 0, 0, 1, 0, 60)};
    m.groups = {"G\n"};
    m.boneDisplay = {{1, 1}};
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    const auto bones = Skelegons();
    ASSERT_EQ(bones.size(), 2u);
    for (LWID tag : {LWPTAG_PART, pmd::kTagBONE, pmd::kTagBNWT}) EXPECT_EQ(TagOf(bones[1], tag), full);
    EXPECT_EQ(ValueOf(LWVMAP_WGHT, full, LayerOf(1).points[0]), std::vector<float>({Percent(60)}));
    // Layer 4 is the group's "--G", and its one bone comes next.
    EXPECT_EQ(LayerOf(5).name, full);
}

// "Product Info" gives the build; without the service the build is 0, which
// gets colour tags.
TEST_F(LoaderTest, WithoutProductInfoColourTagsAreOn) {
    Model m = Triangle();
    // 1200 lies in the range without colours, so the tag below can appear only if this value is
    // not used once the service is gone.
    host_.SetProductInfo(1200u << 4);
    host_.RemoveService("Product Info");
    const hostsim::ImportOutcome out = Import(m);
    // Restored before the ASSERT lines, which leave the test at once when they fail.
    host_.RestoreService("Product Info");
    ASSERT_EQ(out.result, LWOBJIM_OK);
    ASSERT_EQ(Skelegons().size(), 1u);
    // The one bone of Triangle() has tip 0, hence this colour.
    EXPECT_EQ(TagOf(Skelegons()[0], pmd::kTagCOLR), "Black");
}

// Layer 0 carries the model's name as its own and the comment as the part tag of a one-point
// polygon. A newline in the comment becomes a backslash and an "n", so the tag stays on one line.
TEST_F(LoaderTest, HeaderLayerAndTheClosingMessage) {
    Model m = Triangle();
    // The first name fills its 20 bytes and goes with an empty comment, which must give an empty
    // tag and not a missing one.
    const std::pair<std::string, std::string> names[] = {{"ABCDEFGHIJKLMNOPQRST", ""},
                                                         {"short", "a\nb"}};
    for (const auto &n : names) {
        host_.scene().objects.clear();
        // Cleared so that the count of exactly one message holds for each import by itself.
        host_.ClearMessages();
        m.name = n.first;
        m.comment = n.second;
        ASSERT_EQ(Import(m).result, LWOBJIM_OK);
        const hostsim::Layer &layer = LayerOf(0);
        EXPECT_EQ(layer.name, n.first);
        ASSERT_EQ(layer.points.size(), 1u);
        ASSERT_EQ(layer.polygons.size(), 1u);
        const hostsim::Polygon *p = layer.polygons[0];
        EXPECT_EQ(p->type, LWPOLTYPE_FACE);
        EXPECT_EQ(p->points.size(), 1u);
        EXPECT_EQ(TagOf(p, LWPTAG_SURF), "Default");
        EXPECT_EQ(TagOf(p, LWPTAG_PART), n.second.empty() ? "" : "a\\nb");
        ASSERT_EQ(host_.Messages().size(), 1u);
        const hostsim::Message &done = host_.Messages()[0];
        EXPECT_EQ(done.kind, hostsim::MessageKind::Info);
        EXPECT_EQ(done.text, "PMD Loader");
        EXPECT_EQ(done.second, "Done.");
    }
    // A comment filling its field, all tabs: 512 characters.
    m.comment = std::string(256, '\t');
    host_.scene().objects.clear();
    ASSERT_EQ(Import(m).result, LWOBJIM_OK);
    // Each tab turns into two characters, so 256 of them need twice the field's size. This is the
    // longest result a comment can give by that doubling.
    EXPECT_EQ(TagOf(LayerOf(0).polygons[0], LWPTAG_PART).size(), 512u);

    // Without the message service the import still ends well.
    host_.RemoveService("Info Messages 2");
    host_.scene().objects.clear();
    EXPECT_EQ(Import(m).result, LWOBJIM_OK);
    host_.RestoreService("Info Messages 2");
}

}  // namespace
