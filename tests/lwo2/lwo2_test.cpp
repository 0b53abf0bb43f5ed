// Object files written by the simulated Modeler read back as the same object,
// in the layout real LWO2 readers rely on.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "host/lwtxtr.h"
#include "objconv/bone_tags.h"
#include "hostsim/impl.h"
#include "hostsim/lwo2.h"
#include "tests/support/test_support.h"

namespace {

using hostsim::Object;
using hostsim::Point;
using hostsim::Polygon;
using hostsim::Scene;

// Polygon tag types of the test's own besides the stock ones. The bone polygon below carries text
// under the first and an empty string under the second.
const LWID kPMDB = LWID_('P', 'M', 'D', 'B');
const LWID kPMDI = LWID_('P', 'M', 'D', 'I');

// A scene with one object that uses everything the format carries.
Object *BuildObject(Scene &scene) {
    // The saved file is o.lwo, and the reloaded copy is expected to be called "o" after it, not
    // "sample".
    Object *obj = scene.NewObject("sample");
    // Eight bytes and the closing NUL make nine, so this name needs a pad byte in the file.
    obj->LayerAt(0).name = "\x83\x54\x83\x93\x83\x76\x83\x8b";  // サンプル
    obj->LayerAt(0).hasName = true;
    hostsim::Layer &mesh = obj->LayerAt(1);
    mesh.name = "Model";  // odd length with its NUL: padded
    mesh.hasName = true;
    // A pivot and a parent other than zeros and none, so the comparison after loading notices when
    // either is dropped.
    mesh.pivot[1] = 1.5f;
    mesh.parent = 0;
    const float pts[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}};
    std::vector<Point *> p;
    for (const auto &q : pts) p.push_back(obj->AddPoint(1, q));
    // The types alternate on purpose: face, bone, face. A writer that gathered polygons by type
    // would bring them back in another order, and the reading test compares them by position.
    Polygon *t0 = obj->AddPolygon(1, LWPOLTYPE_FACE, {p[0], p[1], p[2]});
    Polygon *bone = obj->AddPolygon(1, LWPOLTYPE_BONE, {p[0], p[2]});
    Polygon *t1 = obj->AddPolygon(1, LWPOLTYPE_FACE, {p[1], p[3], p[2]});
    t0->tags[LWPTAG_SURF] = "surf000";
    t1->tags[LWPTAG_SURF] = "surf001";
    bone->tags[LWPTAG_SURF] = "Bone";
    bone->tags[pmd::kTagBONE] = "\x93\xaa";  // 頭
    bone->tags[kPMDB] = "-1 0 7 0";
    bone->tags[kPMDI] = "";  // an empty text comes back too
    // Layer 0 gets its own point, since a polygon may only use points of its layer. The literal in
    // the tag is a backslash followed by n, not a line break.
    Point *origin = obj->AddPoint(0, pts[0]);
    obj->AddPolygon(0, LWPOLTYPE_FACE, {origin})->tags[LWPTAG_PART] = "a\\nb";

    // Each of these maps has a value on one point only, so the reading test can also tell whether
    // unmapped points stay unmapped.
    obj->GetVMap(LWVMAP_TXUV, "Texture", 2)->values[p[1]] = {1.0f, 0.25f};
    obj->GetVMap(LWVMAP_WGHT, "\x93\xaa", 1)->values[p[2]] = {0.6f};
    obj->GetVMap(LWVMAP_MORF, "3_smile", 3)->values[p[3]] = {0, 0.1f, 0};
    obj->GetVMap(LWVMAP_NORM, "PMDNormal", 3)->values[p[0]] = {0, 0, 1};
    hostsim::VMap *colours = obj->GetVMap(LWVMAP_RGBA, "VertexColor", 4);
    // p[0] has a point value (red) and, below, another one for its corner in t0 (green). Both must
    // survive side by side. p[3] has no point value, only the corner value in t1.
    colours->values[p[0]] = {1, 0, 0, 1};
    colours->polyValues[{t0, p[0]}] = {0, 1, 0, 1};
    colours->polyValues[{t1, p[3]}] = {0, 0, 1, 1};
    colours->polyValues[{t0, p[3]}] = {1, 1, 1, 1};  // not a corner of t0: not written

