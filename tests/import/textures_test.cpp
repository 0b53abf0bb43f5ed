// Texture images: where they are found, how they are attached, and imports
// that go on when the host lacks a service or an answer.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>

#include "tests/import/loader_fixture.h"

using testpmd::Model;
using testpmd::Surface;
using testpmd::Vertex;

namespace {

// Each test fills model_, runs ImportNative() and reads the result back through ImageLayers(). The
// temporary directory, the simulated host and Imported() come from LoaderTest.
class TextureTest : public LoaderTest {
protected:
    // The base set-up runs first because dir_ and host_ are used right after it, and both folders
    // must exist before images are written into them.
    void SetUp() override {
        LoaderTest::SetUp();
        std::filesystem::create_directory(dir_.File("images"));
        std::filesystem::create_directory(dir_.File("sub"));
        // both.bmp lies beside the model and in images, so the path of the attached image shows
        // which place was searched first. only.bmp exists in images alone. ABCDEFGHIJKLMNOP.bmp
        // has 16 + 4 = 20 characters and so fills the 20-byte texture field of a PMD material,
        // with no room for a terminating zero.
        for (const char *file : {"both.bmp", "sub/inner.bmp", "ABCDEFGHIJKLMNOP.bmp", "images/both.bmp",
                                 "images/only.bmp"})
            ASSERT_TRUE(testsupport::WriteImageFile(dir_.File(file)));
        host_.SetImagesDirectory(Native(dir_.File("images")));
        // One triangle with three indices. This is why the tests give the first surface a count of
        // 3 and the others 0: the counts have to add up to the indices.
        model_.vertices = {Vertex(0, 0, 0), Vertex(1, 0, 0), Vertex(0, 1, 0)};
        model_.indices = {0, 1, 2};
    }
    // Paths as Modeler gives them on this platform.
    static std::string Native(std::string path) {
#if defined(_WIN32)
        std::replace(path.begin(), path.end(), '/', '\\');
#endif
        return path;
    }
    // Writes model_ to m.pmd anew on each call, so a test may change model_ between imports. A
    // failed write is reported but does not stop the import.
    hostsim::ImportOutcome ImportNative() {
        const std::string path = dir_.File("m.pmd");
        EXPECT_TRUE(testsupport::WriteFileBytes(path, testpmd::Bytes(model_)));
        return host_.ImportObject(Native(path));
    }
    // The image layers on a surface's colour channel.
    std::vector<const hostsim::TextureLayer *> ImageLayers(const char *surface) {
        // The result is empty when nothing was imported, when the surface is unknown and when it
        // has no BaseColor texture. A test that must tell these apart has to look up the surface
        // itself. The pointers are borrowed from the texture, so they must not be used after the
        // scene's objects are cleared.
        std::vector<const hostsim::TextureLayer *> out;
        const hostsim::Surface *s = Imported() ? Imported()->FindSurface(surface) : nullptr;
        if (!s) return out;
        auto it = s->textures.find("BaseColor");
        if (it == s->textures.end()) return out;
        for (const auto &layer : it->second->layers)
            if (layer->type == TLT_IMAGE) out.push_back(layer.get());
        return out;
    }
    Model model_;
};

TEST_F(TextureTest, FoundNextToTheFileFirstThenInTheImagesDirectory) {
    // Surfaces with a count of 0 have no polygons, yet their textures are expected to be attached
    // all the same. The last entry names the same file as the third, with the other separator.
    model_.surfaces = {Surface(3, "both.bmp"),   Surface(0, "only.bmp"),
                       Surface(0, "sub/inner.bmp"), Surface(0, "missing.bmp"),
                       Surface(0, ""),            Surface(0, "ABCDEFGHIJKLMNOP.bmp"),
                       Surface(0, "both.bmp"),    Surface(0, "sub\\inner.bmp")};
    ASSERT_EQ(ImportNative().result, LWOBJIM_OK);
    const std::string here = Native(dir_.path() + "/");
    // The backslash is added after Native(), so it is expected on every platform, even where the
    // rest of the path has forward slashes.
    const std::string images = Native(dir_.File("images")) + "\\";
    // The field is appended to the directory unchanged: surf002 keeps its "/" and surf007 its "\\"
    // although both reach the same file. An empty string stands for no image layer.
    const std::pair<const char *, std::string> expected[] = {
        {"surf000", here + "both.bmp"},      {"surf001", images + "only.bmp"},
        {"surf002", here + "sub/inner.bmp"}, {"surf003", ""},
        {"surf004", ""},                     {"surf005", here + "ABCDEFGHIJKLMNOP.bmp"},
        {"surf006", here + "both.bmp"},      {"surf007", here + "sub\\inner.bmp"}};
    const hostsim::VMap *uv = Imported()->FindVMap(LWVMAP_TXUV, "Texture");
    ASSERT_NE(uv, nullptr);
    for (const auto &e : expected) {
        SCOPED_TRACE(e.first);
        const auto layers = ImageLayers(e.first);
        if (e.second.empty()) {
            EXPECT_TRUE(layers.empty());
            continue;
        }
        // Stops the test here on a wrong count, since the lines below index the first layer.
        ASSERT_EQ(layers.size(), 1u);
        ASSERT_NE(layers[0]->image, nullptr);
        EXPECT_EQ(layers[0]->image->path, e.second);
        EXPECT_EQ(layers[0]->projection, TXPRJ_UVMAP);
        EXPECT_EQ(layers[0]->vmap, uv);
    }
    // The same texture twice is loaded twice.
    EXPECT_EQ(host_.scene().images.size(), 6u);
}

// A field may name a sphere map after the base image ("a*b.sph") or a sphere
// map alone. The base image is attached when it is found; the record on
// layer 0 keeps every field whole and says whether an image was attached.
TEST_F(TextureTest, TextureFieldsAttachTheirBaseImage) {
    // The cases cover a base image alone, with either kind of sphere map after it, a sphere map
    // alone, a base image found only in images, and a base image named after the sphere map.
    const char *const fields[] = {"tex.bmp", "tex.bmp*s.sph", "tex.bmp*s.spa", "s.sph",
                                  "only.bmp*s.sph", "s.spa*tex.bmp"};
    for (const char *field : fields) model_.surfaces.push_back(Surface(3, field));
    // Six surfaces of three indices each need 18; every index gets a vertex of its own, 0 to 17.
    model_.vertices.resize(3 * 6, Vertex(0, 0, 0));
    model_.indices.clear();
    for (uint16_t k = 0; k < 3 * 6; ++k) model_.indices.push_back(k);
    const std::string here = Native(dir_.path() + "/");
    const std::string images = Native(dir_.File("images")) + "\\";
    const LWID recordTag = LWID_('P', 'M', 'D', 'F');
    for (const bool beside : {true, false}) {
        SCOPED_TRACE(beside ? "files beside the model" : "no files beside the model");
        // Drops the object of the pass before, so that the checks cannot read its surfaces.
        host_.scene().objects.clear();
        for (const char *file : {"tex.bmp", "s.sph", "s.spa"}) {
            if (beside)
                ASSERT_TRUE(testsupport::WriteImageFile(dir_.File(file)));
            else
                std::filesystem::remove(dir_.File(file));
        }
        ASSERT_EQ(ImportNative().result, LWOBJIM_OK);
        const std::string base = beside ? here + "tex.bmp" : "";
        // The fourth entry is empty in both passes: a sphere map alone is not attached even when
        // s.sph is on disk. The fifth is the same in both, because only.bmp lies in images and is
        // not touched by the loop above.
        const std::string expected[] = {base, base, base, "", images + "only.bmp", base};
        std::string record;
        // Room for "surf000", seven characters, and the terminating zero.
        char name[8];
        for (int i = 0; i < 6; ++i) {
            std::snprintf(name, sizeof name, "surf%03d", i);
            SCOPED_TRACE(name);
            const auto layers = ImageLayers(name);
            if (expected[i].empty()) {
                EXPECT_TRUE(layers.empty());
            } else {
                ASSERT_EQ(layers.size(), 1u);
                ASSERT_NE(layers[0]->image, nullptr);
                EXPECT_EQ(layers[0]->image->path, expected[i]);
            }
            // One line per surface, with a newline between lines and none at the end. With the
            // files present the record starts "surf000 image 7 tex.bmp", then "surf001 image 13
            // tex.bmp*s.sph": the number is the length of the whole field, sphere map included.
            if (i) record += "\n";
            record += std::string(name) + (expected[i].empty() ? " none " : " image ") +
                      std::to_string(std::strlen(fields[i])) + " " + fields[i];
        }
        const hostsim::Layer *header = Imported()->FindLayer(0);
        ASSERT_NE(header, nullptr);
        ASSERT_EQ(header->polygons.size(), 1u);
        const std::string *text = header->polygons[0]->Tag(recordTag);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(*text, record);
    }

    // No field, no record.
    host_.scene().objects.clear();
    // One surface takes over all 18 indices, so the geometry from above stays valid.
    model_.surfaces = {Surface(3 * 6, "")};
    ASSERT_EQ(ImportNative().result, LWOBJIM_OK);
    // The polygon on layer 0 is still expected; it just carries no record tag.
    EXPECT_EQ(Imported()->FindLayer(0)->polygons[0]->Tag(recordTag), nullptr);
}

TEST_F(TextureTest, ImportGoesOnWithoutTheTextureServices) {
    // The first texture can be found beside the model and the second only in images, so the two
    // surfaces show separately which directories were searched.
    model_.surfaces = {Surface(3, "both.bmp"), Surface(0, "only.bmp")};
    // attached is about surf000, fromImages about surf001, and uvMap says whether the layer on
    // surf000 has a UV map. A null warning means that only "Done." is expected.
    struct Case {
        const char *removed;
        bool attached, fromImages, uvMap;
        const char *warning;
    };
    // The services only the textures need, after done: without one the
    // object still loads, and the textures that cannot be attached are named.
    const char *const unattached = "Textures not attached: both.bmp, only.bmp";
    // Without "Directory Info" the images directory is unknown, so only.bmp is not found; like any
    // texture whose file is missing, it brings no warning. The last two services lead to the
    // current object, and without them the images are attached but have no UV map.
    const Case cases[] = {{"Texture Functions 3", false, false, false, unattached},
                          {"Surface Functions 2", false, false, false, unattached},
                          {"LW Image List 3", false, false, false, unattached},
                          {"Directory Info", true, false, true, nullptr},
                          {"LWM: State Query 3", true, true, false, nullptr},
                          {"Scene Objects 4", true, true, false, nullptr}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.removed);
        host_.scene().objects.clear();
        host_.scene().images.clear();
        host_.ClearMessages();
        host_.RemoveService(c.removed);
        const hostsim::ImportOutcome out = ImportNative();
        // Restored before the checks, so each case runs with just its own service missing.
        host_.RestoreService(c.removed);
        EXPECT_EQ(out.activation, AFUNC_OK);
        EXPECT_EQ(out.result, LWOBJIM_OK);
        EXPECT_TRUE(out.doneCalled);
        EXPECT_EQ(ImageLayers("surf000").size(), c.attached ? 1u : 0u);
        EXPECT_EQ(ImageLayers("surf001").size(), c.fromImages ? 1u : 0u);
        // Without the current object the UV map cannot be found.
        if (c.attached) {
            EXPECT_EQ(ImageLayers("surf000")[0]->vmap != nullptr, c.uvMap);
        }
        // Whole lists are compared, so the warning must come exactly once and before "Done.", with
        // no other message.
        std::vector<std::string> said;
        for (const hostsim::Message &m : host_.Messages()) said.push_back(m.second);
        std::vector<std::string> expected;
        if (c.warning) expected.push_back(c.warning);
        expected.push_back("Done.");
        EXPECT_EQ(said, expected);
    }

