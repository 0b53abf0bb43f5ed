// Morv_PMX_Loader in the simulated Modeler: small PMX models made here and
// the shared PMX model, each opened into the object a PMD model of the same
// content gives, with what only PMX says beside it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "objconv/bone_tags.h"
#include "objconv/extension_layout.h"
#include "objconv/pmx_layout.h"
#include "pmx/pmx_file.h"
#include "tests/import/loader_fixture.h"
#include "tests/support/pmx_samples.h"

namespace {

using testsupport::Sjis;
using pmxsamples::SmallModel;

// A path as Modeler gives it on this platform.
std::string Native(std::string path) {
#if defined(_WIN32)
    // Only the separators change, so a test can write its paths with forward slashes. Elsewhere
    // the path goes through as it came.
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// Each test builds a pmx::Model, opens it with ImportModel and then reads the resulting object
// through LayerOf, MeshPoint, Records and the tag and map lookups, so the import has to come
// before any of these.
class PmxLoaderTest : public LoaderTest {
protected:
    // The model goes through the module's own PMX writer into a file in dir_, and the simulated
    // host opens that file. The checks are EXPECT because the ASSERT macros need a function that
    // returns void, so a failed write is reported but the import still runs. The extension in name
    // matters, as a .pmd name is refused even over PMX bytes.
    hostsim::ImportOutcome ImportModel(const pmx::Model &model, const std::string &name = "m.pmx") {
        std::vector<uint8_t> bytes;
        std::string reason;
        EXPECT_EQ(pmx::WritePmx(model, &bytes, &reason), pmx::WriteStatus::kOk) << reason;
        const std::string path = dir_.File(name);
        EXPECT_TRUE(testsupport::WriteFileBytes(path, std::vector<unsigned char>(bytes.begin(), bytes.end())));
        return host_.ImportObject(Native(path));
    }
    // The mesh is on layer 1, and its points keep the vertex order of the file, so i is also the
    // PMX vertex index. An index past the end throws from at().
    const hostsim::Point *MeshPoint(std::size_t i) { return LayerOf(1).points.at(i); }
    // The records of the extension layer that carry a tag of the type.
    std::vector<const hostsim::Polygon *> Records(LWID type) {
        std::vector<const hostsim::Polygon *> out;
        // The extension layer comes after the morph and bone layers, so its number depends on the
        // model and it is looked for by name. Matches are collected in polygon order, which the
        // tests rely on when they index the result.
        for (int layer = 4; layer < 400; ++layer) {
            const hostsim::Layer &l = LayerOf(layer);
            if (l.name != pmd::kLayerExtensionName) continue;
            for (const hostsim::Polygon *p : l.polygons)
                if (p->Tag(type)) out.push_back(p);
        }
        return out;
    }
    // Unnamed layers are passed over, so the result fixes the order of the named layers but not
    // their numbers.
    std::vector<std::string> LayerNames() {
        std::vector<std::string> names;
        for (int layer = 0; layer < 400; ++layer)
            if (LayerOf(layer).hasName) names.push_back(LayerOf(layer).name);
        return names;
    }
};

TEST_F(PmxLoaderTest, TheObjectIsLaidOutAsForPmd) {
    const hostsim::ImportOutcome out = ImportModel(SmallModel());
    ASSERT_EQ(out.result, LWOBJIM_OK) << out.failure;
    const std::vector<std::string> expected = {
        Sjis("小さな"), "Model", "Bones", Sjis("--表情"), Sjis("3_笑い"),
        Sjis("--足"), Sjis("左足ＩＫ"), Sjis("左ひざ"), pmd::kLayerExtensionName};
    EXPECT_EQ(LayerNames(), expected);
    // The literal holds a carriage return followed by a backslash and the letter n, not a line
    // feed.
    EXPECT_EQ(TagOf(LayerOf(0).polygons.at(0), LWPTAG_PART), "line one\r\\nline two");

    ASSERT_EQ(LayerOf(1).points.size(), 4u);
    EXPECT_EQ(LayerOf(1).polygons.size(), 2u);
    EXPECT_EQ(TagOf(LayerOf(1).polygons[0], LWPTAG_SURF), "surf000");
    EXPECT_EQ(TagOf(LayerOf(1).polygons[1], LWPTAG_SURF), "surf001");
    EXPECT_EQ(ValueOf(LWVMAP_TXUV, "Texture", MeshPoint(0)), (std::vector<float>{0.25f, 0.25f}));
    EXPECT_EQ(ValueOf(LWVMAP_WGHT, "PMDEdgeLine", MeshPoint(0)), std::vector<float>{1.0f});
    // Vertex 1 has an edge scale of 0.5, which this map shows as 0. The exact value rides in
    // kMapEdgeScale, checked in the next test.
    EXPECT_EQ(ValueOf(LWVMAP_WGHT, "PMDEdgeLine", MeshPoint(1)), std::vector<float>{0.0f});
    EXPECT_EQ(ValueOf(LWVMAP_NORM, "PMDNormal", MeshPoint(3)), (std::vector<float>{0, 0, 1}));

    // Skelegons: the PMD view of each bone (tip from the tail bone; the IK
    // bone 2, its link 4 and its target 6, both referring to it).
    const std::vector<hostsim::Polygon *> bones = Skelegons();
    // The loop and the lookups below index four bones, so a wrong count has to stop the test here.
    ASSERT_EQ(bones.size(), 4u);
    // Each string gives the parent, tip bone, type and referred bone. "0 2 4 3" is the knee:
    // parent 0, tip at bone 2, type 4 for an IK link, and 3 as the index of the IK bone it belongs
    // to.
    const char *const links[] = {"-1 0 1 0", "0 2 4 3", "1 0 6 3", "0 0 2 0"};
    const char *const names[] = {"センター", "左ひざ", "左足首", "左足ＩＫ"};
    for (int b = 0; b < 4; ++b) {
        EXPECT_EQ(TagOf(bones[b], pmd::kTagPMDB), links[b]) << b;
        EXPECT_EQ(TagOf(bones[b], pmd::kTagBONE), Sjis(names[b])) << b;
        EXPECT_NE(bones[b]->Tag(pmd::kTagPMXB), nullptr) << b;
    }
    // The record opens with the IK bone 3, its target 2 and a chain length of 1. The chain itself,
    // here the knee as bone 1, is in the PMDI tag checked next.
    EXPECT_EQ(TagOf(bones[3], pmd::kTagPMDK), "3 2 1 40 0.500000");
    EXPECT_EQ(TagOf(bones[3], pmd::kTagPMDI), "0001");
    EXPECT_EQ(TagOf(bones[3], pmd::kTagCOLR), "Blue");
    EXPECT_EQ(TagOf(bones[1], pmd::kTagCOLR), "Orang");
    // The 8 counts the characters after the colon, so a name with a space in it can be read back
    // whole.
    EXPECT_EQ(TagOf(bones[3], pmd::kTagPMXE), "8:leg IK_L");
    EXPECT_EQ(bones[0]->Tag(pmd::kTagPMXN), nullptr);  // the shown name gives it back
    // The knee ends at its tail bone's head, the ankle at its tail offset.
    EXPECT_EQ(bones[1]->points[1], bones[2]->points[0]);
    EXPECT_EQ(bones[2]->points[1]->pos[2], -1.0f);
}

TEST_F(PmxLoaderTest, WeightsAndWhatOnlyPmxSaysOfVertices) {
    ASSERT_EQ(ImportModel(SmallModel()).result, LWOBJIM_OK);
    struct Case {
        std::size_t vertex;
        const char *bone;
        float weight;  // -1: no value
    } cases[] = {
        {0, "センター", 1.0f}, {1, "左足首", 0.25f}, {1, "左ひざ", 0.75f},
        {2, "センター", 0.5f}, {2, "左ひざ", 0.25f}, {2, "左足首", 0.25f},
        {3, "左ひざ", 1.0f}, {3, "左足首", -1},  // a zero share has no value
        {0, "左ひざ", -1},
    };
    // ValueOf gives an empty vector for a point that has no entry in the map, which is how a
    // missing value is told from a stored zero.
    for (const Case &c : cases) {
        const std::vector<float> v = ValueOf(LWVMAP_WGHT, Sjis(c.bone), MeshPoint(c.vertex));
        if (c.weight < 0) EXPECT_TRUE(v.empty()) << c.vertex << " " << c.bone;
        else EXPECT_EQ(v, std::vector<float>{c.weight}) << c.vertex << " " << c.bone;
    }
    // The deform type where the weights alone would say another, the slot
    // order of the file, SDEF points, edge scales other than 0 and 1, the
    // additional UV.
    EXPECT_EQ(ValueOf(LWVMAP_WGHT, pmd::kMapDeform, MeshPoint(3)), std::vector<float>{3.0f});
    EXPECT_TRUE(ValueOf(LWVMAP_WGHT, pmd::kMapDeform, MeshPoint(1)).empty());
    // Vertex 1 lists bone 2 (0.25) before bone 1 (0.75). Ordering by bone would turn them round,
    // so the slots are kept; -1 marks an unused one.
    EXPECT_EQ(ValueOf(pmd::kMapTypePMXV, pmd::kMapSlots, MeshPoint(1)),
              (std::vector<float>{2, 1, -1, -1}));
    EXPECT_EQ(ValueOf(pmd::kMapTypePMXV, pmd::kMapSdefC, MeshPoint(3)), (std::vector<float>{0, 3, 0}));
    EXPECT_EQ(ValueOf(pmd::kMapTypePMXV, pmd::kMapSdefR1, MeshPoint(3)), (std::vector<float>{7, 0, 0}));
    EXPECT_TRUE(ValueOf(pmd::kMapTypePMXV, pmd::kMapSdefC, MeshPoint(2)).empty());
    // Vertex 0 has no entry because its edge value of 1 is already held by PMDEdgeLine.
    EXPECT_EQ(ValueOf(LWVMAP_WGHT, pmd::kMapEdgeScale, MeshPoint(1)), std::vector<float>{0.5f});
    EXPECT_TRUE(ValueOf(LWVMAP_WGHT, pmd::kMapEdgeScale, MeshPoint(0)).empty());
    EXPECT_EQ(ValueOf(pmd::kMapTypePMXV, "PMXUV1", MeshPoint(2)), (std::vector<float>{0, 0, 0, 0.5f}));
}

TEST_F(PmxLoaderTest, EachWeightMapIsSelectedOnce) {
    // Two bones named "arm" write to one map; vertex 1 weighs both, and the
    // later share is what that map holds, as writing vertex by vertex gives.
    pmx::Model m;
    // The bones get the indices 0 root, 1 and 2 arm, 3 leg, which the vertices below refer to.
    for (const char *name : {"root", "arm", "arm", "leg"}) {
        pmx::Bone b;
        b.name = name;
        m.bones.push_back(b);
    }
    struct Weights {
        uint8_t deform;
        int32_t bones[4];
        float weights[4];
    } vertices[] = {
        {pmx::kBdef1, {3, -1, -1, -1}, {1, 0, 0, 0}},
        {pmx::kBdef2, {1, 2, -1, -1}, {0.25f, 0.75f, 0, 0}},
        {pmx::kBdef4, {0, 3, 1, 0}, {0.5f, 0.25f, 0.125f, 0.125f}},
        {pmx::kBdef2, {3, 0, -1, -1}, {0.5f, 0.5f, 0, 0}},
        {pmx::kBdef1, {1, -1, -1, -1}, {1, 0, 0, 0}},
    };
    for (const Weights &w : vertices) {
        pmx::Vertex v;
        v.deform = w.deform;
        std::copy(w.bones, w.bones + 4, v.bones);
        std::copy(w.weights, w.weights + 4, v.weights);
        m.vertices.push_back(v);
    }
    // The log has to be on before the import, since the selections counted below are made during
    // it.
    host_.KeepCallLog(true);
    ASSERT_EQ(ImportModel(m).result, LWOBJIM_OK);
    // The detail of a selection is the map type, a space and the map name, so dropping five
    // characters leaves the name. Selecting maps anew for each vertex would push these counts
    // above 1.
    std::map<std::string, int> selected;
    for (const hostsim::Host::Call &call : host_.CallLog())
        if (call.what == "import.vmap" && call.detail.rfind("WGHT ", 0) == 0) ++selected[call.detail.substr(5)];
    EXPECT_EQ(selected, (std::map<std::string, int>{{"PMDEdgeLine", 1}, {"leg", 1}, {"arm", 1}, {"root", 1}}));

    // The weight maps follow the order in which the vertices first need them: vertex 0 brings leg,
    // vertex 1 arm and vertex 2 root.
    std::vector<std::string> order;
    for (const hostsim::VMap *map : Imported()->vmapsByType[LWVMAP_WGHT]) order.push_back(map->name);
    EXPECT_EQ(order, (std::vector<std::string>{"PMDEdgeLine", "leg", "arm", "root"}));
    // A bone listed twice by one vertex adds up, but two bones sharing a name do not. Vertex 2 has
    // root in slots 0 and 3, giving 0.5 + 0.125 = 0.625. Vertex 1 has 0.25 on the first arm and
    // 0.75 on the second, and the map ends with 0.75, not 1.
    struct Case {
        std::size_t vertex;
        const char *map;
        std::vector<float> value;
    } cases[] = {
        {0, "leg", {1.0f}}, {0, "root", {}}, {1, "arm", {0.75f}}, {1, "root", {}},
        {2, "root", {0.625f}}, {2, "leg", {0.25f}}, {2, "arm", {0.125f}},
        {3, "leg", {0.5f}}, {3, "root", {0.5f}}, {4, "arm", {1.0f}}, {4, "leg", {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(ValueOf(LWVMAP_WGHT, c.map, MeshPoint(c.vertex)), c.value) << c.vertex << " " << c.map;
    // The file's slot order rides where the exporter's own (by bone) would
    // differ; no vertex here has a type its weights would not give.
    const std::vector<float> slots[] = {{}, {}, {0, 3, 1, 0}, {3, 0, -1, -1}, {}};
    // Vertex 1 lists bones 1 and 2, already in bone order, so it has no slots entry. Vertex 3
    // lists 3 before 0, and vertex 2 names bone 0 both first and last, so both keep theirs.
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(ValueOf(pmd::kMapTypePMXV, pmd::kMapSlots, MeshPoint(i)), slots[i]) << i;
        EXPECT_TRUE(ValueOf(LWVMAP_WGHT, pmd::kMapDeform, MeshPoint(i)).empty()) << i;
    }
    // Values in vertex order within each map.
    const hostsim::VMap *arm = Imported()->FindVMap(LWVMAP_WGHT, "arm");
    ASSERT_TRUE(arm);
    std::vector<const hostsim::Point *> armPoints;
    for (const auto &entry : arm->values) armPoints.push_back(entry.first);
    // Vertex 1 appears once although two of its bones write to this map.
    EXPECT_EQ(armPoints, (std::vector<const hostsim::Point *>{MeshPoint(1), MeshPoint(2), MeshPoint(4)}));
}

TEST_F(PmxLoaderTest, MorphsFramesAndPhysicsRideInMapsAndRecords) {
    ASSERT_EQ(ImportModel(SmallModel()).result, LWOBJIM_OK);
    EXPECT_EQ(ValueOf(LWVMAP_MORF, Sjis("3_笑い"), MeshPoint(2)), (std::vector<float>{0, 0.125f, 0}));
    EXPECT_EQ(ValueOf(pmd::kMapTypePMXV, "4_uv", MeshPoint(1)), (std::vector<float>{0.5f, 0, 0, 0}));
    // Only vertex morphs are PMD morphs.
    EXPECT_EQ(Imported()->FindVMap(LWVMAP_MORF, "4_bend"), nullptr);

    const auto morphs = Records(pmd::kTagPMXO);
    ASSERT_EQ(morphs.size(), 4u);
    // Each call on the reader takes the next field, so the checks below have to stay in the order
    // of the record.
    pmd::RecordReader bend(morphs[2]->Tag(pmd::kTagPMXO)->c_str());
    EXPECT_EQ(bend.Unsigned(), 2u);  // bone morph
    EXPECT_EQ(bend.Unsigned(), 4u);
    EXPECT_EQ(bend.Text(), "4_bend");
    EXPECT_EQ(bend.Unsigned(), 1u);
    EXPECT_EQ(bend.Signed(), 0);  // the first bone of that name ...
    EXPECT_EQ(bend.Text(), Sjis("左足首"));  // ... by name, as bones are renumbered
    EXPECT_EQ(Records(pmd::kTagPMXF).size(), 3u);

    // Rigid bodies: the PMD record keeps the position from the bone's head,
    // the PMX one the model-space position.
    const auto bodies = Records(pmd::kTagPMDR);
    ASSERT_EQ(bodies.size(), 2u);
    pmd::PmdRigidBody body{};
    // It starts at a value other than the expected 0, so the check fails if ParseRigidBody leaves
    // it unset.
    uint32_t number = 9;
    pmd::ParseRigidBody(bodies[0]->Tag(pmd::kTagPMDR)->c_str(), &body, &number);
    EXPECT_EQ(number, 0u);
    // Copies: the record is packed, and the checks take their arguments by reference.
    const float height = body.position[1], mass = body.mass;
    EXPECT_EQ(height, 1.0f);
    EXPECT_EQ(mass, 2.0f);
    EXPECT_EQ(TagOf(bodies[0], pmd::kTagPMDA), "0 " + Sjis("左ひざ"));
    EXPECT_EQ(bodies[1]->Tag(pmd::kTagPMDA), nullptr);
    EXPECT_EQ(Records(pmd::kTagPMDJ).size(), 1u);
    EXPECT_EQ(Records(pmd::kTagPMXH).size(), 1u);
    EXPECT_EQ(Records(pmd::kTagPMDT).size(), 10u);
}

TEST_F(PmxLoaderTest, NamesShiftJisLacksShowWithReplacementsAndRideExactly) {
    pmx::Model m = SmallModel();
    m.bones[0].name = "눈☃";
    m.morphs[0].name = "웃음";
    ASSERT_EQ(ImportModel(m).result, LWOBJIM_OK);
    const std::vector<hostsim::Polygon *> bones = Skelegons();
    // One question mark stands for each character, not for each byte: the name has two characters.
    // The exact name rides in PMXN, which is left out when the shown name gives it back, as the
    // first test checks.
    EXPECT_EQ(TagOf(bones[0], pmd::kTagBONE), "??");
    EXPECT_EQ(TagOf(bones[0], pmd::kTagPMXN), "눈☃");
    EXPECT_EQ(TagOf(Records(pmd::kTagPMXO)[0], pmd::kTagPMXN), "웃음");
    EXPECT_NE(Imported()->FindVMap(LWVMAP_MORF, "3_??"), nullptr);
}

TEST_F(PmxLoaderTest, TexturesAreFoundEitherSeparatorAndMissingOnesNamed) {
    // The model names tex\skin.png; it lies in tex/ beside the file.
    ASSERT_TRUE(std::filesystem::create_directory(dir_.File("tex")));
    ASSERT_TRUE(testsupport::WriteImageFile(dir_.File("tex/skin.png")));
    ASSERT_EQ(ImportModel(SmallModel()).result, LWOBJIM_OK);
    ASSERT_FALSE(host_.Messages().empty());
    // Texture 1, toon_own.bmp, is not beside the file either, but it is not named until a material
    // uses it as its texture, as in the second import below.
    EXPECT_EQ(host_.Messages().back().second, "Done.");
    ASSERT_EQ(host_.scene().images.size(), 1u);

    pmx::Model missing = SmallModel();
    missing.textures[0] = "face.png";
    missing.materials[1].texture = 1;
    // Otherwise the messages of the first import would still be in the list.
    host_.ClearMessages();
    // The upper-case extension is deliberate: it has to be accepted as well.
    ASSERT_EQ(ImportModel(missing, "n.PMX").result, LWOBJIM_OK);
    EXPECT_EQ(host_.Messages().back().second, "Done. Textures not found: face.png, toon_own.bmp");
}

// The services only the textures need, after done, asked by their newest
// name first: without one the object still loads, and the textures that
// cannot be attached are named. Hosts before 9 know the older names only.
TEST_F(PmxLoaderTest, ImportGoesOnWithoutTheTextureServicesOnEitherHost) {
    ASSERT_TRUE(std::filesystem::create_directory(dir_.File("tex")));
    ASSERT_TRUE(testsupport::WriteImageFile(dir_.File("tex/skin.png")));
    pmx::Model model = SmallModel();
    model.materials[1].texture = 1;  // toon_own.bmp, not beside the file
    const std::string unattached = "Textures not attached: tex\\skin.png, toon_own.bmp";
    // With one file missing the message uses the singular; the previous test has two and expects
    // the plural.
    const std::string notFound = "Done. Texture not found: toon_own.bmp";
    struct Case {
        const char *removed;
        bool nameOnly;     // that spelling only; a host 9 still has the newer one
        int major;
        bool attached, uvMap;
        // Only whether this is null counts. The "w" is never compared; the expected text is
        // unattached, above.
        const char *warning;
    };
    // Removing one spelling shows which host falls back on another. Without the name "Surface
    // Functions 2", host 8 attaches nothing, while host 9 still finds the newer name and attaches
    // as usual. Losing the scene services costs only the UV map, not the image.
    const Case cases[] = {
        {nullptr, false, 8, true, true, nullptr},
        {nullptr, false, 9, true, true, nullptr},
        {"Texture Functions 3", false, 8, false, false, "w"},
        {"Texture Functions 3", false, 9, false, false, "w"},
        {"Surface Functions 2", false, 9, false, false, "w"},
        {"LW Image List 3", false, 8, false, false, "w"},
        {"LWM: State Query 3", false, 9, true, false, nullptr},
        {"Scene Objects 4", false, 8, true, false, nullptr},
        {"Scene Objects 4", false, 9, true, false, nullptr},
        {"Scene Objects 4", true, 8, true, false, nullptr},
        {"Scene Objects 4", true, 9, true, true, nullptr},
        {"Surface Functions 2", true, 8, false, false, "w"},
        {"Surface Functions 2", true, 9, true, true, nullptr},
        {"LW Image List 3", true, 9, true, true, nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(std::string(c.removed ? c.removed : "all services") + (c.nameOnly ? " (name only)" : "") +
                     " host " + std::to_string(c.major));
        // The host is shared by all cases, so objects, images and messages of the previous one are
        // cleared before the next import.
        host_.scene().objects.clear();
        host_.scene().images.clear();
        host_.ClearMessages();
        host_.SetHostVersion(c.major, 2000);
        if (c.removed && c.nameOnly) host_.RemoveServiceName(c.removed);
        else if (c.removed) host_.RemoveService(c.removed);
        const hostsim::ImportOutcome out = ImportModel(model);
        // The service comes back before the checks, so that the next case starts with the full
        // set.
        if (c.removed) host_.RestoreService(c.removed);
        EXPECT_EQ(out.activation, AFUNC_OK);
        ASSERT_EQ(out.result, LWOBJIM_OK);
        EXPECT_TRUE(out.doneCalled);
        ASSERT_EQ(LayerOf(1).points.size(), 4u);
        const hostsim::Surface *skin = Imported()->FindSurface("surf000");
        ASSERT_NE(skin, nullptr);
        std::vector<const hostsim::TextureLayer *> layers;
        // A surface without a BaseColor entry and one whose entry has no image layer both count as
        // nothing attached.
        auto colour = skin->textures.find("BaseColor");
        if (colour != skin->textures.end())
            for (const auto &layer : colour->second->layers)
                if (layer->type == TLT_IMAGE) layers.push_back(layer.get());
        ASSERT_EQ(layers.size(), c.attached ? 1u : 0u);
        if (c.attached) {
            ASSERT_NE(layers[0]->image, nullptr);
            EXPECT_EQ(layers[0]->image->name, "skin.png");
            // The image layer can be there without its UV map, so the two are checked apart.
            EXPECT_EQ(layers[0]->vmap != nullptr, c.uvMap);
        }
        std::vector<std::string> said;
        for (const hostsim::Message &m : host_.Messages()) said.push_back(m.second);
        // When textures cannot be attached, both are named in a message of their own and the
        // closing one is a plain "Done.", even though toon_own.bmp is also absent from disk.
        const std::vector<std::string> expected =
            c.warning ? std::vector<std::string>{unattached, "Done."} : std::vector<std::string>{notFound};
        EXPECT_EQ(said, expected);
    }
}

TEST_F(PmxLoaderTest, FilesThatAreNotPmxOrAreCutShort) {
    std::vector<uint8_t> bytes;
    std::string reason;
    ASSERT_EQ(pmx::WritePmx(SmallModel(), &bytes, &reason), pmx::WriteStatus::kOk);
    // Joints are the last section here, so dropping 40 bytes cuts into them and the import fails
    // with a reason. The other two are not taken as PMX at all and give NOREC: one for its leading
    // bytes, the other, a complete PMX file, for its .pmd name.
    struct Case {
        std::vector<unsigned char> bytes;
        const char *name;
        int result;
        const char *failure;
    } cases[] = {
        {std::vector<unsigned char>(bytes.begin(), bytes.end() - 40), "cut.pmx", LWOBJIM_FAILED,
         "cut short in the joint section"},
        {{'P', 'm', 'd', 0}, "other.pmx", LWOBJIM_NOREC, ""},
        {std::vector<unsigned char>(bytes.begin(), bytes.end()), "right.pmd", LWOBJIM_NOREC, ""},
    };
    for (const Case &c : cases) {
        const hostsim::ImportOutcome out = ImportBytes(c.bytes, c.name);
        EXPECT_EQ(out.result, c.result) << c.name;
        // An empty expected text is found at position 0 of any string, so for the NOREC cases this
        // check passes whatever the failure says.
        EXPECT_NE(out.failure.find(c.failure), std::string::npos) << c.name << ": " << out.failure;
        EXPECT_FALSE(out.doneCalled) << c.name;
    }
}

TEST_F(PmxLoaderTest, TheSharedModel) {
    const std::string path = testsupport::SharedFixture("gene/Gene_light.pmx");
    // The fixture lies outside the test sources, so its absence skips the test and does not fail
    // it.
    if (path.empty()) GTEST_SKIP() << "../shared/fixtures is absent";
    const hostsim::ImportOutcome out = host_.ImportObject(Native(path));
    ASSERT_EQ(out.result, LWOBJIM_OK) << out.failure;
    EXPECT_EQ(host_.Messages().back().second, "Done.");
    EXPECT_EQ(LayerOf(1).points.size(), 28646u);
    EXPECT_EQ(LayerOf(1).polygons.size(), 47106u);
    const std::vector<hostsim::Polygon *> bones = Skelegons();
    EXPECT_EQ(bones.size(), 224u);
    // A PMDK tag marks an IK bone, so this counts the IK chains among the 224 bones.
    EXPECT_EQ(std::count_if(bones.begin(), bones.end(),
                            [](const hostsim::Polygon *p) { return p->Tag(pmd::kTagPMDK) != nullptr; }),
              6);
    std::size_t morphMaps = 0;
    // The comparison adds 1 for each MORF map and 0 for the other types.
    for (const auto &map : Imported()->vmaps) morphMaps += map->type == LWVMAP_MORF;
    EXPECT_EQ(morphMaps, 177u);
    // Morphs of other kinds have a record too, but only vertex morphs get a MORF map, so this
    // number can be larger than the 177 above.
    EXPECT_EQ(Records(pmd::kTagPMXO).size(), 184u);
    EXPECT_EQ(Records(pmd::kTagPMDR).size(), 87u);
    EXPECT_EQ(Records(pmd::kTagPMDJ).size(), 92u);
    EXPECT_EQ(Records(pmd::kTagPMXF).size(), 15u);
    EXPECT_EQ(host_.scene().images.size(), 10u);
}

}  // namespace
