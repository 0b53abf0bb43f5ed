// Faces, surfaces and vertices of layer 1.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>

#include "tests/export/export_fixture.h"
#include "tests/support/host_normal.h"

namespace exporttest {
namespace {

// The five triangles are added with their surfaces interleaved, so the export has to regroup them:
// the triangle without a surface, then both of surf000, then both of surf001. Within a group the
// order of creation has to survive, which is why each named surface gets two triangles rather than
// one.
TEST_F(ExportTest, FacesAreGroupedBySurfaceKeepingTheirScanOrder) {
    hostsim::Polygon *f0 = Tri("surf001");
    hostsim::Polygon *f1 = Tri("surf000");
    hostsim::Polygon *f2 = Tri("surf001");
    hostsim::Polygon *f3 = Tri(nullptr);  // no SURF tag: an empty name, first
    hostsim::Polygon *f4 = Tri("surf000");
    object->AddSurface("surf000");
    object->AddSurface("surf001");
    (void)f0, (void)f1, (void)f2, (void)f3, (void)f4;
    ASSERT_TRUE(Export());
    // Five triangles of three corners give 15 indices. The two AddSurface calls account for two
    // surfaces, and the untagged triangle adds the third.
    ASSERT_EQ(M().indexCount, 15u);
    ASSERT_EQ(M().surfaceCount, 3u);
    // Every run counts its own triangles, also the one without a surface.
    EXPECT_EQ(testsupport::Value(M().surfaces[0].faceVertexCount), 3u);
    EXPECT_EQ(testsupport::Value(M().surfaces[1].faceVertexCount), 6u);
    EXPECT_EQ(testsupport::Value(M().surfaces[2].faceVertexCount), 6u);
    // Each Tri made three fresh points, so face k uses vertices 3k..3k+2.
    const int order[] = {3, 1, 4, 0, 2};
    // k walks the exported faces and order[k] names the Tri call behind each. For k = 0 the face
    // is f3, so indices 0..2 have to be 9, 10, 11; for k = 1 it is f1, with 3, 4, 5.
    for (int k = 0; k < 5; ++k)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(M().indices[3 * k + c], 3 * order[k] + c) << k;
}

// One AlphaValue carries both the toon index and the edge flag, while colour, transparency and
// glossiness are the same in each case, so a difference between cases can only come from the
// packed value or its mode.
TEST_F(ExportTest, SurfaceChannelsAreDecoded) {
    // As a float this is slightly more than 1/255, so 1.0 holds 254 whole steps and not 255. That
    // agrees with the "full alpha" case, where the expected edge is 8, the distance from 246 to
    // 254.
    const float step = 0.003921569f;
    struct Case {
        const char *what;
        int alphaOptions;
        double alphaValue;
        int toon, edge;
    };
    // Low values split into tens and units: 11 gives toon 1 and edge 1, 30 gives toon 3 and edge
    // 0. From 246 up the toon is 255 and the edge is the distance from 246, so 247 gives 1. In the
    // last row AlphaOptions is 0 and the value must be ignored: 31 would otherwise read as toon 3,
    // edge 1.
    const Case cases[] = {
        {"11 of 255", 1, double(float(11 * step)), 1, 1},
        {"toon 3", 1, double(float(30 * step)), 3, 0},
        {"no toon, edge 1", 1, double(float(247 * step)), 255, 1},
        {"no toon, no edge", 1, double(float(246 * step)), 255, 0},
        {"full alpha", 1, 1.0, 255, 8},
        {"mode not 1", 0, double(float(31 * step)), 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        // Every case starts from a new object, so no polygon or surface of the previous case is
        // left to change surfaceCount or the index of the surface being checked. The name of layer
        // 3 has to be set again for each new object.
        object = host.scene().NewObject("surf");
        NamedLayer(3, testsupport::Sjis(u8"--表情"));
        Tri("surf000");
        hostsim::Surface *s = object->AddSurface("surf000");
        s->floats["BaseColor"] = {0.25, 0.5, 0.75};
        // Stored the other way round in the output: a transparency of 0.25 is expected as an alpha
        // of 1 - 0.25 = 0.75.
        s->floats["Transparency"] = {0.25};
        // Scaled by 128 in the output: 0.3125 * 128 = 40. The inputs are exact binary fractions,
        // so the checks below can compare floats for equality.
        s->floats["Glossiness"] = {0.3125};
        s->ints["AlphaOptions"] = c.alphaOptions;
        s->floats["AlphaValue"] = {c.alphaValue};
        ASSERT_TRUE(Export());
        ASSERT_EQ(M().surfaceCount, 1u);
        const pmd::PmdSurface &out = M().surfaces[0];
        EXPECT_EQ(testsupport::Value(out.toonIndex), c.toon);
        EXPECT_EQ(testsupport::Value(out.edgeFlag), c.edge);
        EXPECT_EQ(testsupport::Value(out.diffuse[0]), 0.25f);
        EXPECT_EQ(testsupport::Value(out.diffuse[2]), 0.75f);
        EXPECT_EQ(testsupport::Value(out.alpha), 0.75f);
        EXPECT_EQ(testsupport::Value(out.specularity), 40.0f);
        EXPECT_EQ(testsupport::Value(out.faceVertexCount), 3u);
    }
}

// Covers two separate rules over the same layer list: the position of a procedural layer decides
// which colour it supplies, whereas the image layer supplies the texture name from any position.
TEST_F(ExportTest, TextureLayersGiveColoursAndTheTextureName) {
    struct Case {
        const char *what;
        std::vector<int> layers;  // layer types in order
        std::string imagePath;    // below the export directory when relative
        // Whether the first layer reaches the specular colour and the second the ambient colour.
        // An image layer in that position supplies no colour, and the expected value is then 0.
        bool specular, ambient;
        std::string name;         // expected textureName, "" for none
    };
    // The name is relative to the exported file's folder when the image lies in or below it,
    // otherwise the bare file name. It must also leave room for a terminator:
    // "textures/long/hair.png" has 22 characters and falls back to "hair.png", and a bare name of
    // 20 characters loses its last one. "tex/../../hair.png" starts with a sub-folder but resolves
    // to above the folder, so the path has to be normalised before the two are compared.
    const Case cases[] = {
        // The image layer wherever it is: the X import makes it the only one.
        {"one image layer", {TLT_IMAGE}, "/elsewhere/a.png", false, false, "a.png"},
        {"an image layer and a procedural one", {TLT_IMAGE, TLT_PROC}, "/elsewhere/c.png", false, true,
         "c.png"},
        {"proc, proc, image", {TLT_PROC, TLT_PROC, TLT_IMAGE}, "/elsewhere/face.bmp", true, true,
         "face.bmp"},
        {"image before the last layer", {TLT_PROC, TLT_PROC, TLT_IMAGE, TLT_PROC}, "/elsewhere/a.png", true,
         true, "a.png"},
        {"no image layer", {TLT_PROC, TLT_PROC, TLT_PROC}, "/elsewhere/a.png", true, true, ""},
        {"four layers", {TLT_PROC, TLT_PROC, TLT_PROC, TLT_IMAGE}, "/elsewhere/b.png", true, true,
         "b.png"},
        {"20-byte name", {TLT_PROC, TLT_PROC, TLT_IMAGE}, "/elsewhere/" + std::string(16, 't') + ".png",
         true, true, std::string(16, 't') + ".pn"},
        {"sub-folder of the model", {TLT_PROC, TLT_PROC, TLT_IMAGE}, "tex/hair.png", true, true,
         "tex/hair.png"},
        {"next to the model", {TLT_PROC, TLT_PROC, TLT_IMAGE}, "hair.png", true, true, "hair.png"},
        {"relative path too long", {TLT_PROC, TLT_PROC, TLT_IMAGE}, "textures/long/hair.png", true,
         true, "hair.png"},
        {"above the model's folder", {TLT_PROC, TLT_PROC, TLT_IMAGE}, "tex/../../hair.png", true,
         true, "hair.png"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object = host.scene().NewObject("tex");
        NamedLayer(3, testsupport::Sjis(u8"--表情"));
        Tri("surf000");
        hostsim::Surface *s = object->AddSurface("surf000");
        hostsim::Texture *t = s->TextureOf("BaseColor", true);
        auto image = std::make_unique<hostsim::Image>();
        // The relative cases are placed below the same directory that Export writes model.pmd to;
        // the absolute ones lie outside it.
        image->path = c.imagePath[0] == '/' ? c.imagePath : dir.File(c.imagePath);
        // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole
        // path would become the name.
        image->name = image->path.substr(image->path.find_last_of("/\\") + 1);
        // Taken before the move below, which leaves the unique_ptr empty. The image itself stays
        // where it is, so the pointer remains valid for the layers.
        hostsim::Image *img = image.get();
        host.scene().images.push_back(std::move(image));
        // Doubles with each layer, giving 0.125, 0.25, 0.5 and 1.0, so the value found in a colour
        // tells which layer it came from.
        double value = 0.125;
        for (int type : c.layers) {
            hostsim::TextureLayer *l = t->Append(type);
            l->value[0] = l->value[1] = l->value[2] = value;
            value *= 2;
            if (type == TLT_IMAGE) l->image = img;
        }
        ASSERT_TRUE(Export(dir.File("model.pmd")));
        const pmd::PmdSurface &out = M().surfaces[0];
        // 0.125 can only be the first layer's value and 0.25 in the next check only the second's,
        // so swapped layers would fail both.
        EXPECT_EQ(testsupport::Value(out.specular[0]), c.specular ? 0.125f : 0.0f);
        EXPECT_EQ(testsupport::Value(out.ambient[1]), c.ambient ? 0.25f : 0.0f);
        if (c.name.empty())
            EXPECT_EQ(Field(out.textureName, 20), std::string(20, '\0'));
        else
            EXPECT_EQ(Field(out.textureName, 20), FilledName(c.name, 20));
    }
}

// The loader's record on layer 0 gives each surface's field back whole while
// the surface has the image the loader attached for it (wherever the file
// goes), or has no image where the loader attached none. A new image, or
// an image taken away, counts as today.
TEST_F(ExportTest, RecordedTextureFieldsComeBackWhileTheSurfaceIsAsLoaded) {
    // Exactly 20 characters, so the field has no room for a terminator. A recorded field must come
    // back with all of them, unlike a name made from an image path, which is cut to 19.
    const std::string twenty = "abcdefghij*klmno.sph";
    struct Case {
        const char *what;
        std::string record;     // the "PMDF" text
        std::string imagePath;  // empty: the surface has no image
        std::string expected;   // the whole 20-byte field
    };
    // Each record line holds the surface name, "image" or "none", the length of the field and its
    // text. The surface name must match whole: "surf0000" is not surf000. A length of 50 cannot
    // fit the 20-byte field, so that record is ignored. In the case exported away from the image,
    // the name would be just "a.png" without the record; the recorded "light/a.png" still matches
    // the end of the image's path, so the sphere map part survives too.
    const Case cases[] = {
        {"image and sphere map", "surf000 image 13 tex.png*s.sph", "tex.png", FilledName("tex.png*s.sph", 20)},
        {"exported away from the image", "surf000 image 17 light/a.png*h.sph", "/elsewhere/light/a.png",
         FilledName("light/a.png*h.sph", 20)},
        {"a new image", "surf000 image 13 tex.png*s.sph", "/elsewhere/new.png", FilledName("new.png", 20)},
        {"the image taken away", "surf000 image 13 tex.png*s.sph", "", std::string(20, '\0')},
        {"a sphere map alone", "surf000 none 5 s.sph", "", FilledName("s.sph", 20)},
        {"a texture not found", "surf000 none 7 tex.png", "", FilledName("tex.png", 20)},
        {"an image added", "surf000 none 7 tex.png", "/elsewhere/other.png", FilledName("other.png", 20)},
        {"a field filling its 20 bytes", "surf000 none 20 " + twenty, "", twenty},
        {"another surface's line", "surf001 none 5 s.sph\nsurf0000 none 5 t.sph", "", std::string(20, '\0')},
        {"found after another line", "surf001 none 5 s.sph\nsurf000 none 5 t.sph", "", FilledName("t.sph", 20)},
        {"a record of another form", "surf000 none 50 s.sph", "/elsewhere/new.png", FilledName("new.png", 20)},
    };
    const LWID recordTag = LWID_('P', 'M', 'D', 'F');
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object = host.scene().NewObject("tex");
        NamedLayer(0, "Model");
        NamedLayer(3, testsupport::Sjis(u8"--表情"));
        // The record is a tag on a one-point polygon in layer 0. It uses that layer's first point,
        // so the layer has to be named, and have its point, before this line runs.
        object->AddPolygon(0, LWPOLTYPE_FACE, {object->layers[0].points[0]})->tags[recordTag] = c.record;
        Tri("surf000");
        hostsim::Texture *t = object->AddSurface("surf000")->TextureOf("BaseColor", true);
        t->Append(TLT_PROC);
        t->Append(TLT_PROC);
        // Without an image path the surface keeps just its two procedural layers, which is how "no
        // image" is represented here.
        if (!c.imagePath.empty()) {
            auto image = std::make_unique<hostsim::Image>();
            image->path = c.imagePath[0] == '/' ? c.imagePath : dir.File(c.imagePath);
            image->name = image->path.substr(image->path.find_last_of("/\\") + 1);
            // The layer takes its pointer before the next line moves the image into the scene;
            // after the move image.get() would be null.
            t->Append(TLT_IMAGE)->image = image.get();
            host.scene().images.push_back(std::move(image));
        }
        ASSERT_TRUE(Export(dir.File("model.pmd")));
        EXPECT_EQ(Field(M().surfaces[0].textureName, 20), c.expected);
    }
}

// Paths given without a directory (as the workbench takes them) start in
// the current directory, the image's as well as the exported file's.
TEST_F(ExportTest, TextureNameRelativeToTheCurrentDirectory) {
    Tri("surf000");
    hostsim::Texture *t = object->AddSurface("surf000")->TextureOf("BaseColor", true);
    auto image = std::make_unique<hostsim::Image>();
    image->path = "tex/hair.png";
    image->name = "hair.png";
    // The three layers all receive the pointer, but only the last is of the image type. This too
    // must come before the image is moved into the scene.
    for (int type : {TLT_PROC, TLT_PROC, TLT_IMAGE}) t->Append(type)->image = image.get();
    host.scene().images.push_back(std::move(image));
    // The current directory belongs to the whole process, so it is saved here and put back right
    // after the export.
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(dir.path());
    // The result is kept rather than asserted at once: a failing ASSERT_TRUE returns from the
    // test, and would leave the tests that follow in the temporary directory.
    const bool exported = Export("model.pmd");
    std::filesystem::current_path(before);
    ASSERT_TRUE(exported);
    EXPECT_EQ(Field(M().surfaces[0].textureName, 20), FilledName("tex/hair.png", 20));
}

// Each point of one triangle is set up differently, so a single export shows what a map value does
// and what a point gets when the map says nothing about it.
TEST_F(ExportTest, VertexMapsGiveUvNormalAndEdge) {
    hostsim::Polygon *t = Tri("surf000");
    hostsim::Point *a = t->points[0], *b = t->points[1];
    // The second coordinate is flipped on export, 1 - 0.25 = 0.75, while the first is kept. Point
    // b has no value, and its 0 must stay 0 and not be flipped to 1.
    object->GetVMap(LWVMAP_TXUV, "Texture", 2)->values[a] = {0.25f, 0.25f};
    object->GetVMap(LWVMAP_NORM, "PMDNormal", 3)->values[b] = {1.0f, 0.0f, 0.0f};
    hostsim::VMap *edge = object->GetVMap(LWVMAP_WGHT, "PMDEdgeLine", 1);
    edge->values[a] = {1.0f};
    edge->values[b] = {0.0f};
    // NaN compares unequal to zero, so it counts as an edge like any other value that is not 0;
    // the expected flag is 1.
    edge->values[t->points[2]] = {NAN};
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        host.SetHostVersion(major, 2000);
        ASSERT_TRUE(Export());
        const pmd::PmdVertex *v = M().vertices;
        EXPECT_EQ(testsupport::Value(v[0].uv[0]), 0.25f);
        EXPECT_EQ(testsupport::Value(v[0].uv[1]), 0.75f);
        EXPECT_EQ(testsupport::Value(v[1].uv[1]), 0.0f);
        // The map wins; the other points take the face's normal.
        EXPECT_EQ(testsupport::Value(v[1].normal[0]), 1.0f);
        EXPECT_EQ(testsupport::Value(v[1].normal[2]), 0.0f);
        EXPECT_EQ(testsupport::Value(v[0].normal[2]), 1.0f);
        EXPECT_EQ(testsupport::Value(v[2].normal[2]), 1.0f);
        EXPECT_EQ(testsupport::Value(v[0].edgeFlag), 1);
        EXPECT_EQ(testsupport::Value(v[1].edgeFlag), 0);
        EXPECT_EQ(testsupport::Value(v[2].edgeFlag), 1);
    }
}

TEST_F(ExportTest, NormalsWithoutTheMapInBothHostGenerations) {
    // Two triangles at right angles sharing the edge (0,0,0)-(1,0,0).
    hostsim::Point *o = P(1, 0, 0, 0), *x = P(1, 1, 0, 0), *y = P(1, 0, 1, 0), *z = P(1, 0, 0, 1);
    // Wound so that this face points along +z and the next along +y. Both contain o and x, whose
    // normals therefore combine the two, while y and z each belong to one face.
    Face({o, x, y}, "s");
    Face({o, z, x}, "s");
    // A point in no face has no normals to add up. Dividing by the length of that zero sum would
    // give NaN, so its normal has to stay zero.
    hostsim::Point *alone = P(1, 5, 5, 5);
    (void)alone;
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        host.SetHostVersion(major, 2000);
        ASSERT_TRUE(Export());
        const pmd::PmdVertex *v = M().vertices;
        const float r = static_cast<float>(1.0 / std::sqrt(2.0));
        // The sum (0, 1, 1) has length sqrt(2), hence r in both components. At o both corners are
        // 90 degrees and at x both are 45, so weighting the faces by angle changes nothing and one
        // expectation serves both host versions.
        for (int shared : {0, 1}) {
            EXPECT_FLOAT_EQ(testsupport::Value(v[shared].normal[0]), 0.0f);
            EXPECT_FLOAT_EQ(testsupport::Value(v[shared].normal[1]), r);
            EXPECT_FLOAT_EQ(testsupport::Value(v[shared].normal[2]), r);
        }
        EXPECT_FLOAT_EQ(testsupport::Value(v[2].normal[2]), 1.0f);
        EXPECT_FLOAT_EQ(testsupport::Value(v[3].normal[1]), 1.0f);
        for (int k = 0; k < 3; ++k) EXPECT_EQ(testsupport::Value(v[4].normal[k]), 0.0f);  // no NaN
    }
}

// From version 9 the host's point normals are written, and they need not
// be the exporter's own sum of face normals.
TEST_F(ExportTest, VersionNineWritesTheHostsPointNormals) {
    // At o: a face +z with a 45 degree corner, a face +y with a right angle.
    hostsim::Point *o = P(1, 0, 0, 0), *x = P(1, 1, 0, 0), *xy = P(1, 1, 1, 0), *z = P(1, 0, 0, 1);
    // The corners at o are deliberately unequal, 45 degrees here and 90 in the next face. A plain
    // sum of unit normals gives z = 0.707, whereas weighting by corner angle would give 1 /
    // sqrt(5), about 0.447.
    Face({o, x, xy}, "s");
    Face({o, z, x}, "s");
    const float h = static_cast<float>(1.0 / std::sqrt(2.0));
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        host.SetHostVersion(major, 2000);
        std::vector<float> expected = {0, h, h};  // the sum of the two unit face normals
        if (major >= 9) {
            expected = testsupport::HostPointNormal(0, 1, o);
            // Guards the indexing of expected[2] just below and in the comparison after the
            // export.
            ASSERT_EQ(expected.size(), 3u);
            EXPECT_GT(std::fabs(expected[2] - h), 0.1f);  // the case tells the two apart
        }
        ASSERT_TRUE(Export());
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(testsupport::Value(M().vertices[0].normal[k]), expected[k], 1e-6) << k;
    }
}