    hostsim::Surface *s = obj->AddSurface("surf000");
    s->floats["BaseColor"] = {0.5, 0.25, 1.0};
    s->floats["Transparency"] = {0.25};
    s->floats["Glossiness"] = {0.5};
    s->ints["AlphaOptions"] = 1;
    s->floats["AlphaValue"] = {0.5};
    // These levels are exact binary fractions, so storing them as float32 does not change them.
    const struct {
        const char *channel;
        double value;
    } levels[] = {{"Diffuse", 1.0},      {"Luminosity", 0.0},     {"Specularity", 0.375},
                  {"Reflectivity", 0.125}, {"Translucency", 0.0625}, {"Bump", 0.75},
                  {"IOR", 1.5},         {"SmoothingAngle", 1.5625}};
    for (const auto &level : levels) s->floats[level.channel] = {level.value};
    s->colorVMapName = "VertexColor";
    s->colorVMapType = LWVMAP_RGBA;
    // Appended before the image layer and switched off: the copy must keep both its place as layer
    // 0 and its disabled state.
    hostsim::TextureLayer *proc = s->TextureOf("BaseColor", true)->Append(TLT_PROC);
    proc->enabled = false;
    proc->procName = "Value";
    proc->value[0] = 0.25, proc->value[1] = 0.5, proc->value[2] = 0.75;
    hostsim::TextureLayer *image = s->TextureOf("BaseColor", true)->Append(TLT_IMAGE);
    // Ordinals settle the order of texture blocks in LWO2. This layer has to come back second,
    // after the procedural one.
    image->ordinal = 0x81;
    image->projection = TXPRJ_UVMAP;
    image->vmap = obj->FindVMap(LWVMAP_TXUV, "Texture");
    auto img = std::make_unique<hostsim::Image>();
    img->name = "face.bmp";
    img->path = "tex/face.bmp";
    image->image = img.get();
    hostsim::TextureLayer *bump = s->TextureOf("Bump", true)->Append(TLT_IMAGE);
    bump->projection = TXPRJ_PLANAR;
    bump->image = img.get();
    // Moving the unique_ptr leaves the image where it is, so the raw pointers already stored in
    // two layers stay valid. The scene owns the image and must outlive their use.
    scene.images.push_back(std::move(img));

    // A gradient the file gave, odd in length, after an image of the same
    // ordinal: it stays behind the image and is written padded.
    hostsim::Surface *second = obj->AddSurface("surf001");
    second->floats["BaseColor"] = {1, 1, 1};
    second->TextureOf("BaseColor", true)->Append(TLT_IMAGE)->projection = TXPRJ_CUBIC;
    // GRAD takes 4 + 2 + 12 = 18 bytes and PNAM 4 + 2 + 3 = 9, which gives the 27 in the BLOK
    // header. The last zero is the pad after the block and is not counted, so the array has 34
    // bytes.
    const std::vector<uint8_t> gradient = {
        'B', 'L', 'O', 'K', 0, 27,                                       // 27 bytes, no pad inside
        'G', 'R', 'A', 'D', 0, 12, 0x80, 0, 'C', 'H', 'A', 'N', 0, 4, 'C', 'O', 'L', 'R',
        'P', 'N', 'A', 'M', 0, 3, 'a', 'b', 0, 0};
    hostsim::ApplySurfaceChunks(*second, gradient.data(), gradient.size());
    // The surface the bone polygon names. This double has no exact float32 form, so the reading
    // test has to cast both sides to float before comparing.
    obj->AddSurface("Bone")->floats["BaseColor"] = {0.78431374, 0.78431374, 0.78431374};
    return obj;
}

// One top-level chunk: its four-letter id, the payload size as its header states it, and the
// payload without header or pad byte.
struct ChunkInfo {
    std::string id;
    uint32_t size;
    std::vector<unsigned char> data;
};

// Splits a saved file into its top-level chunks by hopping from header to header. It takes the
// sizes at their word, so it expects a complete file such as SaveLwo2 has just written.
std::vector<ChunkInfo> Chunks(const std::vector<unsigned char> &file) {
    std::vector<ChunkInfo> chunks;
    // The first 12 bytes are FORM, its size and LWO2. The loop goes on while a whole 8-byte chunk
    // header still fits.
    for (std::size_t at = 12; at + 8 <= file.size();) {
        ChunkInfo c;
        c.id.assign(reinterpret_cast<const char *>(&file[at]), 4);
        // Sizes are big-endian: bytes 00 00 01 02 give 258.
        c.size = file[at + 4] << 24 | file[at + 5] << 16 | file[at + 6] << 8 | file[at + 7];
        c.data.assign(file.begin() + at + 8, file.begin() + at + 8 + c.size);
        chunks.push_back(c);
        // The pad byte after an odd payload is not in its size: a payload of 5 bytes moves on by 8
        // + 5 + 1 = 14.
        at += 8 + c.size + (c.size & 1);
    }
    return chunks;
}

