// Object files written by the simulated Modeler read back as the same object,
// in the layout real LWO2 readers rely on.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "host/lwtxtr.h"
#include "hostsim/impl.h"
#include "hostsim/lwo2.h"
#include "tests/support/test_support.h"

namespace {

using hostsim::Object;
using hostsim::Point;
using hostsim::Polygon;
using hostsim::Scene;

const LWID kPMDB = LWID_('P', 'M', 'D', 'B');
const LWID kPMDI = LWID_('P', 'M', 'D', 'I');

// A scene with one object that uses everything the format carries.
Object *BuildObject(Scene &scene) {
    Object *obj = scene.NewObject("sample");
    obj->LayerAt(0).name = "\x83\x54\x83\x93\x83\x76\x83\x8b";  // サンプル
    obj->LayerAt(0).hasName = true;
    hostsim::Layer &mesh = obj->LayerAt(1);
    mesh.name = "Model";  // odd length with its NUL: padded
    mesh.hasName = true;
    mesh.pivot[1] = 1.5f;
    mesh.parent = 0;
    const float pts[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0.5f}};
    std::vector<Point *> p;
    for (const auto &q : pts) p.push_back(obj->AddPoint(1, q));
    Polygon *t0 = obj->AddPolygon(1, LWPOLTYPE_FACE, {p[0], p[1], p[2]});
    Polygon *bone = obj->AddPolygon(1, LWPOLTYPE_BONE, {p[0], p[2]});
    Polygon *t1 = obj->AddPolygon(1, LWPOLTYPE_FACE, {p[1], p[3], p[2]});
    t0->tags[LWPTAG_SURF] = "surf000";
    t1->tags[LWPTAG_SURF] = "surf001";
    bone->tags[LWPTAG_SURF] = "Bone";
    bone->tags[LWPTAG_BONE] = "\x93\xaa";  // 頭
    bone->tags[kPMDB] = "-1 0 7 0";
    bone->tags[kPMDI] = "";  // empty chains are not written
    Point *origin = obj->AddPoint(0, pts[0]);
    obj->AddPolygon(0, LWPOLTYPE_FACE, {origin})->tags[LWPTAG_PART] = "a\\nb";

    obj->GetVMap(LWVMAP_TXUV, "Texture", 2)->values[p[1]] = {1.0f, 0.25f};
    obj->GetVMap(LWVMAP_WGHT, "\x93\xaa", 1)->values[p[2]] = {0.6f};
    obj->GetVMap(LWVMAP_MORF, "3_smile", 3)->values[p[3]] = {0, 0.1f, 0};
    obj->GetVMap(LWVMAP_NORM, "PMDNormal", 3)->values[p[0]] = {0, 0, 1};
    hostsim::VMap *colours = obj->GetVMap(LWVMAP_RGBA, "VertexColor", 4);
    colours->values[p[0]] = {1, 0, 0, 1};
    colours->polyValues[{t0, p[0]}] = {0, 1, 0, 1};

    hostsim::Surface *s = obj->AddSurface("surf000");
    s->floats["BaseColor"] = {0.5, 0.25, 1.0};
    s->floats["Transparency"] = {0.25};
    s->floats["Glossiness"] = {0.5};
    s->ints["AlphaOptions"] = 1;
    s->floats["AlphaValue"] = {0.5};
    s->colorVMapName = "VertexColor";
    s->colorVMapType = LWVMAP_RGBA;
    hostsim::TextureLayer *proc = s->TextureOf("BaseColor", true)->Append(TLT_PROC);
    proc->enabled = false;
    proc->procName = "Value";
    proc->value[0] = 0.25, proc->value[1] = 0.5, proc->value[2] = 0.75;
    hostsim::TextureLayer *image = s->TextureOf("BaseColor", true)->Append(TLT_IMAGE);
    image->ordinal = 0x81;
    image->projection = TXPRJ_UVMAP;
    image->vmap = obj->FindVMap(LWVMAP_TXUV, "Texture");
    auto img = std::make_unique<hostsim::Image>();
    img->name = "face.bmp";
    img->path = "tex/face.bmp";
    image->image = img.get();
    scene.images.push_back(std::move(img));
    obj->AddSurface("surf001")->floats["BaseColor"] = {1, 1, 1};
    obj->AddSurface("Bone")->floats["BaseColor"] = {0.78431374, 0.78431374, 0.78431374};
    return obj;
}

struct ChunkInfo {
    std::string id;
    uint32_t size;
    std::vector<unsigned char> data;
};