// The host (or the faces) are asked only for the points the normal map has
// no value for; those points get the normal they would have had anyway.
TEST_F(ExportTest, NormalsAreAskedOnlyForPointsWithoutAMapValue) {
    hostsim::Point *o = P(1, 0, 0, 0), *x = P(1, 1, 0, 0), *y = P(1, 0, 1, 0), *z = P(1, 0, 0, 1);
    const std::vector<hostsim::Point *> points = {o, x, y, z};
    Face({o, x, y}, "s");
    Face({o, z, x}, "s");
    const float r = static_cast<float>(1.0 / std::sqrt(2.0));
    // The plain sums in the order of points: o and x lie in both faces, y only in the +z face, z
    // only in the +y face.
    const std::vector<std::vector<float>> fromFaces = {{0, r, r}, {0, r, r}, {0, 0, 1}, {0, 1, 0}};
    // Indices into points of those given a map value: none, some and all of them, so the number of
    // questions runs from four down to zero.
    const std::vector<std::vector<int>> cases = {{}, {0, 2}, {1}, {0, 1, 2, 3}};
    for (const std::vector<int> &set : cases) {
        hostsim::VMap *normals = object->GetVMap(LWVMAP_NORM, "PMDNormal", 3);
        // Values left from the previous case would make more points count as mapped than the set
        // says.
        normals->values.clear();
        // Neither face has an x component, so -1 can only come from the map, and the last number
        // identifies the point. For i > 0 the vector is longer than 1 and is still expected
        // unchanged, so map values must not be normalised.
        for (int i : set) normals->values[points[i]] = {-1.0f, 0.0f, float(i)};
        for (int major : {8, 9}) {
            SCOPED_TRACE(testing::Message() << major << " host, " << set.size() << " set");
            host.SetHostVersion(major, 2000);
            host.KeepCallLog(true);
            // Leaves only the calls of the export that follows. They are counted before
            // HostPointNormal is used below, so the test's own questions cannot get into the
            // count.
            host.ClearCallLog();
            ASSERT_TRUE(Export());
            std::size_t asked = 0;
            for (const hostsim::Host::Call &call : host.CallLog()) asked += call.what == "mesh.pntBaseNormal";
            // With two of the four points in the map, a version 9 host is asked exactly twice. A
            // version 8 host is never asked, since the normals then come from the faces.
            EXPECT_EQ(asked, major >= 9 ? points.size() - set.size() : 0u);
            for (std::size_t i = 0; i < points.size(); ++i) {
                const bool inMap = std::find(set.begin(), set.end(), int(i)) != set.end();
                std::vector<float> expected = fromFaces[i];
                if (inMap) expected = {-1.0f, 0.0f, float(i)};
                else if (major >= 9) expected = testsupport::HostPointNormal(0, 1, points[i]);
                ASSERT_EQ(expected.size(), 3u);
                for (int k = 0; k < 3; ++k)
                    EXPECT_FLOAT_EQ(testsupport::Value(M().vertices[i].normal[k]), expected[k]) << i << " " << k;
            }
        }
    }
}