// Saves the built object, loads it into an empty scene and compares the two piece by piece.
// Pointers differ between the objects, so points and polygons are paired by their index, maps and
// surfaces by name.
TEST(Lwo2, SavedObjectReadsBackTheSame) {
    Scene scene;
    const Object *original = BuildObject(scene);
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(hostsim::SaveLwo2(scene, *original, dir.File("o.lwo"), &error)) << error;

    Scene loaded;
    ASSERT_TRUE(hostsim::LoadLwo2(loaded, dir.File("o.lwo"), &error)) << error;
    const Object *copy = loaded.Current();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->userName, "o");
    EXPECT_EQ(loaded.foreground, (std::set<int>{0})) << "the lowest layer, as after an import";

    // The size checks in this test are fatal because the code after them indexes both sides with
    // the same numbers.
    ASSERT_EQ(copy->layers.size(), 2u);
    for (int index : {0, 1}) {
        const hostsim::Layer &a = original->layers.at(index), &b = copy->layers.at(index);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.parent, a.parent);
        // Wrapping the three floats in vectors compares values; comparing the arrays directly
        // would compare addresses.
        EXPECT_EQ(std::vector<float>(b.pivot, b.pivot + 3), std::vector<float>(a.pivot, a.pivot + 3));
        ASSERT_EQ(b.points.size(), a.points.size());
        // Positions are compared byte by byte, with no tolerance: coordinates must come back with
        // the very same bits.
        for (std::size_t i = 0; i < a.points.size(); ++i) {
            EXPECT_EQ(0, std::memcmp(a.points[i]->pos, b.points[i]->pos, sizeof a.points[i]->pos));
        }
        ASSERT_EQ(b.polygons.size(), a.polygons.size());
        for (std::size_t i = 0; i < a.polygons.size(); ++i) {
            const Polygon *pa = a.polygons[i], *pb = b.polygons[i];
            EXPECT_EQ(pb->type, pa->type) << "scan order kept across polygon types";
            ASSERT_EQ(pb->points.size(), pa->points.size());
            // Empty texts too: a bone without a name keeps its weight map.
            EXPECT_EQ(pb->tags, pa->tags);
        }
    }
    // Maps by type and name, values by point position.
    ASSERT_EQ(copy->vmaps.size(), original->vmaps.size());
    // Only layer 1 has mapped points; the single point of layer 0 is in no map.
    const auto &mesh = original->layers.at(1).points;
    const auto &meshCopy = copy->layers.at(1).points;
    for (const auto &map : original->vmaps) {
        const hostsim::VMap *m = copy->FindVMap(map->type, map->name);
        ASSERT_NE(m, nullptr) << map->name;
        EXPECT_EQ(m->dim, map->dim);
        for (std::size_t i = 0; i < mesh.size(); ++i) {
            auto a = map->values.find(mesh[i]);
            auto b = m->values.find(meshCopy[i]);
            // Present in both or absent in both. Being fatal, this check also makes sure b can be
            // dereferenced whenever a was found.
            ASSERT_EQ(a == map->values.end(), b == m->values.end()) << map->name << " point " << i;
            if (a != map->values.end()) {
                EXPECT_EQ(a->second, b->second);
            }
        }
        // Counts the corner values the writer is expected to keep. VertexColor has three entries,
        // but p[3] is no corner of t0, so two remain; the other maps have none.
        std::size_t corners = 0;
        for (const auto &value : map->polyValues) {
            const auto &points = value.first.first->points;
            // The comparison adds 0 or 1, so a point that a polygon lists twice would still count
            // once.
            corners += std::count(points.begin(), points.end(), value.first.second) > 0;
        }
        EXPECT_EQ(m->polyValues.size(), corners) << map->name << ": only corners of their polygon";
    }
    const hostsim::VMap *colours = copy->FindVMap(LWVMAP_RGBA, "VertexColor");
    // The copy's own counterparts of t0 and p[0]. The value looked up must be the corner's green,
    // not the red of the point value.
    const auto key = std::make_pair(copy->layers.at(1).polygons[0], meshCopy[0]);
    ASSERT_TRUE(colours->polyValues.count(key));
    EXPECT_EQ(colours->polyValues.at(key), (std::vector<float>{0, 1, 0, 1}));

    // Surfaces: every channel value (as the file's float32), the texture
    // layers of each channel in order, the images and their UV map.
    ASSERT_EQ(copy->surfaces.size(), original->surfaces.size());
    for (const auto &surface : original->surfaces) {
        const hostsim::Surface *back = copy->FindSurface(surface->name);
        ASSERT_NE(back, nullptr) << surface->name;
        for (const auto &channel : surface->floats) {
            ASSERT_TRUE(back->floats.count(channel.first)) << surface->name << " " << channel.first;
            const std::vector<double> &values = back->floats.at(channel.first);
            // The copy may hold more values than the original did; only those the original set are
            // compared.
            ASSERT_GE(values.size(), channel.second.size());
            for (std::size_t i = 0; i < channel.second.size(); ++i)
                EXPECT_EQ(static_cast<float>(values[i]), static_cast<float>(channel.second[i]))
                    << surface->name << " " << channel.first;
        }
        EXPECT_EQ(back->ints, surface->ints) << surface->name;
        for (const auto &texture : surface->textures) {
            ASSERT_TRUE(back->textures.count(texture.first)) << surface->name << " " << texture.first;
            const auto &layers = back->textures.at(texture.first)->layers;
            ASSERT_EQ(layers.size(), texture.second->layers.size()) << surface->name << " " << texture.first;
            for (std::size_t i = 0; i < layers.size(); ++i) {
                const hostsim::TextureLayer &a = *texture.second->layers[i], &b = *layers[i];
                EXPECT_EQ(b.type, a.type) << surface->name << " " << texture.first << " layer " << i;
                EXPECT_EQ(b.enabled, a.enabled);
                // The images belong to different scenes, so only whether a layer has one can be
                // compared here.
                EXPECT_EQ(b.image == nullptr, a.image == nullptr);
                if (a.type == TLT_IMAGE) {
                    EXPECT_EQ(b.projection, a.projection);
                }
            }
        }
    }
    // Checks against literals what the loops above leave out: the colour map's name, the
    // procedural values, the image's name and the layer's UV map.
    const hostsim::Surface *s = copy->FindSurface("surf000");
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->ints.at("AlphaOptions"), 1);
    EXPECT_EQ(s->colorVMapName, "VertexColor");
    const hostsim::Texture *tex = s->textures.at("BaseColor").get();
    ASSERT_EQ(tex->layers.size(), 2u);
    EXPECT_EQ(tex->layers[0]->type, TLT_PROC);
    EXPECT_FALSE(tex->layers[0]->enabled);
    EXPECT_EQ(tex->layers[0]->value[2], 0.75);
    EXPECT_EQ(tex->layers[1]->type, TLT_IMAGE);
    EXPECT_EQ(tex->layers[1]->projection, TXPRJ_UVMAP);
    ASSERT_NE(tex->layers[1]->image, nullptr);
    EXPECT_EQ(tex->layers[1]->image->name, "face.bmp");
    // It must be the very map of the loaded object, not merely one of the same name.
    EXPECT_EQ(tex->layers[1]->vmap, copy->FindVMap(LWVMAP_TXUV, "Texture"));
}

