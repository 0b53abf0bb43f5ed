// A model loaded by the module's loader and exported again, in one
// simulated Modeler session, comes back as it was up to the normalisations
// of the trip.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>

#include "pmd/pmd_sample.h"
#include "hostsim/lwo2.h"
#include "tests/export/export_fixture.h"
#include "tests/import/pmd_bytes.h"
#include "tools/pmdlab/pmd_check.h"
#include "tools/pmdlab/pmd_diff.h"

namespace exporttest {
namespace {

// Imports in, exports to out; the differences beyond the trip's own.
std::vector<std::string> RoundTrip(int major, const std::string &in, const std::string &out,
                                   std::vector<std::string> *problems) {
    // Each call gets a host of its own, so nothing from one trip's session can carry over into the
    // next. The checks in this function are EXPECT rather than ASSERT because it returns a value,
    // and an ASSERT can only return from a void function.
    hostsim::Host host;
    std::string error;
    EXPECT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    host.SetHostVersion(major, 0);
    EXPECT_EQ(host.ImportObject(in).result, 0);
    // The answer must be in the queue before the command runs, since the exporter asks for its
    // output path while RunCommand is still at work.
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
    host.RunCommand("PMD_Exporter");
    // A breach of the host's contract fails the test even where the exported file comes out right.
    for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
    PmdDocument original, exported;
    EXPECT_TRUE(original.Read(in));
    EXPECT_TRUE(exported.Read(out)) << out;
    std::vector<std::string> found;
    // The differences are returned as text rather than checked here, so that a caller can report
    // how many there are and quote the first.
    for (const pmdlab::PmdDifference &d :
         pmdlab::DiffPmd(original.header, original.model, exported.header, exported.model, true))
        found.push_back(pmdlab::FormatDifference(d));
    // Passing a list turns this check on; null skips it. It compares the findings of the model
    // check before and after the trip, so a model that already has problems passes as long as the
    // export has the same ones in the same order.
    if (problems) {
        // A viewer sees in the export what it saw in the original.
        std::vector<std::string> before, after;
        for (const pmdlab::PmdProblem &p : pmdlab::CheckPmd(original.model))
            before.push_back(pmdlab::FormatProblem(p));
        for (const pmdlab::PmdProblem &p : pmdlab::CheckPmd(exported.model))
            after.push_back(pmdlab::FormatProblem(p));
        EXPECT_EQ(after, before);
        *problems = after;
    }
    return found;
}

// Callers stream this into a failure message that gtest builds only on failure, but an empty list
// is still answered without touching element 0.
std::string First(const std::vector<std::string> &lines) { return lines.empty() ? "" : lines[0]; }

TEST(RoundTrip, SampleModelInBothHostGenerations) {
    testsupport::TempDir dir;
    pmd::PmdHeader header{};
    pmd::PmdModel model{};
    ASSERT_TRUE(pmd::MakeSampleModel(&header, &model));
    // The result is kept and asserted only after the model is freed, because a failing ASSERT
    // leaves the test at once and would skip the free.
    const int written = pmd::PmdWriteFile(dir.File("sample.pmd").c_str(), &header, &model);
    pmd::PmdFreeModel(&model);
    ASSERT_EQ(written, 0);
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        const std::vector<std::string> found =
            RoundTrip(major, dir.File("sample.pmd"), dir.File("out.pmd"), nullptr);
        EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << First(found);
    }
}

// The vertex and index sections an export of the object must hold, worked
// out from the object itself in the plainest way: every point asked about
// every map, corners found by a map from point to index.
struct ExpectedMesh {
    // One entry per point of the mesh layer, in the layer's order, so a point's place in the layer
    // is its vertex number.
    std::vector<pmd::PmdVertex> vertices;
    // Corners of all faces run on one after another with no count per face; each is a position in
    // vertices.
    std::vector<uint16_t> indices;
};

// Takes layer 1 as the mesh and layer 2 as the skeleton, collects the vertex maps by name, then
// makes one vertex per point and at last lists the corners of the faces sorted by surface. It
// shares no code with the exporter, so an error there isn't repeated in the expectation.
ExpectedMesh ExpectMesh(const hostsim::Object &object) {
    ExpectedMesh out;
    const hostsim::Layer *mesh = object.FindLayer(1);
    const hostsim::Layer *skeleton = object.FindLayer(2);
    // Without a mesh layer the result stays empty, and the caller's comparison of the counts
    // decides the test.
    if (!mesh) return out;
    // A map the object lacks and a point the map has no value for both give null, so the code
    // below treats them alike and leaves the field at zero.
    auto valueOf = [](const hostsim::VMap *map, const hostsim::Point *p) {
        return map ? map->values.Find(p) : nullptr;
    };
    const hostsim::VMap *uv = object.FindVMap(LWVMAP_TXUV, "Texture");
    const hostsim::VMap *normal = object.FindVMap(LWVMAP_NORM, "PMDNormal");
    const hostsim::VMap *edge = object.FindVMap(LWVMAP_WGHT, "PMDEdgeLine");
    // The position in this list is the bone's number in the file. A bone without a usable weight
    // map still takes a slot, holding null; if it were left out, every later bone would move down
    // by one.
    std::vector<const hostsim::VMap *> boneMaps;
    // With no skeleton layer the loop runs over an empty list, and all vertices keep bone index 0
    // and weight 0.
    for (const hostsim::Polygon *bone : skeleton ? skeleton->polygons : std::vector<hostsim::Polygon *>())
        if (bone->type == LWPOLTYPE_BONE) {
            // The tag on the bone polygon holds the name of the weight map that belongs to it, and
            // that name is then looked up on the object.
            const std::string *map = bone->Tag(pmd::kTagBNWT);
            boneMaps.push_back(map ? object.FindVMap(LWVMAP_WGHT, *map) : nullptr);
        }
    // Filled while the vertices are made, so that the corners, which are pointers to points, can
    // be turned into numbers afterwards.
    std::map<const hostsim::Point *, uint16_t> indexOf;
    for (const hostsim::Point *p : mesh->points) {
        // Starts at zero because the test compares whole vertices byte for byte, so a field no map
        // supplies has to have a known value too.
        pmd::PmdVertex v{};
        std::memcpy(v.position, p->pos, sizeof v.position);
        if (const hostsim::FloatValues *t = valueOf(uv, p)) {
            v.uv[0] = (*t)[0];
            // V runs the other way in the file than in the texture map: a map value of 0.25
            // becomes 0.75.
            v.uv[1] = 1.0f - (*t)[1];
        }
        const hostsim::FloatValues *n = valueOf(normal, p);
        EXPECT_TRUE(n) << "a point without a normal: the loader gives each one";
        if (n) std::memcpy(v.normal, n->data(), sizeof v.normal);
        // The weight map is reduced to a flag: exactly 0 gives 0, any other value gives 1, and a
        // point outside the map keeps 0.
        if (const hostsim::FloatValues *e = valueOf(edge, p)) v.edgeFlag = (*e)[0] == 0.0f ? 0 : 1;
        float weight[2] = {0, 0};
        int found = 0;
        // A vertex has room for two bones, and they are the first two in bone order whose maps
        // hold the point, not the two heaviest. A value of 0 counts as found too, since what
        // matters is that the point has an entry.
        for (std::size_t b = 0; b < boneMaps.size() && found < 2; ++b)
            if (const hostsim::FloatValues *w = valueOf(boneMaps[b], p)) {
                v.boneIndex[found] = static_cast<uint16_t>(b);
                weight[found++] = (*w)[0];
            }
        float w0 = weight[0];
        // Two weights are scaled so that they add up to 1, and only the first bone's share is
        // stored. Weights 1 and 2 give 0.333 for the first bone, which becomes 33 below. A sum of
        // 0 would divide by zero, so it gives 0. A single weight is taken as it stands: 1.0
        // becomes 100.
        if (found == 2) w0 = weight[0] + weight[1] != 0.0f ? weight[0] / (weight[0] + weight[1]) : 0.0f;
        if (found > 0) v.boneWeight = static_cast<uint8_t>(std::lround(w0 * 100.0f));
        // Has to come before the push_back, while the size is still the number this vertex is
        // about to get. The cast keeps the number whole for up to 65536 points.
        indexOf[p] = static_cast<uint16_t>(out.vertices.size());
        out.vertices.push_back(v);
    }
    std::vector<const hostsim::Polygon *> faces(mesh->polygons.begin(), mesh->polygons.end());
    // The sort must be stable: faces of one surface have to keep their order in the mesh, and the
    // comparison says nothing about them. Names compare by byte value, so "Skin" comes before
    // "eyes". A face without a surface tag counts as having an empty name and goes first.
    std::stable_sort(faces.begin(), faces.end(), [](const hostsim::Polygon *a, const hostsim::Polygon *b) {
        const std::string *sa = a->Tag(LWPTAG_SURF), *sb = b->Tag(LWPTAG_SURF);
        return (sa ? *sa : std::string()) < (sb ? *sb : std::string());
    });
    // The lookup with at() throws if a face uses a point that isn't in the mesh layer, where
    // operator[] would quietly give vertex 0.
    for (const hostsim::Polygon *f : faces)
        for (const hostsim::Point *corner : f->points) out.indices.push_back(indexOf.at(corner));
    return out;
}

// The real model's vertices and faces come out of the export byte for byte
// as worked out from the object, in both host generations.
TEST(RoundTrip, RealModelMeshIsWhatTheObjectHolds) {
    const std::string fixture = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (fixture.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
    testsupport::TempDir dir;
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        hostsim::Host host;
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        host.SetHostVersion(major, 0);
        ASSERT_EQ(host.ImportObject(fixture).result, 0);
        // Worked out before the export runs, so that nothing the command might do to the object
        // can find its way into the expectation.
        const ExpectedMesh expected = ExpectMesh(*host.scene().Current());
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, dir.File("out.pmd")});
        host.RunCommand("PMD_Exporter");
        PmdDocument exported;
        ASSERT_TRUE(exported.Read(dir.File("out.pmd")));
        const pmd::PmdModel &m = exported.model;
        // The counts are asserted, not just expected, because the comparisons below read as many
        // entries from the exported arrays as the expectation holds.
        ASSERT_EQ(m.vertexCount, expected.vertices.size());
        ASSERT_EQ(m.indexCount, expected.indices.size());
        std::size_t wrong = 0, first = 0;
        // The order in the condition matters: wrong is raised only for a vertex that differs, and
        // its old value of 0 marks the first one. If vertices 4 and 9 differ, wrong ends at 2 and
        // first at 4.
        for (std::size_t i = 0; i < expected.vertices.size(); ++i)
            if (std::memcmp(&m.vertices[i], &expected.vertices[i], sizeof(pmd::PmdVertex)) != 0 && wrong++ == 0)
                first = i;
        EXPECT_EQ(wrong, 0u) << "first at vertex " << first;
        // Each index takes two bytes, hence the factor on the length.
        EXPECT_EQ(std::memcmp(m.indices, expected.indices.data(), expected.indices.size() * 2), 0);
    }
}