// Bones may share a weight map, with each other or with the edge map: each
// bone still counts, and no map is asked about a point twice in the whole
// export (asking bone by bone takes 41 questions here).
TEST_F(ExportTest, SharedMapsCountForEachBoneAndAreAskedOncePerPoint) {
    // Bones 0 and 3 share "w", and bone 2 uses the edge map, so one answer from the host has to
    // serve several bones, or a bone and the edge flag.
    const char *const mapOf[] = {"w", "x", "PMDEdgeLine", "w", "y"};
    for (int b = 0; b < 5; ++b) Skelegon("b" + std::to_string(b))->tags[pmd::kTagBNWT] = mapOf[b];
    std::vector<hostsim::Point *> p;
    // The points lie on a parabola, so no three are in line and both faces have a real area. The
    // faces share p[2], which is why five vertices are expected and not six.
    for (int i = 0; i < 5; ++i) p.push_back(P(1, float(i), float(i * i), 0));
    Face({p[0], p[1], p[2]}, "surf000");
    Face({p[2], p[3], p[4]}, "surf000");
    hostsim::VMap *w = object->GetVMap(LWVMAP_WGHT, "w", 1);
    hostsim::VMap *edge = object->GetVMap(LWVMAP_WGHT, "PMDEdgeLine", 1);
    w->values[p[0]] = {0.6f};
    w->values[p[1]] = {0.3f};
    object->GetVMap(LWVMAP_WGHT, "x", 1)->values[p[1]] = {0.1f};
    edge->values[p[2]] = {0.25f};
    object->GetVMap(LWVMAP_WGHT, "y", 1)->values[p[2]] = {1.0f};
    edge->values[p[3]] = {0.0f};
    object->GetVMap(LWVMAP_TXUV, "Texture", 2)->values[p[1]] = {0.5f, 0.5f};
    object->GetVMap(LWVMAP_MORF, "1_m", 3)->values[p[1]] = {0.0f, 1.0f, 0.0f};
    object->GetVMap(LWVMAP_MORF, "2_n", 3)->values[p[4]] = {1.0f, 0.0f, 0.0f};
    // Second point: w gives 0.3 to bones 0 and 3, x gives 0.1 to bone 1; the two lowest are 0 and
    // 1, so 0.3 / 0.4 = 75. Third point: 0.25 / (0.25 + 1.0) = 20, and the same 0.25 sets the edge
    // flag. The fourth has an edge value of 0, which still makes bone 2 its first bone, but with
    // weight 0 and no edge.
    const struct { int bone0, bone1, weight, edge; } expected[] = {
        {0, 3, 50, 0}, {0, 1, 75, 0}, {2, 4, 20, 1}, {2, 0, 0, 0}, {0, 0, 0, 0}};
    for (int major : {8, 9}) {
        SCOPED_TRACE(major);
        host.SetHostVersion(major, 2000);
        // The counter keeps running across exports, so each host version is measured by the
        // difference.
        const uint64_t before = host.VertexMapQuestions();
        ASSERT_TRUE(Export());
        ASSERT_EQ(M().vertexCount, 5u);
        for (int i = 0; i < 5; ++i) {
            SCOPED_TRACE(i);
            const pmd::PmdVertex &v = M().vertices[i];
            EXPECT_EQ(testsupport::Value(v.boneIndex[0]), expected[i].bone0);
            EXPECT_EQ(testsupport::Value(v.boneIndex[1]), expected[i].bone1);
            EXPECT_EQ(testsupport::Value(v.boneWeight), expected[i].weight);
            EXPECT_EQ(testsupport::Value(v.edgeFlag), expected[i].edge);
        }
        // Two morph maps give three skins: one more than the number of morphs.
        ASSERT_EQ(M().skinCount, 3);
        // Eight maps (Texture, PMDNormal, PMDEdgeLine, w, x, y, 1_m, 2_n),
        // each asked at most once about each of the five points.
        EXPECT_LE(host.VertexMapQuestions() - before, 8u * 5u);
    }
}