// Checks the raw bytes without going through LoadLwo2, so that a layout mistake the writer and the
// loader share cannot cancel out.
TEST(Lwo2, WritesWhatStrictReadersNeed) {
    Scene scene;
    const Object *obj = BuildObject(scene);
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(hostsim::SaveLwo2(scene, *obj, dir.File("o.lwo"), &error)) << error;
    const auto file = testsupport::ReadFileBytes(dir.File("o.lwo"));
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    // The FORM size counts what follows the id and the size field themselves, hence the 8 bytes
    // less.
    const uint32_t form = file[4] << 24 | file[5] << 16 | file[6] << 8 | file[7];
    EXPECT_EQ(form, file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "LWO2");

    const auto chunks = Chunks(file);
    int tagsChunks = 0;
    // Carried from chunk to chunk: tagsSeen stays set once TAGS has come, while polsInLayer starts
    // again at each LAYR.
    bool tagsSeen = false, polsInLayer = false;
    for (const auto &c : chunks) {
        // The stated size itself must be even, so a reader that ignores the pad rule still finds
        // the next chunk.
        EXPECT_EQ(c.size % 2, 0u) << c.id << " has an odd payload";
        if (c.id == "TAGS") {
            ++tagsChunks;
            tagsSeen = true;
            // An empty string only last, where a reader dropping it shifts no other.
            for (std::size_t at = 0; at < c.data.size();) {
                // Noted before the scan moves on: a string whose first byte is already NUL is
                // empty.
                const bool empty = c.data[at] == 0;
                while (at < c.data.size() && c.data[at]) ++at;
                // From the NUL to the next even offset: a NUL at 5 goes to 6, one at 4 also goes
                // to 6, past its pad byte.
                at += 2 - (at % 2);
                if (empty) {
                    EXPECT_EQ(at, c.data.size()) << "empty tag string before others";
                }
            }
        }
        if (c.id == "SURF") {
            // Two names, then sub-chunks of even length to the very end.
            std::size_t at = 0;
            // The surface's own name and its source name, each NUL-terminated and padded to an
            // even length.
            for (int name = 0; name < 2; ++name) {
                while (at < c.data.size() && c.data[at]) ++at;
                at += 2 - (at % 2);
            }
            while (at + 6 <= c.data.size()) {
                // Inside a SURF the size field has two bytes, not four as in a top-level chunk, so
                // a sub-chunk header is 6 bytes long.
                const std::size_t n = c.data[at + 4] << 8 | c.data[at + 5];
                EXPECT_EQ(n % 2, 0u) << std::string(c.data.begin() + at, c.data.begin() + at + 4)
                                     << " in a SURF has an odd payload";
                at += 6 + n + (n & 1);
            }
            // The walk must land exactly on the end. A wrong size inside would leave it beyond the
            // end or with a few bytes over.
            EXPECT_EQ(at, c.data.size()) << "SURF sub-chunks run past or short of the chunk";
        }
        if (c.id == "LAYR") polsInLayer = false;
        if (c.id == "POLS") polsInLayer = true;
        if (c.id == "PTAG" || c.id == "VMAD") {
            // A PTAG refers to strings by their number in TAGS, so TAGS must come first. A VMAD
            // carries its map name itself and is excused. Both number polygons, so the POLS of
            // their layer has to precede them.
            EXPECT_TRUE(tagsSeen || c.id == "VMAD");
            EXPECT_TRUE(polsInLayer) << c.id << " before its POLS";
        }
    }
    EXPECT_EQ(tagsChunks, 1);
}