TEST(RoundTrip, RealModelInBothHostGenerations) {
    const std::string fixture = testsupport::SharedFixture("gene/Gene_light.pmd");
    if (fixture.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
    // Its textures lie in a sub-folder; the export goes next to a copy.
    testsupport::TempDir dir;
    const std::filesystem::path source = std::filesystem::path(fixture).parent_path();
    // The whole folder is copied, sub-folders included, so that the export can be written beside
    // the model without touching the shared fixture.
    std::filesystem::copy(source, dir.path(), std::filesystem::copy_options::recursive);
    const std::string in = dir.File("Gene_light.pmd");
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        // Passed so that RoundTrip also compares the model check before and after; the list itself
        // isn't looked at here.
        std::vector<std::string> problems;
        const std::vector<std::string> found = RoundTrip(major, in, dir.File("out.pmd"), &problems);
        EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << First(found);
    }
}

// The morphs in the file's order (types out of order, names unsorted), one
// that moves no vertex among them, and the display list naming them: all
// back as they were, in the session and through an object file.
TEST(RoundTrip, MorphsComeBackInTheFilesOrder) {
    testpmd::Model m;
    m.vertices = {testpmd::Vertex(0, 0, 0, 0), testpmd::Vertex(1, 0, 0, 0), testpmd::Vertex(0, 1, 0, 0)};
    m.indices = {0, 1, 2};
    m.surfaces = {testpmd::Surface(3)};
    m.bones = {testpmd::Bone("root", -1, 0, 0, 0, 0, 0)};
    // The base lists vertices 0 and 2. In the PMD format the other morphs number the entries of
    // this list, not the model's vertices, so index 1 in "zeta" means vertex 2.
    testpmd::Skin base{"base", 0, {{0, {0, 0, 0}}, {2, {0, 1, 0}}}};
    m.skins = {base,
               {"zeta", 3, {{1, {0, 0.5f, 0}}}},
               {"nothing", 2, {}},
               {"alpha", 1, {{0, {0.25f, 0, 0}}}},
               {"mid", 4, {{0, {1, 0, 0}}, {1, {0, 0, 1}}}}};
    // Names alpha, nothing and zeta, in reverse of the file's order, and leaves "mid" out. An
    // export that sorted the list or filled it up with every morph would fail.
    m.skinDisplay = {3, 2, 1};
    testsupport::TempDir dir;
    const std::string in = dir.File("morphs.pmd");
    ASSERT_TRUE(testsupport::WriteFileBytes(in, testpmd::Bytes(m)));
    PmdDocument original;
    ASSERT_TRUE(original.Read(in));
    for (bool lwo2 : {false, true}) {
        SCOPED_TRACE(lwo2 ? "through an object file" : "in the session");
        hostsim::Host host;
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        ASSERT_EQ(host.ImportObject(in).result, 0);
        // The second round saves the object and loads it again before exporting, so the order of
        // the morphs has to survive in what the object file can hold.
        if (lwo2) {
            ASSERT_TRUE(hostsim::SaveLwo2(host.scene(), *host.scene().Current(), dir.File("m.lwo"), &error))
                << error;
            ASSERT_TRUE(hostsim::LoadLwo2(host.scene(), dir.File("m.lwo"), &error)) << error;
        }
        const std::string out = dir.File("out.pmd");
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
        ASSERT_EQ(host.RunCommand("PMD_Exporter"), 0);
        PmdDocument exported;
        ASSERT_TRUE(exported.Read(out));
        const pmd::PmdModel &b = exported.model;
        std::vector<std::string> names;
        // Type, name and vertex count are joined into one string per morph, such as "3_zeta/1", so
        // a single comparison covers the order and all three values. The name field holds 20 bytes
        // and may fill them without a terminator, hence strnlen.
        for (uint16_t s = 0; s < b.skinCount; ++s)
            names.push_back(std::to_string(b.skins[s].head.type) + "_" +
                            std::string(b.skins[s].head.name, strnlen(b.skins[s].head.name, 20)) + "/" +
                            std::to_string(testsupport::Value(b.skins[s].head.pointCount)));
        EXPECT_EQ(names, (std::vector<std::string>{"0_base/2", "3_zeta/1", "2_nothing/0", "1_alpha/1",
                                                    "4_mid/2"}));
        // Asserted first because the next line reads three entries from the array.
        ASSERT_EQ(b.skinDisplayCount, 3);
        EXPECT_EQ(std::vector<uint16_t>(b.skinDisplay, b.skinDisplay + 3), (std::vector<uint16_t>{3, 2, 1}));
        std::vector<std::string> found;
        for (const pmdlab::PmdDifference &d :
             pmdlab::DiffPmd(original.header, original.model, exported.header, exported.model, true))
            found.push_back(pmdlab::FormatDifference(d));
        EXPECT_TRUE(found.empty()) << found.size() << " differences, first " << First(found);
    }
}

