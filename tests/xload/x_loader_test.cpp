// PMD_X_Loader as Modeler runs it: the module file in the simulated host.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "tests/support/test_support.h"
#include "tests/xload/x_samples.h"

#if !defined(_WIN32)
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
// POSIX leaves this declaration to the program. PmdlabReads hands it to posix_spawn so that the
// child runs in the same environment as the tests.
extern char **environ;
#endif

namespace {

using hostsim::ControlValue;
using hostsim::PanelAnswer;

// Cuts before the last slash of either kind, since test paths are built with "/" and the loader
// joins with a backslash. "models/a.x" gives "models" with no slash at the end, and a bare name
// gives the empty string.
std::string DirectoryOf(const std::string &path) {
    const std::size_t cut = path.find_last_of("/\\");
    return cut == std::string::npos ? std::string() : path.substr(0, cut);
}

// Gives each test a fresh simulated host with the module loaded and a temporary folder of its own.
// Within one test the host's records of messages, panels, requesters and commands pile up from run
// to run, so a test that runs the command several times clears them, counts from a noted start, or
// looks at the last entry.
class XLoaderTest : public ::testing::Test {
protected:
    // A fatal failure here makes gtest pass over the test body, so no test runs a command without
    // the module. "models" is made now because WriteModel writes into it without creating folders.
    void SetUp() override {
        std::string error;
        ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        std::filesystem::create_directories(dir.File("models"));
    }
    // Whatever a test was about, it also fails if the host noted a breach of its calling rules.
    // The message after << is evaluated just when the check fails, so front() is not called on an
    // empty list.
    void TearDown() override {
        EXPECT_TRUE(host.ContractViolations().empty())
            << host.ContractViolations().front();
    }

    // Writes the bytes as given, so line ends stay what the sample has. A second call with the
    // default name writes to the same path; tests that need two models at once pass names of their
    // own.
    std::string WriteModel(const std::string &text, const std::string &name = "models/model.x") {
        const std::string path = dir.File(name);
        testsupport::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end()));
        return path;
    }
    // Puts an image at a path relative to the temporary folder and makes the folders it needs, as
    // in "models/tex/skin.bmp".
    void WriteFile(const std::string &relative) {
        const std::filesystem::path path = std::filesystem::path(dir.path()) / relative;
        std::filesystem::create_directories(path.parent_path());
        testsupport::WriteImageFile(path.string());
    }
    // Queues the answers before the command starts, because the command asks for them while it
    // runs. When it stops before opening its panel, the panel answer stays queued for the next
    // run, which a test must clear or count. The default answer is an OK that leaves the panel's
    // values as they are.
    int Run(const std::string &path, const PanelAnswer &answer = PanelAnswer()) {
        host.QueueRequesterAnswer({true, path});
        host.QueuePanelAnswer(answer);
        return host.RunCommand("PMD_X_Loader");
    }
    // The keys are the labels of the panel's controls and must match them letter for letter;
    // OptionsPanelLayout pins the same labels and value kinds. The switches are integers and the
    // map names are text.
    static PanelAnswer Options(int flipV, int vcol, const std::string &uv = "Texture",
                               const std::string &vc = "VertexColor") {
        PanelAnswer answer;
        answer.values["Flip V(uv)"] = ControlValue::OfInt(flipV);
        answer.values["use VCol"] = ControlValue::OfInt(vcol);
        answer.values["UV Map"] = ControlValue::OfText(uv);
        answer.values["VertCol Map"] = ControlValue::OfText(vc);
        return answer;
    }
    // Gives just the names, in the order the commands were issued, so a whole sequence can be
    // compared at once; arguments are checked separately through Commands().
    std::vector<std::string> CommandNames() const {
        std::vector<std::string> names;
        for (const auto &c : host.Commands()) names.push_back(c.name);
        return names;
    }
    const hostsim::Object *Current() const { return host.scene().Current(); }
    // Looks in layer 0 of the current object. The list is empty both when there is no object and
    // when the layer has no polygons, so a test that must tell these apart checks Current() as
    // well. The polygons themselves still belong to the host.
    std::vector<hostsim::Polygon *> Polygons() const {
        const hostsim::Object *object = Current();
        const hostsim::Layer *layer = object ? object->FindLayer(0) : nullptr;
        return layer ? layer->polygons : std::vector<hostsim::Polygon *>();
    }

    hostsim::Host host;
    testsupport::TempDir dir;
};

TEST_F(XLoaderTest, RequesterAndExtensionTest) {
    struct Case {
        std::string name;
        bool passes;
    } cases[] = {
        {"model.x", true}, {"MODEL.X", true}, {"m.xx", false},
        {"m.x.bak", false}, {"modelx", false}, {"ab.x", true},
    };
    // None of these files is written: the extension is judged by name alone, and a name that
    // passes gets as far as the panel without the file being there.
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        host.ClearMessages();
        // Panel records stay from one case to the next, so the check is on the growth: one more
        // panel for a good name, none for a refused one.
        const std::size_t panelsBefore = host.Panels().size();
        host.QueueRequesterAnswer({true, dir.File(c.name)});
        EXPECT_EQ(host.RunCommand("PMD_X_Loader"), 0);  // no panel answer: the panel is cancelled
        const hostsim::RequesterRecord &request = host.Requesters().back();
        EXPECT_EQ(request.service, "File Request");
        EXPECT_EQ(request.title, "X Loader:" + testsupport::Sjis(u8"ファイルを指定"));
        EXPECT_EQ(request.startBaseName, "<*.x");
        EXPECT_EQ(request.bufLen, 264);
        if (c.passes) {
            EXPECT_TRUE(host.Messages().empty());
            EXPECT_EQ(host.Panels().size(), panelsBefore + 1);
        } else {
            ASSERT_EQ(host.Messages().size(), 1u);
            EXPECT_EQ(host.Messages()[0].kind, hostsim::MessageKind::Warning);
            EXPECT_EQ(host.Messages()[0].text, "Mismatch .Ext");
            EXPECT_FALSE(host.Messages()[0].hasSecond);
            EXPECT_EQ(host.Panels().size(), panelsBefore);
        }
    }
    // A full name of two characters is too short, even ".x".
    host.ClearMessages();
    host.QueueRequesterAnswer({true, ".x"});
    EXPECT_EQ(host.RunCommand("PMD_X_Loader"), 0);
    ASSERT_EQ(host.Messages().size(), 1u);
    EXPECT_EQ(host.Messages()[0].text, "Mismatch .Ext");
    EXPECT_TRUE(host.scene().objects.empty());
    EXPECT_TRUE(host.Commands().empty());
}