// Feeds the loader shortened and altered copies of a good file. Cut lengths go up in steps of 7,
// so they fall on odd and even offsets by turns; the alteration sets one byte at a time to 0xFF.
TEST(Lwo2, RefusesDamagedFiles) {
    Scene scene;
    const Object *obj = BuildObject(scene);
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(hostsim::SaveLwo2(scene, *obj, dir.File("o.lwo"), &error)) << error;
    const auto file = testsupport::ReadFileBytes(dir.File("o.lwo"));
    // Every cut and every single-byte patch reads or refuses without harm.
    for (std::size_t cut = 0; cut < file.size(); cut += 7) {
        std::vector<unsigned char> part(file.begin(), file.begin() + cut);
        ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("cut.lwo"), part));
        Scene target;
        const std::size_t before = target.objects.size();
        // A load that fails must not leave a half-read object in the scene. A cut file that still
        // loads is accepted as well.
        if (!hostsim::LoadLwo2(target, dir.File("cut.lwo"), &error)) {
            EXPECT_EQ(target.objects.size(), before);
        }
    }
    for (std::size_t at = 0; at < file.size(); ++at) {
        // A fresh copy for each position, so exactly one byte is touched at a time.
        auto patched = file;
        patched[at] = 0xFF;
        ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("patched.lwo"), patched));
        Scene target;
        // The result is ignored on purpose: 0xFF inside a name or a number can still make a
        // readable file. What counts is that the call returns.
        hostsim::LoadLwo2(target, dir.File("patched.lwo"), &error);
    }
    // A missing file is a plain failure, even when the scene already holds an object.
    EXPECT_FALSE(hostsim::LoadLwo2(scene, dir.File("absent.lwo"), &error));
}

// The text of the first STIL sub-chunk: the name an image goes under.
std::string StillName(const std::vector<unsigned char> &file) {
    const char still[] = "STIL";
    // Ending at still + 4 leaves the literal's NUL out of the search. It looks for the four bytes
    // wherever they occur and does not follow the chunk structure.
    auto at = std::search(file.begin(), file.end(), still, still + 4);
    // Seven bytes are the id, the two-byte size and at least one byte of text.
    if (at == file.end() || file.end() - at < 7) return "<none>";
    std::string name;
    for (auto c = at + 6; c != file.end() && *c; ++c) name += static_cast<char>(*c);
    return name;
}

// Gives an expected path the separators of the platform: backslashes on Windows, unchanged
// elsewhere.
std::string Native(std::string path) {
#if defined(_WIN32)
    std::replace(path.begin(), path.end(), '/', '\\');
#endif
    return path;
}

// Saves in one folder and loads the same bytes from another. An image below the object's folder is
// stored relative and then resolves under the new folder. One outside it keeps its absolute place:
// C:\maps\wood.bmp is stored as C:maps/wood.bmp, LWO2's neutral form, and read back with the drive
// and root restored.
TEST(Lwo2, ImageNamesAreRelativeToTheObjectOrNeutral) {
    testsupport::TempDir dir, elsewhere;
    const struct {
        std::string image;   // the image's path in the scene
        std::string stored;  // what the file holds
        std::string loaded;  // its path after loading the file from elsewhere
    } cases[] = {
        {dir.File("tex/face.bmp"), "tex/face.bmp", Native(elsewhere.File("tex/face.bmp"))},
        {dir.path() + "\\tex\\face.bmp", "tex/face.bmp", Native(elsewhere.File("tex/face.bmp"))},
        {"C:\\maps\\wood.bmp", "C:maps/wood.bmp", Native("C:/maps/wood.bmp")},
        {"/maps/stone.bmp", "/maps/stone.bmp", Native("/maps/stone.bmp")},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.image);
        Scene scene;
        Object *obj = scene.NewObject("o");
        const float at[3] = {0, 0, 0};
        Point *p = obj->AddPoint(0, at);
        obj->AddPolygon(0, LWPOLTYPE_FACE, {p})->tags[LWPTAG_SURF] = "s";
        auto img = std::make_unique<hostsim::Image>();
        img->path = c.image;
        // Deliberately unlike the path: the loaded image must be named after the last part of its
        // path, such as face.bmp.
        img->name = "x";
        obj->AddSurface("s")->TextureOf("BaseColor", true)->Append(TLT_IMAGE)->image = img.get();
        scene.images.push_back(std::move(img));
        std::string error;
        ASSERT_TRUE(hostsim::SaveLwo2(scene, *obj, dir.File("o.lwo"), &error)) << error;
        const auto file = testsupport::ReadFileBytes(dir.File("o.lwo"));
        EXPECT_EQ(StillName(file), c.stored);
        // The test writes no image file in either folder; the layer must still get its image with
        // the resolved path.
        ASSERT_TRUE(testsupport::WriteFileBytes(elsewhere.File("o.lwo"), file));
        Scene loaded;
        ASSERT_TRUE(hostsim::LoadLwo2(loaded, elsewhere.File("o.lwo"), &error)) << error;
        const hostsim::TextureLayer *layer =
            loaded.Current()->FindSurface("s")->textures.at("BaseColor")->layers.at(0).get();
        ASSERT_NE(layer->image, nullptr);
        EXPECT_EQ(layer->image->path, c.loaded);
        EXPECT_EQ(layer->image->name, c.loaded.substr(c.loaded.find_last_of("/\\") + 1));
    }
}