    // No images directory known: only the file's own directory is searched.
    host_.scene().objects.clear();
    host_.SetImagesDirectory("");
    ASSERT_EQ(ImportNative().result, LWOBJIM_OK);
    EXPECT_EQ(ImageLayers("surf000").size(), 1u);
    EXPECT_TRUE(ImageLayers("surf001").empty());
}

// The host's answer replaced for one import: each service the texture stage
// uses may find nothing.
template <class Table, class Member>
struct Replaced {
    // Changes the host's function table in place, so the loader meets the replacement when it
    // calls through the same service. The old entry must be saved before it is overwritten.
    Replaced(const char *service, Member Table::*member, Member with)
        : table(static_cast<Table *>(hostsim::Host::Global()(service, 0))), member(member) {
        saved = table->*member;
        table->*member = with;
    }
    // Puts the old entry back at the end of the scope, so the replacement lasts for one import
    // only.
    ~Replaced() { table->*member = saved; }
    Table *table;
    Member Table::*member;
    Member saved;
};

TEST_F(TextureTest, HostAnswersOfNothingLeaveTheSurfaceWithoutImage) {
    using ByName = LWSurfaceID *(*)(const char *, const char *);
    using GetTex = LWTextureID (*)(LWSurfaceID, const char *);
    using LayerAdd = LWTLayerID (*)(LWTextureID, int);
    using Load = LWImageID (*)(const char *);
    model_.surfaces = {Surface(3, "both.bmp")};
    struct Case {
        const char *what;
        // A plain function pointer, so the lambdas below cannot capture the test; the import is
        // handed to them as an argument instead.
        void (*run)(const std::function<void()> &import);
    };
    const Case cases[] = {
        {"byName finds no surface", [](const std::function<void()> &import) {
             // A list holding only its terminating null: surfaces were looked up and none matched.
             // It is static because the replacement function captures nothing and its result must
             // outlive the call.
             static LWSurfaceID none[] = {nullptr};
             Replaced<LWSurfaceFuncs, ByName> r("Surface Functions 2", &LWSurfaceFuncs::byName,
                                                [](const char *, const char *) { return none; });
             import();
         }},
        {"byName gives no list", [](const std::function<void()> &import) {
             // Here the list itself is null, which a loader that reads the first entry unchecked
             // would not survive. The written return type is needed: a bare nullptr would give the
             // lambda a type that does not convert to ByName.
             Replaced<LWSurfaceFuncs, ByName> r(
                 "Surface Functions 2", &LWSurfaceFuncs::byName,
                 [](const char *, const char *) -> LWSurfaceID * { return nullptr; });
             import();
         }},
        {"getTex gives none", [](const std::function<void()> &import) {
             Replaced<LWSurfaceFuncs, GetTex> r(
                 "Surface Functions 2", &LWSurfaceFuncs::getTex,
                 [](LWSurfaceID, const char *) -> LWTextureID { return nullptr; });
             import();
         }},
        {"layerAdd gives none", [](const std::function<void()> &import) {
             Replaced<LWTextureFuncs, LayerAdd> r(
                 "Texture Functions 3", &LWTextureFuncs::layerAdd,
                 [](LWTextureID, int) -> LWTLayerID { return nullptr; });
             import();
         }},
        {"the image does not load", [](const std::function<void()> &import) {
             // A failed load must leave no image layer at all. ImageLayers() goes by the layer's
             // type, so a layer added without an image would be counted and fail the check.
             Replaced<LWImageList, Load> r("LW Image List 3", &LWImageList::load,
                                          [](const char *) -> LWImageID { return nullptr; });
             import();
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        host_.scene().objects.clear();
        host_.ClearMessages();
        c.run([this] { EXPECT_EQ(ImportNative().result, LWOBJIM_OK); });
        EXPECT_TRUE(ImageLayers("surf000").empty());
        // Unlike a missing service, an answer of nothing brings no "Textures not attached"
        // warning.
        ASSERT_EQ(host_.Messages().size(), 1u);
        EXPECT_EQ(host_.Messages()[0].second, "Done.");
    }

    // No "Texture" map (no vertices): the image layer gets no UV map.
    model_.vertices.clear();
    model_.indices.clear();
    host_.scene().objects.clear();
    ASSERT_EQ(ImportNative().result, LWOBJIM_OK);
    const auto layers = ImageLayers("surf000");
    ASSERT_EQ(layers.size(), 1u);
    EXPECT_NE(layers[0]->image, nullptr);
    EXPECT_EQ(layers[0]->vmap, nullptr);
}

// A texture file beside the model that is no image (empty, or text) is
// treated as a missing texture: the import goes on and the surface gets no
// image, while a real image of another format beside it still loads.
TEST_F(TextureTest, AFileThatIsNoImageIsAMissingTexture) {
    // An empty file and a text file both exist on disk, so they pass a search by name and fail
    // only when the host loads them.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir_.File("empty.bmp"), {}));
    const std::string text = "not an image\n";
    ASSERT_TRUE(testsupport::WriteFileBytes(dir_.File("text.png"), {text.begin(), text.end()}));
    ASSERT_TRUE(testsupport::WriteImageFile(dir_.File("real.png")));
    model_.surfaces = {Surface(3, "empty.bmp"), Surface(0, "text.png"), Surface(0, "missing.bmp"),
                       Surface(0, "real.png")};
    const hostsim::ImportOutcome out = ImportNative();
    EXPECT_EQ(out.activation, AFUNC_OK);
    EXPECT_EQ(out.result, LWOBJIM_OK);
    for (const char *surface : {"surf000", "surf001", "surf002"}) {
        SCOPED_TRACE(surface);
        // ImageLayers() is also empty for an unknown surface, so the surface is checked for first.
        ASSERT_NE(Imported()->FindSurface(surface), nullptr);
        EXPECT_TRUE(ImageLayers(surface).empty());
    }
    ASSERT_EQ(ImageLayers("surf003").size(), 1u);
    // The failed loads must leave no entry in the scene's image list.
    ASSERT_EQ(host_.scene().images.size(), 1u);
    EXPECT_EQ(host_.scene().images[0]->name, "real.png");
    ASSERT_EQ(host_.Messages().size(), 1u);
    EXPECT_EQ(host_.Messages()[0].second, "Done.");
}

TEST_F(TextureTest, NoSurfacesAsksForNoTextureService) {
    model_.surfaces.clear();
    // Forgets what was asked for during set-up, so only this import is counted.
    host_.ClearAskedServices();
    ASSERT_EQ(ImportNative().result, LWOBJIM_OK);
    const auto &asked = host_.AskedServices();
    // Several versions of a service are listed, because a request for any one of them would count
    // as asking for it.
    for (const char *name : {"Texture Functions 5", "Texture Functions 3", "Surface Functions 5",
                             "Surface Functions 4", "Surface Functions 2", "LW Image List 8",
                             "LW Image List 6", "LW Image List 3", "Directory Info"})
        EXPECT_EQ(std::count(asked.begin(), asked.end(), name), 0) << name;
}

TEST_F(TextureTest, FileNameWithoutDirectory) {
    model_.surfaces = {Surface(3, "both.bmp")};
    // Written by its full path but imported by its bare name, which is why ImportNative() is not
    // used here.
    ASSERT_TRUE(testsupport::WriteFileBytes(dir_.File("m.pmd"), testpmd::Bytes(model_)));
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir_.path());
    const hostsim::ImportOutcome out = host_.ImportObject("m.pmd");
    // The working directory belongs to the whole process. It is put back before the checks, so a
    // failing ASSERT cannot leave it changed for later tests.
    std::filesystem::current_path(before);
    EXPECT_EQ(out.result, LWOBJIM_OK);
    const auto layers = ImageLayers("surf000");
    ASSERT_EQ(layers.size(), 1u);
    // The model's name has no directory part, so the path is the texture field alone, with nothing
    // such as "./" before it.
    EXPECT_EQ(layers[0]->image->path, "both.bmp");
}

}  // namespace