// A path that fills the requester's buffer may have been cut: nothing is
// read, the X file its first 263 bytes name least of all.
TEST_F(XLoaderTest, PathFillingTheRequestersBufferIsRefused) {
    // kQuadMesh leaves its Mesh block open so that a material list can follow; with no list here,
    // the brace closes it.
    const std::string model = std::string(xsamples::kHeader) + xsamples::kQuadMesh + "}\n";
    const std::string stem = dir.File("models/");
    // Keeps the count of 'p' characters below from wrapping round, as it is an unsigned
    // subtraction. With a stem under 248 bytes even the shortest path, 250, has at least one 'p'.
    ASSERT_LT(stem.size() + 2, 250u);
    struct Case {
        std::size_t length;
        bool loads;
    };
    // The buffer of 264 holds 263 characters and the closing zero. A path of 263 therefore looks
    // the same as a longer one that was cut, and is refused along with the 300.
    for (const Case c : {Case{250, true}, Case{263, false}, Case{300, false}}) {
        SCOPED_TRACE(c.length);
        const std::size_t head = std::min<std::size_t>(c.length, 263);
        // For 300, the first 263 bytes already end in ".x" and name a model that is planted below;
        // 35 'q' characters and a second ".x" make up the rest. A loader that took the cut path
        // would pass the extension check and load the wrong file without a word.
        std::string path = stem + std::string(head - stem.size() - 2, 'p') + ".x";
        if (c.length > head) path += std::string(c.length - head - 2, 'q') + ".x";
        ASSERT_EQ(path.size(), c.length);
        // Windows may not take a name this long at all; POSIX always does.
        const bool planted = testsupport::WriteFileBytes(
            path.substr(0, head), std::vector<unsigned char>(model.begin(), model.end()));
#if !defined(_WIN32)
        EXPECT_TRUE(planted);
#endif
        // Without its file the loading case has nothing to load. The refused cases go on, since
        // they must stop before any file matters.
        if (c.loads && !planted) continue;
        host.ClearMessages();
        // A refused run leaves its panel answer in the queue. Dropping it here makes the count of
        // one pending answer below belong to this run alone.
        host.ClearQueuedAnswers();
        const std::size_t panelsBefore = host.Panels().size();
        const std::size_t objectsBefore = host.scene().objects.size();
        EXPECT_EQ(Run(path, Options(1, 1)), 0);
        EXPECT_EQ(host.Requesters().back().bufLen, 264);
        if (c.loads) {
            EXPECT_TRUE(host.Messages().empty());
            EXPECT_EQ(Polygons().size(), 2u);
            continue;
        }
        ASSERT_EQ(host.Messages().size(), 1u);
        EXPECT_EQ(host.Messages()[0].kind, hostsim::MessageKind::Warning);
        EXPECT_EQ(host.Messages()[0].text, "File path too long");
        EXPECT_FALSE(host.Messages()[0].hasSecond);
        EXPECT_EQ(host.Panels().size(), panelsBefore);
        // The answer is still waiting, which shows that the refusal came before the panel and not
        // after it.
        EXPECT_EQ(host.PendingPanelAnswers(), 1u);
        EXPECT_EQ(host.scene().objects.size(), objectsBefore);
    }
    host.ClearQueuedAnswers();
}

// Uses a model that loads well in other tests, so the cancel is the sole reason for the empty
// scene. A cancelled requester must not lead to a panel, and a cancelled panel must still be
// destroyed and must stop the run before "NEW".
TEST_F(XLoaderTest, CancelLeavesEverythingAsItWas) {
    const std::string path = WriteModel(xsamples::TopLevelMaterials());
    host.QueueRequesterAnswer({false, ""});
    EXPECT_EQ(host.RunCommand("PMD_X_Loader"), 0);
    EXPECT_TRUE(host.Panels().empty());

    PanelAnswer cancel;
    cancel.ok = false;
    EXPECT_EQ(Run(path, cancel), 0);
    ASSERT_EQ(host.Panels().size(), 1u);
    EXPECT_TRUE(host.Panels()[0].destroyed);
    EXPECT_TRUE(host.scene().objects.empty());
    EXPECT_TRUE(host.Commands().empty());
    EXPECT_TRUE(host.Messages().empty());
}