// A polygon that the format cannot hold must make the save fail with a reason and leave no file,
// not be dropped or cut short. The limits are 1023 points for a face and 16383 for a curve.
TEST(Lwo2, PolygonsTheFormatHoldsAndThoseItCannot) {
    const struct {
        const char *what;
        LWID type;
        std::size_t corners;  // of the one polygon of layer 0
        bool foreignPoint;    // its last corner lies in layer 1
        const char *reason;   // empty: it is written
    } cases[] = {
        {"no points", LWPOLTYPE_FACE, 0, false, "has 0 points"},
        {"1024 points", LWPOLTYPE_FACE, 1024, false, "has 1024 points (1 to 1023 fit)"},
        {"a curve of 1024 points", LWID_('C', 'U', 'R', 'V'), 1024, false, ""},
        {"a curve of 16384 points", LWID_('C', 'U', 'R', 'V'), 16384, false, "(1 to 16383 fit)"},
        {"a point of another layer", LWPOLTYPE_FACE, 3, true, "uses a point that is not in it"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        Scene scene;
        Object *obj = scene.NewObject("o");
        std::vector<Point *> corners;
        for (std::size_t i = 0; i < c.corners; ++i) {
            const float at[3] = {static_cast<float>(i), 0, 0};
            // With three corners and foreignPoint set, points 0 and 1 go to layer 0 and the last
            // one to layer 1, while the polygon itself is added to layer 0.
            corners.push_back(obj->AddPoint(c.foreignPoint && i + 1 == c.corners ? 1 : 0, at));
        }
        obj->AddPolygon(0, c.type, corners);
        testsupport::TempDir dir;
        std::string error;
        // An empty reason marks a case that has to survive the round trip with its full number of
        // corners.
        if (!*c.reason) {
            ASSERT_TRUE(hostsim::SaveLwo2(scene, *obj, dir.File("o.lwo"), &error)) << error;
            Scene loaded;
            ASSERT_TRUE(hostsim::LoadLwo2(loaded, dir.File("o.lwo"), &error)) << error;
            ASSERT_EQ(loaded.Current()->layers.at(0).polygons.size(), 1u);
            EXPECT_EQ(loaded.Current()->layers.at(0).polygons[0]->points.size(), c.corners);
            continue;
        }
        EXPECT_FALSE(hostsim::SaveLwo2(scene, *obj, dir.File("o.lwo"), &error));
        EXPECT_NE(error.find(c.reason), std::string::npos) << error;
        // The folder is new for each case, so a file found here could only come from the refused
        // save.
        EXPECT_FALSE(testsupport::FileExists(dir.File("o.lwo")));
    }
}

// Bytes of a hand-made file, for layouts other writers produce.
struct FileBuilder {
    // The chunks so far, without the 12-byte FORM header, which File() puts in front once the
    // total size is known.
    std::vector<unsigned char> body;
    // Appends big-endian and keeps only the low 16 bits: 0x0C03 becomes 0C 03.
    static void U2(std::vector<unsigned char> &b, unsigned v) {
        b.push_back(static_cast<unsigned char>(v >> 8));
        b.push_back(static_cast<unsigned char>(v));
    }
    static void U4(std::vector<unsigned char> &b, uint32_t v) {
        U2(b, v >> 16);
        U2(b, v & 0xFFFF);
    }
    // Copies the float's bits into an integer so that U4 can put them in file order: 1.0f becomes
    // 3F 80 00 00.
    static void F4(std::vector<unsigned char> &b, float f) {
        uint32_t v;
        std::memcpy(&v, &f, 4);
        U4(b, v);
    }
    // Adds the NUL and, for a text of even length, one more zero to end on an even count: "grey"
    // takes 6 bytes, "uv" 4 and an empty text 2.
    static void Text(std::vector<unsigned char> &b, const std::string &s) {
        b.insert(b.end(), s.begin(), s.end());
        b.push_back(0);
        if (s.size() % 2 == 0) b.push_back(0);
    }
    // A sub-chunk with a two-byte size. The pad after odd data is added but not counted. Returned
    // as bytes so that it can be nested in another one.
    static std::vector<unsigned char> Sub(const char *id, const std::vector<unsigned char> &d) {
        std::vector<unsigned char> b(id, id + 4);
        U2(b, static_cast<unsigned>(d.size()));
        b.insert(b.end(), d.begin(), d.end());
        if (d.size() & 1) b.push_back(0);
        return b;
    }
    // Like Sub, but with a four-byte size and appended straight to body.
    void Chunk(const char *id, const std::vector<unsigned char> &d) {
        body.insert(body.end(), id, id + 4);
        U4(body, static_cast<uint32_t>(d.size()));
        body.insert(body.end(), d.begin(), d.end());
        if (d.size() & 1) body.push_back(0);
    }
    // The form size covers the LWO2 id as well, hence the 4 added to the body.
    std::vector<unsigned char> File() const {
        std::vector<unsigned char> f = {'F', 'O', 'R', 'M'};
        U4(f, static_cast<uint32_t>(body.size() + 4));
        f.insert(f.end(), {'L', 'W', 'O', '2'});
        f.insert(f.end(), body.begin(), body.end());
        return f;
    }
};

// Loads a hand-made file with layouts that BuildObject does not lead to: a face with a bad index,
// two POLS in one layer, corner values that fit no corner, a map repeated with another size and an
// unknown texture channel. The loader must skip what does not fit and keep the rest.
TEST(Lwo2, ReadsWhatOtherWritersLayOut) {
    using B = FileBuilder;
    B file;
    std::vector<unsigned char> d;
    B::Text(d, "grey");
    file.Chunk("TAGS", d);
    // Starts a layer with zero flags, zero pivot and no name, then gives it four points at x = 0
    // to 3. The lambdas share the buffer d, so each chunk has to clear or assign it first.
    auto layer = [&](unsigned number) {
        d.clear();
        B::U2(d, number), B::U2(d, 0);
        for (int i = 0; i < 3; ++i) B::F4(d, 0);
        B::Text(d, "");
        file.Chunk("LAYR", d);
        d.clear();
        for (int i = 0; i < 4; ++i) B::F4(d, static_cast<float>(i)), B::F4(d, 0), B::F4(d, 0);
        file.Chunk("PNTS", d);
    };
    auto uvMap = [&](const char *type, unsigned dim) {
        d.assign(type, type + 4);
        B::U2(d, dim);
        B::Text(d, "uv");
        // The entry is for point 1, followed by as many values of 0.5 as the map has dimensions.
        B::U2(d, 1);
        for (unsigned i = 0; i < dim; ++i) B::F4(d, 0.5f);
        file.Chunk("VMAP", d);
    };
    layer(0);
    uvMap("TXUV", 2);
    // A face with a point index out of range, a good one, and a curve whose
    // count carries the continuity bits.
    d = {'F', 'A', 'C', 'E'};
    // The layer has points 0 to 3, so index 9 makes this face unusable. It still takes number 0 in
    // the file, which makes the good face number 1 for the VMAD below.
    B::U2(d, 3), B::U2(d, 0), B::U2(d, 1), B::U2(d, 9);
    B::U2(d, 3), B::U2(d, 0), B::U2(d, 1), B::U2(d, 2);
    file.Chunk("POLS", d);
    d.assign({'T', 'X', 'U', 'V'});
    B::U2(d, 2);
    B::Text(d, "uv");
    // On the bad polygon, then on a point the good one lacks.
    B::U2(d, 0), B::U2(d, 0), B::F4(d, 0.25f), B::F4(d, 0.75f);
    // Entries are point, polygon, values: point 3 is no corner of face 1, which uses 0, 1 and 2.
    B::U2(d, 3), B::U2(d, 1), B::F4(d, 0.25f), B::F4(d, 0.75f);
    B::U2(d, 1), B::U2(d, 1), B::F4(d, 1.0f), B::F4(d, 0.0f);  // the one that counts
    file.Chunk("VMAD", d);
    d = {'C', 'U', 'R', 'V'};
    // The count 3 sits in the low bits with two flag bits set above it. Taken as a plain number,
    // 0x0C03 would ask for 3075 points.
    B::U2(d, 0x0C00 | 3), B::U2(d, 0), B::U2(d, 2), B::U2(d, 3);
    file.Chunk("POLS", d);
    d = {'S', 'U', 'R', 'F'};
    // Polygon 0, tag 0. A second POLS has come since the faces, so polygon 0 is now the curve.
    B::U2(d, 0), B::U2(d, 0);
    file.Chunk("PTAG", d);
    layer(1);
    uvMap("TXUV", 3);  // the same map with another size: not taken
    // Image blocks on the bump channel and on one no surface keeps.
    d.clear();
    B::Text(d, "grey");
    B::Text(d, "");
    for (const char *channel : {"BUMP", "XXXX"}) {
        std::vector<unsigned char> header, block, value;
        // The block header opens with its ordinal, written as a one-byte string, and the CHAN
        // sub-chunk follows inside the same header.
        B::Text(header, "\x80");
        value.assign(channel, channel + 4);
        const auto chan = B::Sub("CHAN", value);
        header.insert(header.end(), chan.begin(), chan.end());
        block = B::Sub("IMAP", header);
        value.clear();
        B::U2(value, 5);
        const auto proj = B::Sub("PROJ", value);
        block.insert(block.end(), proj.begin(), proj.end());
        // The outer block is wrapped last, since its size covers the finished header and the
        // projection after it.
        const auto blok = B::Sub("BLOK", block);
        d.insert(d.end(), blok.begin(), blok.end());
    }
    file.Chunk("SURF", d);

    testsupport::TempDir dir;
    ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("other.lwo"), file.File()));
    Scene scene;
    std::string error;
    ASSERT_TRUE(hostsim::LoadLwo2(scene, dir.File("other.lwo"), &error)) << error;
    const Object *obj = scene.Current();
    const hostsim::Layer &first = obj->layers.at(0);
    ASSERT_EQ(first.polygons.size(), 2u) << "the face with a bad point is left out";
    EXPECT_EQ(first.polygons[0]->type, LWPOLTYPE_FACE);
    EXPECT_EQ(first.polygons[1]->type, LWID_('C', 'U', 'R', 'V'));
    EXPECT_EQ(first.polygons[1]->points.size(), 3u);
    EXPECT_FALSE(first.polygons[0]->Tag(LWPTAG_SURF)) << "the PTAG numbers the latest POLS";
    ASSERT_TRUE(first.polygons[1]->Tag(LWPTAG_SURF));
    EXPECT_EQ(*first.polygons[1]->Tag(LWPTAG_SURF), "grey");
    const hostsim::VMap *uv = obj->FindVMap(LWVMAP_TXUV, "uv");
    ASSERT_NE(uv, nullptr);
    EXPECT_EQ(uv->dim, 2);
    EXPECT_EQ(uv->values.size(), 1u) << "layer 1's map of size 3 is not mixed in";
    ASSERT_EQ(uv->polyValues.size(), 1u);
    // The good face was number 1 in the file but is polygon 0 once the bad one is gone, so the
    // loader has to translate the numbers rather than use them as indices.
    EXPECT_EQ(uv->polyValues.begin()->first.first, first.polygons[0]);
    EXPECT_EQ(uv->polyValues.begin()->second, (std::vector<float>{1.0f, 0.0f}));
    const hostsim::Surface *grey = obj->FindSurface("grey");
    ASSERT_NE(grey, nullptr);
    ASSERT_EQ(grey->textures.size(), 1u);
    // BUMP arrives under the channel name "Bump"; the XXXX block must leave no texture behind.
    ASSERT_TRUE(grey->textures.count("Bump"));
    EXPECT_EQ(grey->textures.at("Bump")->layers.size(), 1u);
}