// The weight is the first bone's share, in percent, of the sum of the two bones kept. The bones
// are chosen by lowest index and not by largest value.
TEST_F(ExportTest, WeightsTakeTheTwoLowestBonesRounded) {
    struct Case {
        const char *what;
        std::vector<std::pair<int, float>> values;  // bone, value
        int bone0, bone1, weight;
    };
    // In the first case the values are set for bone 3 before bone 1, yet bone 1 comes first: 0.4 /
    // 1.0 = 40. With three maps bone 4 is dropped from the sum as well: 0.3 / (0.3 + 0.6) = 33. A
    // single bone is not divided by itself, so 0.5 stays 50 and the second bone is 0. Two zero
    // values keep their bones but must give weight 0 instead of dividing by zero.
    const Case cases[] = {
        {"two maps", {{3, 0.6f}, {1, 0.4f}}, 1, 3, 40},
        {"rounded, not truncated", {{0, 0.53f}, {1, 0.47f}}, 0, 1, 53},
        {"59 stays 59", {{0, 0.59f}, {1, 0.41f}}, 0, 1, 59},
        {"one map", {{2, 1.0f}}, 2, 0, 100},
        {"one map, raw value", {{2, 0.5f}}, 2, 0, 50},
        {"zero sum", {{0, 0.0f}, {2, 0.0f}}, 0, 2, 0},
        {"three maps", {{4, 0.2f}, {1, 0.3f}, {2, 0.6f}}, 1, 2, 33},
        {"no map", {}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        object = host.scene().NewObject("w");
        NamedLayer(3, testsupport::Sjis(u8"--表情"));
        // Bone b reads map "wb", so the bone numbers in the cases are map numbers too. All five
        // bones exist in every case, whether or not their map has a value.
        for (int b = 0; b < 5; ++b) Skelegon("b" + std::to_string(b))->tags[pmd::kTagBNWT] = "w" + std::to_string(b);
        // Only the first point gets weights, and only vertex 0 is checked.
        hostsim::Polygon *t = Tri("surf000");
        for (const auto &bv : c.values)
            object->GetVMap(LWVMAP_WGHT, "w" + std::to_string(bv.first), 1)->values[t->points[0]] = {bv.second};
        ASSERT_TRUE(Export());
        const pmd::PmdVertex &v = M().vertices[0];
        EXPECT_EQ(testsupport::Value(v.boneIndex[0]), c.bone0);
        EXPECT_EQ(testsupport::Value(v.boneIndex[1]), c.bone1);
        EXPECT_EQ(testsupport::Value(v.boneWeight), c.weight);
    }
}

// Points fill their two bones after different maps; each keeps its own.
TEST_F(ExportTest, WeightsOfManyPointsInOneExport) {
    for (int b = 0; b < 4; ++b) Skelegon("b" + std::to_string(b))->tags[pmd::kTagBNWT] = "w" + std::to_string(b);
    // The bones of each point, from none to three. Points 0 and 3 both start with bone 0 but find
    // their second in different maps, so progress has to be kept for each point separately.
    const std::vector<std::vector<int>> bonesOf = {{0, 1}, {1, 3}, {2}, {0, 2, 3}, {}, {3}};
    std::vector<hostsim::Point *> points;
    for (std::size_t i = 0; i < bonesOf.size(); ++i) points.push_back(P(1, float(i), 0, 0));
    // The two faces together use each of the six points once, so vertex i corresponds to
    // bonesOf[i].
    Face({points[0], points[1], points[2]}, "surf000");
    Face({points[3], points[4], points[5]}, "surf000");
    for (std::size_t i = 0; i < bonesOf.size(); ++i)
        for (int b : bonesOf[i])
            object->GetVMap(LWVMAP_WGHT, "w" + std::to_string(b), 1)->values[points[i]] = {0.25f * float(b + 1)};
    ASSERT_TRUE(Export());
    ASSERT_EQ(M().vertexCount, bonesOf.size());
    // Bone b has the value 0.25 * (b + 1). Point 0: 0.25 / (0.25 + 0.5) = 33; point 1: 0.5 / (0.5
    // + 1.0) = 33; point 3 drops bone 3, leaving 0.25 / (0.25 + 0.75) = 25. Points 2 and 5 have
    // one bone and keep its raw value, 75 and 100.
    const struct { int bone0, bone1, weight; } expected[] = {
        {0, 1, 33}, {1, 3, 33}, {2, 0, 75}, {0, 2, 25}, {0, 0, 0}, {3, 0, 100}};
    for (std::size_t i = 0; i < bonesOf.size(); ++i) {
        SCOPED_TRACE(i);
        const pmd::PmdVertex &v = M().vertices[i];
        EXPECT_EQ(testsupport::Value(v.boneIndex[0]), expected[i].bone0);
        EXPECT_EQ(testsupport::Value(v.boneIndex[1]), expected[i].bone1);
        EXPECT_EQ(testsupport::Value(v.boneWeight), expected[i].weight);
    }
}

}  // namespace
}  // namespace exporttest