TEST_F(XLoaderTest, OptionsPanelLayout) {
    const std::string path = WriteModel(std::string(xsamples::kHeader));
    PanelAnswer answer;
    answer.keys = {9, 13};  // Tab, then Return closes as OK
    EXPECT_EQ(Run(path, answer), 0);
    ASSERT_EQ(host.Panels().size(), 1u);
    const hostsim::PanelRecord &panel = host.Panels()[0];
    EXPECT_EQ(panel.title, "PMD X Loader");
    EXPECT_EQ(panel.w, 255);
    EXPECT_EQ(panel.h, 100);
    EXPECT_EQ(panel.x, 352);  // centred on the 1024 x 768 desktop
    EXPECT_EQ(panel.y, 259);
    EXPECT_EQ(panel.openFlags, 3);
    EXPECT_TRUE(panel.closedByKey);
    EXPECT_EQ(panel.keyResults, (std::vector<int>{1, 1}));  // both keys handled
    struct Expected {
        const char *type, *label;
        LWType desc;
        int width, x, y;
        ControlValue value;
    } expected[] = {
        {"EditControl", "UV Map", LWT_STRING, 21, 27, 44, ControlValue::OfText("Texture")},
        {"EditControl", "VertCol Map", LWT_STRING, 21, 4, 66, ControlValue::OfText("VertexColor")},
        {"InfoControl", "File", LWT_STRING, 41, 2, 0, ControlValue::OfText("model.x")},
        {"InfoControl", "Path", LWT_STRING, 41, -2, 22, ControlValue::OfText(DirectoryOf(path))},
        {"BoolButtonControl", "Flip V(uv)", LWT_AREA, 60, 187, 44, ControlValue::OfInt(1)},
        {"BoolButtonControl", "use VCol", LWT_AREA, 60, 187, 66, ControlValue::OfInt(1)},
    };
    // Asserted before the loop because the loop indexes both lists. The order counts too: controls
    // are compared by place, with the two edit fields first.
    ASSERT_EQ(panel.controls.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const hostsim::ControlRecord &c = panel.controls[i];
        SCOPED_TRACE(expected[i].label);
        EXPECT_EQ(c.type, expected[i].type);
        EXPECT_EQ(c.label, expected[i].label);
        EXPECT_EQ(c.descType, expected[i].desc);
        EXPECT_EQ(c.width, expected[i].width);
        EXPECT_EQ(c.height, 0);
        EXPECT_EQ(c.x, expected[i].x);
        EXPECT_EQ(c.y, expected[i].y);
        // Kind, text and number are all compared. An integer control that held the right number
        // under the wrong kind would fail here.
        EXPECT_EQ(c.value.kind, expected[i].value.kind);
        EXPECT_EQ(c.value.s, expected[i].value.s);
        EXPECT_EQ(c.value.i, expected[i].value.i);
        EXPECT_EQ(c.activated, i == 0);  // Tab goes to the UV map field
    }
    // OK by key: the file (a header only) makes an empty object.
    ASSERT_NE(Current(), nullptr);
    // A header with no mesh counts as a file that reads: an object is made and stays empty. Files
    // that fail to read make no object at all, as FilesThatDoNotReadMakeNoObject checks.
    EXPECT_TRUE(Polygons().empty());
}

TEST_F(XLoaderTest, TopLevelMaterialsMakeTheSurfaces) {
    WriteFile("models/tex/skin.bmp");  // "tex\\skin.bmp" beside the file
    const std::string path = WriteModel(xsamples::TopLevelMaterials());
    EXPECT_EQ(Run(path), 0);
    const hostsim::Object *object = Current();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(static_cast<unsigned char>(object->refName[0]), 0x07);

    const std::vector<std::string> expectedCommands = {
        "NEW",
        "Surf_SetSurf", "Surf_SetInt", "Surf_SetColor", "Surf_SetFloat", "Surf_SetFloat", "Surf_SetFloat",
        "Surf_SetSurf", "Surf_SetColor", "Surf_SetFloat", "Surf_SetFloat", "Surf_SetFloat"};
    // The first surface has one command more than the second: Surf_SetInt on "BaseColor" is issued
    // for the material with a texture name and left out for the one without. The order is fixed as
    // well, as Surf_SetSurf must choose the surface before its values are set.
    EXPECT_EQ(CommandNames(), expectedCommands);
    for (const auto &c : host.Commands()) EXPECT_EQ(c.select, OPSEL_USER);
    EXPECT_EQ(host.Commands()[1].strings[0], "skin");
    EXPECT_EQ(host.Commands()[1].strings[1], object->DisplayName());
    EXPECT_EQ(host.Commands()[2].strings[0], "BaseColor");
    EXPECT_EQ(host.Commands()[2].args[1].intv.value, 2);

    ASSERT_EQ(object->surfaces.size(), 2u);
    const hostsim::Surface &skin = *object->FindSurface("skin");
    // 0.8 has no exact binary form and differs by about 1e-8 once it has been a float, hence the
    // tolerance. Values such as 0.25 and 0.5 are exact and are compared without one.
    EXPECT_NEAR(skin.floats.at("BaseColor")[1], 0.8, 1e-6);
    EXPECT_DOUBLE_EQ(skin.floats.at("Transparency")[0], 0.0);
    // The specular power is divided by 128: 32 gives 0.25 here, and the 5 of "cloth" gives
    // 0.0390625 below.
    EXPECT_DOUBLE_EQ(skin.floats.at("Glossiness")[0], 0.25);  // power 32
    EXPECT_DOUBLE_EQ(skin.floats.at("SmoothingAngle")[0], 1.5625932793105233);
    const hostsim::Surface &cloth = *object->FindSurface("cloth");
    EXPECT_DOUBLE_EQ(cloth.floats.at("Transparency")[0], 0.5);
    EXPECT_DOUBLE_EQ(cloth.floats.at("Glossiness")[0], static_cast<double>(5.0f * 0.0078125f));
    EXPECT_TRUE(cloth.textures.empty());  // no texture name: no texture

    // The texture layer: UV projection, the image found, the UV map attached.
    hostsim::Texture *texture = const_cast<hostsim::Surface &>(skin).TextureOf("BaseColor", false);
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->layers.size(), 1u);
    const hostsim::TextureLayer &layer = *texture->layers[0];
    EXPECT_EQ(layer.type, TLT_IMAGE);
    EXPECT_EQ(layer.projection, TXPRJ_UVMAP);
    ASSERT_NE(layer.image, nullptr);
    // The loader puts one backslash between the folder and the name and keeps the name as the file
    // spells it, with both of its backslashes. The doubled one is not reduced to one, though the
    // image is still found.
    EXPECT_EQ(layer.image->path, DirectoryOf(path) + "\\tex\\\\skin.bmp");
    const hostsim::VMap *uv = object->FindVMap(LWVMAP_TXUV, "Texture");
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(layer.vmap, uv);
    EXPECT_EQ(object->FindVMap(LWVMAP_RGBA, "VertexColor"), nullptr);  // the file has no colours

    // Points as read, faces with the named materials, v flipped by default.
    const hostsim::Layer &mesh = *object->FindLayer(0);
    ASSERT_EQ(mesh.points.size(), 4u);
    EXPECT_FLOAT_EQ(mesh.points[2]->pos[1], 2.0f);
    EXPECT_FLOAT_EQ(uv->values.at(mesh.points[3])[1], 0.75f);
    EXPECT_FLOAT_EQ(uv->values.at(mesh.points[0])[1], 0.0f);
    const auto polygons = Polygons();
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(*polygons[0]->Tag(LWPTAG_SURF), "skin");
    EXPECT_EQ(*polygons[1]->Tag(LWPTAG_SURF), "cloth");
    // Compares addresses, not positions: the polygon's third corner is the very point the layer
    // holds, so corners share points instead of getting copies.
    EXPECT_EQ(polygons[1]->points[2], mesh.points[3]);
    for (const hostsim::Polygon *p : polygons) EXPECT_EQ(p->Tag(LWPTAG_COLR), nullptr);
}