// Bone-group names come back as their bytes: with their line feed or
// without (a real model has both), one of 49 bytes; a group renamed in
// Modeler takes the name and line feed an export gives.
TEST(RoundTrip, GroupNamesComeBackAsBytes) {
    testpmd::Model m;
    m.vertices = {testpmd::Vertex(0, 0, 0, 0), testpmd::Vertex(1, 0, 0, 0), testpmd::Vertex(0, 1, 0, 0)};
    m.indices = {0, 1, 2};
    m.surfaces = {testpmd::Surface(3)};
    m.bones = {testpmd::Bone("root", -1, 0, 0, 0, 0, 0), testpmd::Bone("arm", 0, 0, 0, 0, 1, 0)};
    // With 49 bytes the name leaves one byte of the 50-byte field for the terminator.
    const std::string longName(49, 'g');
    // The first and third names differ only in the line feed, so groups told apart by the bare
    // name would be mixed up.
    m.groups = {"Arms", "Legs\n", "Arms\n", longName};
    // Each entry is a bone and a group, and groups count from 1: the arm is in groups 1 and 2, the
    // root in 3 and 4, so no group is empty.
    m.boneDisplay = {{1, 1}, {1, 2}, {0, 3}, {0, 4}};
    testsupport::TempDir dir;
    const std::string in = dir.File("groups.pmd");
    ASSERT_TRUE(testsupport::WriteFileBytes(in, testpmd::Bytes(m)));
    for (int trip = 0; trip < 3; ++trip) {
        SCOPED_TRACE(trip == 0 ? "in the session" : trip == 1 ? "through an object file" : "one renamed");
        hostsim::Host host;
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        ASSERT_EQ(host.ImportObject(in).result, 0);
        hostsim::Object *object = host.scene().Current();
        if (trip == 1) {
            ASSERT_TRUE(hostsim::SaveLwo2(host.scene(), *object, dir.File("g.lwo"), &error)) << error;
            ASSERT_TRUE(hostsim::LoadLwo2(host.scene(), dir.File("g.lwo"), &error)) << error;
        }
        std::vector<std::string> expected = {"Arms", "Legs\n", "Arms\n", longName};
        if (trip == 2) {
            // A group shows up as a layer named "--" and its name without the line feed, so
            // "Legs\n" is found as "--Legs". FindLayer gives null for a number without a layer, so
            // the layer is tested before its name is read.
            for (int layer = 4; layer < 20; ++layer)
                if (object->FindLayer(layer) && object->FindLayer(layer)->name == "--Legs")
                    object->LayerAt(layer).name = "--Feet";
            // Only the renamed group changes. "Arms", which had no line feed, must still come back
            // without one.
            expected[1] = "Feet\n";
        }
        const std::string out = dir.File("out.pmd");
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
        ASSERT_EQ(host.RunCommand("PMD_Exporter"), 0);
        PmdDocument exported;
        ASSERT_TRUE(exported.Read(out));
        std::vector<std::string> names;
        for (uint8_t g = 0; g < exported.model.boneGroupCount; ++g)
            names.push_back(std::string(exported.model.boneGroups[g].name,
                                        strnlen(exported.model.boneGroups[g].name, 50)));
        EXPECT_EQ(names, expected);
    }
}