// One long tag text named by many one-point polygons: the reader holds the
// text once, shared by them all; a file whose polygons would take the text
// more often than its share allows is refused before the object is made.
TEST(Lwo2, ATagTextIsHeldOnceAndAFileDecodesToItsShareAtMost) {
    using B = FileBuilder;
    const std::string longTag(8000, 'T');
    // Builds a file of one point and the given number of one-point faces, each with the long text
    // as its PART and "short" as its SURF. A face costs 12 bytes in all: 4 in POLS and 4 in each
    // PTAG.
    auto build = [&](unsigned polygons) {
        B file;
        std::vector<unsigned char> d;
        B::Text(d, "short");
        B::Text(d, longTag);
        file.Chunk("TAGS", d);
        // No LAYR comes before the points; the loader is expected to put them in layer 0.
        d.clear();
        for (int i = 0; i < 3; ++i) B::F4(d, 0);
        file.Chunk("PNTS", d);
        d = {'F', 'A', 'C', 'E'};
        for (unsigned p = 0; p < polygons; ++p) B::U2(d, 1), B::U2(d, 0);
        file.Chunk("POLS", d);
        d = {'P', 'A', 'R', 'T'};
        for (unsigned p = 0; p < polygons; ++p) B::U2(d, p), B::U2(d, 1);
        file.Chunk("PTAG", d);
        d = {'S', 'U', 'R', 'F'};
        for (unsigned p = 0; p < polygons; ++p) B::U2(d, p), B::U2(d, 0);
        file.Chunk("PTAG", d);
        return file.File();
    };
    testsupport::TempDir dir;
    struct Case {
        unsigned polygons;
        bool read;
    } cases[] = {{100, true}, {30000, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.polygons);
        // The file takes 8084 bytes plus 12 for each polygon: 9284 for 100 polygons and 368084 for
        // 30000. Held separately, the long texts would take 800,000 and 240,000,000 bytes.
        const std::vector<unsigned char> bytes = build(c.polygons);
        // The second case asks for several times what a file of its size may decode to.
        const uint64_t decoded = uint64_t{c.polygons} * longTag.size();
        // Checks the test's own numbers against the loader's limit, so a change of the constants
        // that moves a case to the other side is reported here. The small case exceeds 64 times
        // its file size and is allowed only through the slack.
        ASSERT_EQ(decoded > bytes.size() * hostsim::kLwo2DecodedMultiple + hostsim::kLwo2DecodedSlack, !c.read);
        ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("tags.lwo"), bytes));
        Scene scene;
        std::string error;
        ASSERT_EQ(hostsim::LoadLwo2(scene, dir.File("tags.lwo"), &error), c.read) << error;
        if (!c.read) {
            EXPECT_NE(error.find("would decode to more than 64 times its own size"), std::string::npos) << error;
            // The refusal has to come before an object is added to the scene.
            EXPECT_TRUE(scene.objects.empty());
            continue;
        }
        const hostsim::Layer &layer = scene.Current()->layers.at(0);
        ASSERT_EQ(layer.polygons.size(), c.polygons);
        // The address of the stored text, not a copy. Finding the same address on every polygon
        // below proves that the text is held once; equal contents alone would not.
        const std::string *held = layer.polygons[0]->tags.at(LWPTAG_PART).shared();
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(*held, longTag);
        for (const Polygon *p : layer.polygons) {
            ASSERT_EQ(p->tags.at(LWPTAG_PART).shared(), held);
            ASSERT_EQ(*p->Tag(LWPTAG_SURF), "short");
        }
    }
}

}  // namespace