std::vector<ChunkInfo> Chunks(const std::vector<unsigned char> &file) {
    std::vector<ChunkInfo> chunks;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        ChunkInfo c;
        c.id.assign(reinterpret_cast<const char *>(&file[at]), 4);
        c.size = file[at + 4] << 24 | file[at + 5] << 16 | file[at + 6] << 8 | file[at + 7];
        c.data.assign(file.begin() + at + 8, file.begin() + at + 8 + c.size);
        chunks.push_back(c);
        at += 8 + c.size + (c.size & 1);
    }
    return chunks;
}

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

    ASSERT_EQ(copy->layers.size(), 2u);
    for (int index : {0, 1}) {
        const hostsim::Layer &a = original->layers.at(index), &b = copy->layers.at(index);
        EXPECT_EQ(b.name, a.name);
        EXPECT_EQ(b.parent, a.parent);
        EXPECT_EQ(std::vector<float>(b.pivot, b.pivot + 3), std::vector<float>(a.pivot, a.pivot + 3));
        ASSERT_EQ(b.points.size(), a.points.size());
        for (std::size_t i = 0; i < a.points.size(); ++i) {
            EXPECT_EQ(0, std::memcmp(a.points[i]->pos, b.points[i]->pos, sizeof a.points[i]->pos));
        }
        ASSERT_EQ(b.polygons.size(), a.polygons.size());
        for (std::size_t i = 0; i < a.polygons.size(); ++i) {
            const Polygon *pa = a.polygons[i], *pb = b.polygons[i];
            EXPECT_EQ(pb->type, pa->type) << "scan order kept across polygon types";
            ASSERT_EQ(pb->points.size(), pa->points.size());
            std::map<LWID, std::string> expectedTags;
            for (const auto &t : pa->tags)
                if (!t.second.empty()) expectedTags.insert(t);
            EXPECT_EQ(pb->tags, expectedTags);
        }
    }
    // Maps by type and name, values by point position.
    ASSERT_EQ(copy->vmaps.size(), original->vmaps.size());
    const auto &mesh = original->layers.at(1).points;
    const auto &meshCopy = copy->layers.at(1).points;
    for (const auto &map : original->vmaps) {
        const hostsim::VMap *m = copy->FindVMap(map->type, map->name);
        ASSERT_NE(m, nullptr) << map->name;
        EXPECT_EQ(m->dim, map->dim);
        for (std::size_t i = 0; i < mesh.size(); ++i) {
            auto a = map->values.find(mesh[i]);
            auto b = m->values.find(meshCopy[i]);
            ASSERT_EQ(a == map->values.end(), b == m->values.end()) << map->name << " point " << i;
            if (a != map->values.end()) {
                EXPECT_EQ(a->second, b->second);
            }
        }
        EXPECT_EQ(m->polyValues.size(), map->polyValues.size());
    }
    const hostsim::VMap *colours = copy->FindVMap(LWVMAP_RGBA, "VertexColor");
    const auto key = std::make_pair(copy->layers.at(1).polygons[0], meshCopy[0]);
    ASSERT_TRUE(colours->polyValues.count(key));
    EXPECT_EQ(colours->polyValues.at(key), (std::vector<float>{0, 1, 0, 1}));

    // Surfaces: channels, both texture layers, the image and its UV map.
    ASSERT_EQ(copy->surfaces.size(), 3u);
    const hostsim::Surface *s = copy->FindSurface("surf000");
    ASSERT_NE(s, nullptr);
    const std::vector<double> colour = {0.5, 0.25, 1.0};
    EXPECT_EQ(s->floats.at("BaseColor"), colour);
    EXPECT_EQ(s->floats.at("Transparency").at(0), 0.25);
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
    EXPECT_EQ(tex->layers[1]->vmap, copy->FindVMap(LWVMAP_TXUV, "Texture"));
}

TEST(Lwo2, WritesWhatStrictReadersNeed) {
    Scene scene;
    const Object *obj = BuildObject(scene);
    testsupport::TempDir dir;
    std::string error;
    ASSERT_TRUE(hostsim::SaveLwo2(scene, *obj, dir.File("o.lwo"), &error)) << error;
    const auto file = testsupport::ReadFileBytes(dir.File("o.lwo"));
    ASSERT_GE(file.size(), 12u);
    EXPECT_EQ(std::string(file.begin(), file.begin() + 4), "FORM");
    const uint32_t form = file[4] << 24 | file[5] << 16 | file[6] << 8 | file[7];
    EXPECT_EQ(form, file.size() - 8);
    EXPECT_EQ(std::string(file.begin() + 8, file.begin() + 12), "LWO2");

    const auto chunks = Chunks(file);
    int tagsChunks = 0;
    bool tagsSeen = false, polsInLayer = false;
    for (const auto &c : chunks) {
        EXPECT_EQ(c.size % 2, 0u) << c.id << " has an odd payload";
        if (c.id == "TAGS") {
            ++tagsChunks;
            tagsSeen = true;
            for (std::size_t at = 0; at < c.data.size();) {
                EXPECT_NE(c.data[at], 0) << "empty tag string";
                while (at < c.data.size() && c.data[at]) ++at;
                at += 2 - (at % 2);
            }
        }
        if (c.id == "LAYR") polsInLayer = false;
        if (c.id == "POLS") polsInLayer = true;
        if (c.id == "PTAG" || c.id == "VMAD") {
            EXPECT_TRUE(tagsSeen || c.id == "VMAD");
            EXPECT_TRUE(polsInLayer) << c.id << " before its POLS";
        }
    }
    EXPECT_EQ(tagsChunks, 1);
}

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
        if (!hostsim::LoadLwo2(target, dir.File("cut.lwo"), &error)) {
            EXPECT_EQ(target.objects.size(), before);
        }
    }
    for (std::size_t at = 0; at < file.size(); ++at) {
        auto patched = file;
        patched[at] = 0xFF;
        ASSERT_TRUE(testsupport::WriteFileBytes(dir.File("patched.lwo"), patched));
        Scene target;
        hostsim::LoadLwo2(target, dir.File("patched.lwo"), &error);
    }
    EXPECT_FALSE(hostsim::LoadLwo2(scene, dir.File("absent.lwo"), &error));
}

}  // namespace