// The bone display list in the file's order, though its entries do not run
// group by group as the marker layers do; once a member layer is gone the
// export takes the layers' order.
TEST(RoundTrip, BoneDisplayListComesBackInTheFilesOrder) {
    testpmd::Model m;
    m.vertices = {testpmd::Vertex(0, 0, 0, 0), testpmd::Vertex(1, 0, 0, 0), testpmd::Vertex(0, 1, 0, 0)};
    m.indices = {0, 1, 2};
    m.surfaces = {testpmd::Surface(3)};
    m.bones = {testpmd::Bone("root", -1, 0, 0, 0, 0, 0), testpmd::Bone("arm", 0, 0, 0, 0, 1, 0),
               testpmd::Bone("leg", 0, 0, 0, 0, 2, 0)};
    m.groups = {"A\n", "B\n"};
    // The groups run 2, 1, 2, 2. Going group by group would give {1, 1} first, so the file's order
    // can't come out of the layers' order by chance. Bone 1 is listed in both groups.
    m.boneDisplay = {{2, 2}, {1, 1}, {0, 2}, {1, 2}};
    testsupport::TempDir dir;
    const std::string in = dir.File("display.pmd");
    ASSERT_TRUE(testsupport::WriteFileBytes(in, testpmd::Bytes(m)));
    // Reduces the display list to plain pairs of bone and group, in the order the file has them,
    // so it can be compared as a whole.
    auto pairs = [](const pmd::PmdModel &model) {
        std::vector<std::pair<int, int>> out;
        for (uint32_t e = 0; e < model.boneDisplayCount; ++e)
            out.emplace_back(testsupport::Value(model.boneDisplay[e].bone), model.boneDisplay[e].group);
        return out;
    };
    for (int trip = 0; trip < 3; ++trip) {
        SCOPED_TRACE(trip == 0 ? "in the session" : trip == 1 ? "through an object file" : "a member gone");
        hostsim::Host host;
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        ASSERT_EQ(host.ImportObject(in).result, 0);
        hostsim::Object *object = host.scene().Current();
        if (trip == 1) {
            ASSERT_TRUE(hostsim::SaveLwo2(host.scene(), *object, dir.File("d.lwo"), &error)) << error;
            ASSERT_TRUE(hostsim::LoadLwo2(host.scene(), dir.File("d.lwo"), &error)) << error;
        }
        std::vector<std::pair<int, int>> expected = {{2, 2}, {1, 1}, {0, 2}, {1, 2}};
        if (trip == 2) {
            // Group A's only member: "--A", "arm", "--B", "leg", "root", "arm".
            for (int layer = 4; layer < 12; ++layer)
                if (object->FindLayer(layer) && object->FindLayer(layer)->name == "arm") {
                    // Without its name the layer no longer stands for a bone. The loop must stop
                    // here, since the arm has a second layer under group B that has to stay.
                    object->LayerAt(layer).name = "";
                    break;
                }
            // What the layers still give in their own order: leg, root and arm, all in group 2.
            // Group A is left without members but keeps its number, so B is still 2.
            expected = {{2, 2}, {0, 2}, {1, 2}};
        }
        const std::string out = dir.File("out.pmd");
        host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
        ASSERT_EQ(host.RunCommand("PMD_Exporter"), 0);
        PmdDocument exported;
        ASSERT_TRUE(exported.Read(out));
        EXPECT_EQ(pairs(exported.model), expected);
    }
}