// Loads one model under three sets of options. Each run makes a new object, so Current() is the
// one just loaded and three objects stand at the end.
TEST_F(XLoaderTest, ListMaterialsAreNumberedAndColoursFollowTheSwitch) {
    const std::string path = WriteModel(xsamples::FramedMesh());
    struct Case {
        int flipV, vcol;
        std::string uvName, vcName;
        std::string expectUv, expectVc;
    } cases[] = {
        {1, 1, "", "", "Texture", "VertexColor"},  // emptied fields give the defaults
        {0, 0, "MyUV", "MyColours", "MyUV", ""},
        {0, 1, "Texture", "Paint", "Texture", "Paint"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.uvName + "/" + c.vcName);
        EXPECT_EQ(Run(path, Options(c.flipV, c.vcol, c.uvName, c.vcName)), 0);
        const hostsim::Object *object = Current();
        ASSERT_NE(object, nullptr);
        ASSERT_EQ(object->surfaces.size(), 2u);
        EXPECT_EQ(object->surfaces[0]->name, "surf000");
        EXPECT_EQ(object->surfaces[1]->name, "surf001");  // "Material Red" in the list: its name is not taken
        const auto polygons = Polygons();
        ASSERT_EQ(polygons.size(), 2u);
        EXPECT_EQ(polygons[0]->points.size(), 4u);
        // The first polygon has the second surface: the name follows the face's index in the
        // material list, not the order of the faces.
        EXPECT_EQ(*polygons[0]->Tag(LWPTAG_SURF), "surf001");
        EXPECT_EQ(*polygons[1]->Tag(LWPTAG_SURF), "surf000");

        const hostsim::VMap *uv = object->FindVMap(LWVMAP_TXUV, c.expectUv);
        ASSERT_NE(uv, nullptr);
        const hostsim::Point *third = object->FindLayer(0)->points[2];
        // The same point under both settings: a v of 1 in the map becomes 0 when the switch is on.
        EXPECT_FLOAT_EQ(uv->values.at(third)[1], c.flipV ? 0.0f : 1.0f);

        // Looks for the map under the name typed in the panel. With the switch off, "MyColours"
        // was typed all the same and must not have been made.
        const hostsim::VMap *rgba = object->FindVMap(LWVMAP_RGBA, c.vcName.empty() ? "VertexColor" : c.vcName);
        if (c.vcol) {
            ASSERT_NE(rgba, nullptr);
            EXPECT_FLOAT_EQ(rgba->values.at(object->FindLayer(0)->points[3])[3], 0.5f);
            for (const auto &s : object->surfaces) {
                EXPECT_EQ(s->colorVMapName, c.expectVc);
                EXPECT_EQ(s->colorVMapType, LWVMAP_RGBA);
            }
        } else {
            EXPECT_EQ(rgba, nullptr);
            for (const auto &s : object->surfaces) EXPECT_EQ(s->colorVMapName, "");
        }
        // "red.png" exists nowhere: the layer stays, with no image.
        const hostsim::Texture *red = object->surfaces[1]->TextureOf("BaseColor", false);
        ASSERT_NE(red, nullptr);
        ASSERT_EQ(red->layers.size(), 1u);
        EXPECT_EQ(red->layers[0]->projection, TXPRJ_UVMAP);
        EXPECT_EQ(red->layers[0]->image, nullptr);
        // The layer is still tied to the UV map though it has no image, so an image can be put in
        // later without setting the projection again.
        EXPECT_EQ(red->layers[0]->vmap, uv);
        EXPECT_DOUBLE_EQ(object->surfaces[1]->floats.at("Transparency")[0], 0.25);
        EXPECT_DOUBLE_EQ(object->surfaces[1]->floats.at("Glossiness")[0], 0.125);
    }
    EXPECT_EQ(host.scene().objects.size(), 3u);
}