// The comparison sees a morph that moves nothing, and the morphs' order.
TEST(RoundTrip, DiffComparesEmptyMorphsAndTheirOrder) {
    testpmd::Model m;
    m.vertices = {testpmd::Vertex(0, 0, 0, 0), testpmd::Vertex(1, 0, 0, 0), testpmd::Vertex(0, 1, 0, 0)};
    m.indices = {0, 1, 2};
    m.surfaces = {testpmd::Surface(3)};
    m.bones = {testpmd::Bone("root", -1, 0, 0, 0, 0, 0)};
    testpmd::Skin base{"base", 0, {{0, {0, 0, 0}}}};
    const testpmd::Skin a{"a", 1, {{0, {1, 0, 0}}}}, b{"b", 2, {{0, {0, 1, 0}}}}, none{"none", 3, {}};
    struct Case {
        const char *what;
        std::vector<testpmd::Skin> left, right;
    };
    // In the first case the number of morphs differs; in the second both sides hold the same
    // morphs and only the order tells them apart.
    const Case cases[] = {
        {"an empty morph dropped", {base, a, none}, {base, a}},
        {"two morphs swapped", {base, a, b}, {base, b, a}},
    };
    testsupport::TempDir dir;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        PmdDocument left, right;
        // Both files come from the same model with only the morphs exchanged, so a difference that
        // is found can only come from them.
        m.skins = c.left;
        ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("l.pmd"), testpmd::Bytes(m)));
        m.skins = c.right;
        ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("r.pmd"), testpmd::Bytes(m)));
        ASSERT_TRUE(left.Read(dir.File("l.pmd")) && right.Read(dir.File("r.pmd")));
        EXPECT_FALSE(pmdlab::DiffPmd(left.header, left.model, right.header, right.model, true).empty());
        // A model compared with itself must give nothing; otherwise a comparison that always found
        // something would pass the line above.
        EXPECT_TRUE(pmdlab::DiffPmd(left.header, left.model, left.header, left.model, true).empty());
    }
}

}  // namespace
}  // namespace exporttest