// Runs one model three times while images are added in between, so the same name is found nowhere,
// then in the second place, then in the first.
TEST_F(XLoaderTest, TextureCandidatesInOrder) {
    // The last-used directory, then the images directory, each joined to
    // the name by a backslash.
    host.SetImagesDirectory(dir.File("images"));
    const std::string name = "_tex\\\\a.bmp";  // as the file writes it: two backslashes
    const std::string text = std::string(xsamples::kHeader) +
                             "Material m {\n 1;1;1;1;;\n 0;\n 0;0;0;;\n 0;0;0;;\n TextureFilename {\n  \"" +
                             name + "\";\n }\n}\n" + xsamples::kQuadMesh +
                             " MeshMaterialList {\n 1;\n 2;\n 0;\n 0;\n {m}\n }\n";
    const std::string path = WriteModel(text);
    // The run itself makes the model's folder the last-used directory, because that is where the
    // requester's answer points.
    const std::string lastDir = DirectoryOf(path);
    // Reads Current() at the time of the call, so after each run it tells of the newest object.
    // Null can mean no texture, no layer or a layer without an image.
    auto imageOf = [&]() -> const hostsim::Image * {
        const hostsim::Texture *t = Current()->surfaces[0]->TextureOf("BaseColor", false);
        return t && !t->layers.empty() ? t->layers[0]->image : nullptr;
    };

    EXPECT_EQ(Run(path), 0);
    EXPECT_EQ(imageOf(), nullptr);  // neither exists

    WriteFile("images/_tex/a.bmp");
    EXPECT_EQ(Run(path), 0);
    ASSERT_NE(imageOf(), nullptr);
    EXPECT_EQ(imageOf()->path, dir.File("images") + "\\" + name);

    // The copy under "images" is still there, so both candidates now exist. The path found shows
    // that the last-used directory is tried first.
    WriteFile("models/_tex/a.bmp");
    EXPECT_EQ(Run(path), 0);
    ASSERT_NE(imageOf(), nullptr);
    EXPECT_EQ(imageOf()->path, lastDir + "\\" + name);
}

// Each requester should open in the folder the run before it chose. The third is cancelled at
// once, as it is asked just to see where it starts. The two models lie in different folders so
// that an old value would show.
TEST_F(XLoaderTest, LastUsedDirectoryCarriesOver) {
    const std::string first = WriteModel(std::string(xsamples::kHeader));
    const std::string second = WriteModel(std::string(xsamples::kHeader), "other.x");
    EXPECT_EQ(Run(first), 0);
    EXPECT_EQ(Run(second), 0);
    host.QueueRequesterAnswer({false, ""});
    EXPECT_EQ(host.RunCommand("PMD_X_Loader"), 0);
    ASSERT_EQ(host.Requesters().size(), 3u);
    EXPECT_EQ(host.Requesters()[1].startPath, DirectoryOf(first));
    EXPECT_EQ(host.Requesters()[2].startPath, DirectoryOf(second));
}

TEST_F(XLoaderTest, TheExporterSharesTheLastUsedDirectory) {
    const std::string model = WriteModel(xsamples::TopLevelMaterials());
    EXPECT_EQ(Run(model), 0);
    // The exporter wants the four layers of a PMD object.
    hostsim::Object *pmdObject = host.scene().NewObject("pmd");
    // Called for its effect alone: asking for layers 0 to 3 brings them into being.
    for (int layer = 0; layer < 4; ++layer) pmdObject->LayerAt(layer);
    const std::string exported = dir.File("out/exported.pmd");
    std::filesystem::create_directories(dir.File("out"));
    host.QueueRequesterAnswer({true, exported});
    EXPECT_EQ(host.RunCommand("PMD_Exporter"), 0);
    EXPECT_TRUE(testsupport::FileExists(exported));
    host.QueueRequesterAnswer({false, ""});
    EXPECT_EQ(host.RunCommand("PMD_X_Loader"), 0);
    // Both commands log to one list: the loader's first requester, then the exporter's, then the
    // loader's again. The directory is handed over in both directions.
    ASSERT_EQ(host.Requesters().size(), 3u);
    EXPECT_EQ(host.Requesters()[1].startPath, DirectoryOf(model));  // the exporter starts there
    EXPECT_EQ(host.Requesters()[2].startPath, DirectoryOf(exported));
}

// One mesh with five faces, of which three can be built, is read under different material lists.
// The cases show which name each polygon gets and which surfaces are made, two things that can
// differ: without a list, polygons carry a name but no surface is made.
TEST_F(XLoaderTest, FacesThatCannotBeBuiltAndIndicesOutsideTheTable) {
    // Faces: a triangle of material 5 (outside the list), a five-corner
    // face, one naming vertex 9, a quad, and one of two distinct corners.
    const std::string mesh =
        "Mesh {\n 5;\n 0;0;0;,\n 1;0;0;,\n 1;1;0;,\n 0;1;0;,\n 0.5;2;0;;\n 5;\n 3;0,1,2;,\n 5;0,1,4,2,3;,\n"
        " 3;0,1,9;,\n 4;0,1,2,3;,\n 3;0,1,1;;\n";
    // The five indices belong to the faces in order: 5, 0, 0, 1, 1. With two materials, index 5 is
    // out of range and falls back to material 0. The third and fifth faces are dropped with their
    // indices, so the polygons left use materials 0, 0 and 1.
    const auto list = [](const std::string &entries) {
        return " MeshMaterialList {\n 2;\n 5;\n 5,\n 0,\n 0,\n 1,\n 1;;\n" + entries + " }\n";
    };
    // Three materials where the lists name fewer, so that taking them by position would give other
    // names: {third} then {first} must not end up as "first" and "second".
    const std::string materials = "Material first {\n 1;1;1;1;;\n 0;\n 0;0;0;;\n 0;0;0;;\n}\n"
                                  "Material second {\n 1;1;1;1;;\n 0;\n 0;0;0;;\n 0;0;0;;\n}\n"
                                  "Material third {\n 1;1;1;1;;\n 0;\n 0;0;0;;\n 0;0;0;;\n}\n";
    // Has no name, and red where the named ones are white, so the green channel tells at the end
    // whose settings a surface got.
    const std::string inlineMaterial = "  Material {\n   1;0;0;1;;\n   0;\n   0;0;0;;\n   0;0;0;;\n  }\n";
    struct Case {
        const char *name;
        std::string text;
        std::vector<std::string> polygonSurfaces, surfaces;
    } cases[] = {
        // References naming no material are numbered like inline ones.
        {"unresolved references", std::string(xsamples::kHeader) + mesh + list(" {a}\n {b}\n"),
         {"surf000", "surf000", "surf001"}, {"surf000", "surf001"}},
        {"no list", std::string(xsamples::kHeader) + mesh, {"Default", "Default", "Default"}, {}},
        {"no list, top-level materials", std::string(xsamples::kHeader) + materials + mesh,
         {"first", "first", "first"}, {}},
        // By name, not by the order of the file; the unnamed one makes no surface.
        {"references", std::string(xsamples::kHeader) + materials + mesh + list(" {third}\n { first }\n"),
         {"third", "third", "first"}, {"third", "first"}},
        {"two references to one material", std::string(xsamples::kHeader) + materials + mesh + list(" {second}\n {second}\n"),
         {"second", "second", "second"}, {"second"}},
        {"a reference and an inline material", std::string(xsamples::kHeader) + materials + mesh + list(" {second}\n" + inlineMaterial),
         {"second", "second", "surf001"}, {"second", "surf001"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Run(WriteModel(c.text)), 0);
        const auto polygons = Polygons();
        ASSERT_EQ(polygons.size(), 3u);  // vertex 9 and the two-corner face are passed over
        std::vector<std::size_t> sizes;
        std::vector<std::string> surfaces;
        for (const hostsim::Polygon *p : polygons) {
            sizes.push_back(p->points.size());
            surfaces.push_back(*p->Tag(LWPTAG_SURF));
        }
        EXPECT_EQ(sizes, (std::vector<std::size_t>{3, 5, 4}));
        // The face is written 0,1,4,2,3, so its third corner is vertex 4. This shows that corners
        // keep the order of the file.
        EXPECT_EQ(polygons[1]->points[2], Current()->FindLayer(0)->points[4]);
        EXPECT_EQ(surfaces, c.polygonSurfaces);
        std::vector<std::string> made;
        for (const auto &surface : Current()->surfaces) made.push_back(surface->name);
        // A material named twice makes one surface, while an inline one after a reference is
        // "surf001": the number is its place in the list, not a count of unnamed materials.
        EXPECT_EQ(made, c.surfaces);
    }
    // A referenced material brings its own settings; an inline one its own.
    const hostsim::Object &last = *Current();
    EXPECT_DOUBLE_EQ(last.FindSurface("second")->floats.at("BaseColor")[0], 1.0);
    EXPECT_DOUBLE_EQ(last.FindSurface("surf001")->floats.at("BaseColor")[1], 0.0);
}

// The files fail in different ways: an encoding the loader does not read, a version it does not
// take, a mesh that ends after its point count, and a path with no file. Since no command was
// issued, not even "NEW", the whole file must be read before the scene is touched.
TEST_F(XLoaderTest, FilesThatDoNotReadMakeNoObject) {
    struct Case {
        std::string file;
        const char *message;  // a warning the user can act on, or none
    } cases[] = {
        {WriteModel("xof 0302bin 0032\n", "models/binary.x"), "binary DirectX file: save it as text"},
        {WriteModel("xof 0303bzip0032\n", "models/zipped.x"), "compressed DirectX file: save it as uncompressed text"},
        {WriteModel("xof 0301txt 0032\n", "models/old.x"), nullptr},
        {WriteModel(std::string(xsamples::kHeader) + "Mesh {\n 4;\n", "models/short.x"), nullptr},
        {dir.File("models/missing.x"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.file);
        host.ClearMessages();
        EXPECT_EQ(Run(c.file), 0);
        if (c.message) {
            ASSERT_EQ(host.Messages().size(), 1u);
            EXPECT_EQ(host.Messages()[0].kind, hostsim::MessageKind::Warning);
            EXPECT_EQ(host.Messages()[0].text, c.message);
            EXPECT_FALSE(host.Messages()[0].hasSecond);
        } else {
            EXPECT_TRUE(host.Messages().empty());
        }
    }
    EXPECT_TRUE(host.scene().objects.empty());
    EXPECT_TRUE(host.Commands().empty());
}

// Both meshes end up in one layer, the points of the first at 0 to 2 and those of the second at 3
// to 7. Indices in the second mesh's faces must therefore be moved up by 3.
TEST_F(XLoaderTest, EveryMeshOfTheFileIsPlacedByItsFrames) {
    WriteFile("models/red.bmp");
    const std::string path = WriteModel(xsamples::TwoFramedMeshes("red.bmp"));
    EXPECT_EQ(Run(path), 0);
    EXPECT_TRUE(host.Messages().empty());
    const hostsim::Object *object = Current();
    ASSERT_NE(object, nullptr);
    const hostsim::Layer &layer = *object->FindLayer(0);
    ASSERT_EQ(layer.points.size(), 8u);
    struct Expected {
        std::size_t point;
        double x, y, z;
    } expected[] = {{0, 0, 0, 10}, {1, 1, 0, 10}, {3, 0, 0, 10}, {5, 2, 2, 10}, {6, 1, 3, 10}};
    for (const Expected &e : expected) {
        SCOPED_TRACE(e.point);
        EXPECT_DOUBLE_EQ(layer.points[e.point]->pos[0], e.x);
        EXPECT_DOUBLE_EQ(layer.points[e.point]->pos[1], e.y);
        EXPECT_DOUBLE_EQ(layer.points[e.point]->pos[2], e.z);
    }
    const auto polygons = Polygons();
    ASSERT_EQ(polygons.size(), 2u);
    EXPECT_EQ(*polygons[0]->Tag(LWPTAG_SURF), "Red");
    EXPECT_EQ(*polygons[1]->Tag(LWPTAG_SURF), "surf001");  // numbered by its place in the lists
    ASSERT_EQ(polygons[1]->points.size(), 5u);
    // The fifth corner is vertex 4 of its own mesh and point 3 + 4 = 7 of the layer.
    EXPECT_EQ(polygons[1]->points[4], layer.points[7]);
    ASSERT_EQ(object->surfaces.size(), 2u);
    EXPECT_DOUBLE_EQ(object->FindSurface("surf001")->floats.at("BaseColor")[2], 1.0);

    // Texture coordinates for the points of the mesh that gave them.
    const hostsim::VMap *uv = object->FindVMap(LWVMAP_TXUV, "Texture");
    ASSERT_NE(uv, nullptr);
    // Just the three points of the first mesh have values. Points of the other mesh are left out
    // of the map and do not get zeros.
    EXPECT_EQ(uv->values.size(), 3u);
    EXPECT_FLOAT_EQ(uv->values.at(layer.points[0])[1], 0.75f);
    EXPECT_EQ(uv->values.count(layer.points[3]), 0u);

    // The texture beside the file, the requester's folder and a backslash before its name.
    const hostsim::Texture *red = object->FindSurface("Red")->TextureOf("BaseColor", false);
    ASSERT_NE(red, nullptr);
    ASSERT_EQ(red->layers.size(), 1u);
    ASSERT_NE(red->layers[0]->image, nullptr);
    EXPECT_EQ(red->layers[0]->image->path, DirectoryOf(path) + "\\red.bmp");
}

#if !defined(_WIN32)
// A Shift-JIS name whose second bytes are 0x7C. (A Windows file system
// takes such a name only in code page 932; the paths tried are checked on
// both systems by the candidate tests.)
TEST_F(XLoaderTest, ShiftJisTextureNameIsLookedFor) {
    // A byte of 0x7C alone is '|' in ASCII, so code that goes through the name byte by byte could
    // take half a character for it. The name must come through whole.
    const std::string name = testsupport::Sjis(u8"竹掛.bmp");  // 0x92 0x7C 0x8A 0x7C
    ASSERT_TRUE(testsupport::WriteImageFile(dir.File("models/" + name)));
    const std::string path = WriteModel(xsamples::TwoFramedMeshes(name));
    EXPECT_EQ(Run(path), 0);
    const hostsim::Texture *red = Current()->FindSurface("Red")->TextureOf("BaseColor", false);
    ASSERT_TRUE(red && !red->layers.empty() && red->layers[0]->image);
    EXPECT_EQ(red->layers[0]->image->path, DirectoryOf(path) + "\\" + name);
}
#endif

// The same text with both kinds of line end must give equal objects. Numbers are compared exactly,
// since the same digits have to parse to the same value.
TEST_F(XLoaderTest, SameObjectFromCrlfAndLfFiles) {
    const std::string lf = WriteModel(xsamples::FramedMesh(), "models/lf.x");
    const std::string crlf = WriteModel(xsamples::WithCrlf(xsamples::FramedMesh()), "models/crlf.x");
    EXPECT_EQ(Run(lf), 0);
    EXPECT_EQ(Run(crlf), 0);
    ASSERT_EQ(host.scene().objects.size(), 2u);
    const hostsim::Object &a = *host.scene().objects[0];
    const hostsim::Object &b = *host.scene().objects[1];
    const auto &pa = a.FindLayer(0)->points, &pb = b.FindLayer(0)->points;
    ASSERT_EQ(pa.size(), pb.size());
    for (std::size_t i = 0; i < pa.size(); ++i)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(pa[i]->pos[k], pb[i]->pos[k]);
    const hostsim::VMap *ua = a.FindVMap(LWVMAP_TXUV, "Texture"), *ub = b.FindVMap(LWVMAP_TXUV, "Texture");
    ASSERT_TRUE(ua && ub);
    // Map values are keyed by point, and the two objects have different points, so each is looked
    // up through its own list at the same index.
    for (std::size_t i = 0; i < pa.size(); ++i) EXPECT_EQ(ua->values.at(pa[i]), ub->values.at(pb[i]));
    ASSERT_EQ(a.surfaces.size(), b.surfaces.size());
    for (std::size_t i = 0; i < a.surfaces.size(); ++i) {
        EXPECT_EQ(a.surfaces[i]->name, b.surfaces[i]->name);
        EXPECT_EQ(a.surfaces[i]->floats, b.surfaces[i]->floats);
    }
}

TEST_F(XLoaderTest, MissingServicesAndRefusedEdits) {
    const std::string path = WriteModel(xsamples::TopLevelMaterials());
    // Takes away one service at a time and puts it back, so each result is due to that one. The
    // command must end with 2 before it asks for a file, which the empty requester list confirms.
    for (const char *service : {"Info Messages 2", "LWM: State Query 3", "File Request",
                                "Texture Functions 3", "Surface Functions 2", "LW Image List 3",
                                "Directory Info"}) {
        SCOPED_TRACE(service);
        host.RemoveService(service);
        EXPECT_EQ(host.RunCommand("PMD_X_Loader"), 2);
        host.RestoreService(service);
    }
    EXPECT_TRUE(host.Requesters().empty());

    // No panel service: as a cancel.
    host.RemoveService("LWPanelServices");
    // The panel answer queued here goes unused and serves the next run. Both answers are the
    // default one, so it makes no difference which of them is taken.
    EXPECT_EQ(Run(path), 0);
    host.RestoreService("LWPanelServices");
    EXPECT_TRUE(host.scene().objects.empty());

    // The mesh edit, then the edit that finds the UV map.
    host.FailEditBegin(1);
    EXPECT_EQ(Run(path), 2);
    ASSERT_EQ(host.scene().objects.size(), 1u);  // "NEW" had run; nothing is undone
    EXPECT_TRUE(Polygons().empty());
    host.FailEditBegin(2);
    // The first edit went through and built both polygons; the second was refused, so the command
    // reports 2 although the mesh is complete.
    EXPECT_EQ(Run(path), 2);
    EXPECT_EQ(Polygons().size(), 2u);
}

// The bytes a whole pmdlab process read (its /proc/PID/io once it has
// ended, before it is reaped), its output dropped; -1 when they cannot be
// counted or the run failed.
long long PmdlabReads(const std::vector<std::string> &args) {
#if defined(_WIN32)
    (void)args;
    return -1;
#else
    // Sends the child's standard output and error to /dev/null, so that its report does not mix
    // with that of the tests.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    // The first entry is the program's own path and the list must end in a null pointer. The
    // pointers borrow the strings in args, which outlive the call; the casts are there because
    // posix_spawn asks for char pointers.
    std::vector<char *> argv{const_cast<char *>(PMDLAB)};
    for (const std::string &a : args) argv.push_back(const_cast<char *>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, PMDLAB, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    long long bytes = -1;
    siginfo_t info{};
    // WNOWAIT leaves the ended child unreaped, so its /proc entry is still there to read. A plain
    // waitpid would remove the entry together with the counts. A child that was killed or returned
    // an error keeps the result at -1.
    if (waitid(P_PID, pid, &info, WEXITED | WNOWAIT) == 0 && info.si_code == CLD_EXITED && info.si_status == 0) {
        const std::string io = "/proc/" + std::to_string(pid) + "/io";
        if (std::FILE *file = std::fopen(io.c_str(), "r")) {
            char line[128];
            // rchar counts the bytes passed through read calls, whether they came from disk or
            // from the cache, so a second run on the same file is not counted as less.
            while (std::fgets(line, sizeof line, file))
                if (std::sscanf(line, "rchar: %lld", &bytes) == 1) break;
            std::fclose(file);
        }
    }
    // Now reaps the child, on success and failure alike, so that no ended process is left behind.
    waitpid(pid, nullptr, 0);
    return bytes;
#endif
}

// The command reads its file once: no block twice (a seek to the end, for
// one, reads the last block before the reading starts from the top); and
// pmdlab xload, the whole process, reads it once too: its report is what
// the host saw.
TEST(XLoaderReads, ItsFileOnce) {
    if (testsupport::BytesReadByProcess() < 0) GTEST_SKIP() << "SKIP: /proc/self/io is not there to count the bytes read";
    hostsim::Host host;
    std::string error;
    ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    testsupport::TempDir dir;
    // Enough points for several of the reader's blocks, and a last block of
    // nearly 4 KiB, which a second read of it would show.
    std::string text = "xof 0302txt 0032\nMesh {\n 6000;\n";
    // Writes x from 0 to 5999, with a comma after each point and a semicolon after the last. This
    // comes to about 197,000 bytes, which the padding below brings to 200,608: 48 blocks of 4096
    // and 4000 bytes more.
    for (int i = 0; i < 6000; ++i) text += " " + std::to_string(i) + ".000000;0.500000;0.250000;" + (i + 1 < 6000 ? ",\n" : ";\n");
    text += " 1;\n 3;0,1,2;;\n}\n";
    while (text.size() % 4096 < 4000) text += "\n";
    const std::string path = dir.File("many.x");
    ASSERT_TRUE(testsupport::WriteFileBytes(path, std::vector<unsigned char>(text.begin(), text.end())));
    host.QueueRequesterAnswer({true, path});
    host.QueuePanelAnswer(hostsim::PanelAnswer());
    // Taken after everything is queued and just before the command, so that loading the module and
    // writing the file do not count.
    const long long before = testsupport::BytesReadByProcess();
    ASSERT_EQ(host.RunCommand("PMD_X_Loader"), 0);
    const long long read = testsupport::BytesReadByProcess() - before;
    // A command that gave up could also have a low count, so the object it made is checked first.
    ASSERT_TRUE(host.scene().Current());
    EXPECT_GE(read, static_cast<long long>(text.size()));
    // The margin of 1024 leaves room for small reads besides the file, yet is well below the 4000
    // bytes that reading the last block again would add.
    EXPECT_LT(read, static_cast<long long>(text.size()) + 1024) << "some of it was read twice";

    // What any run reads besides the file (the program, its libraries, the
    // module) is what it reads for a file of one polygon, less that file.
    const std::string one = "xof 0302txt 0032\nMesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n}\n";
    const std::string small = dir.File("one.x");
    ASSERT_TRUE(testsupport::WriteFileBytes(small, std::vector<unsigned char>(one.begin(), one.end())));
    // Both runs read the same program and libraries, so these cancel out when one is taken from
    // the other. What is left is the difference in file size: 200,608 - 72 = 200,536 bytes.
    const long long base = PmdlabReads({"xload", small});
    const long long whole = PmdlabReads({"xload", path});
    ASSERT_GE(base, 0) << "pmdlab xload failed or its reads could not be counted";
    ASSERT_GE(whole, 0) << "pmdlab xload failed or its reads could not be counted";
    const long long more = static_cast<long long>(text.size() - one.size());
    // The rest of a run's reads vary by some bytes between runs (a
    // sanitizer's runtime reads /proc/self/maps, for one), hence the margin.
    EXPECT_GT(whole - base, more - 1024) << "pmdlab did not read the whole file";
    // A second reading of the file by pmdlab itself would put the difference some 200,000 bytes
    // higher, far beyond the margin.
    EXPECT_LT(whole - base, more + 1024) << "pmdlab read the file besides the command";
}

}  // namespace
