// pmdlab's pictures: the sample model decoded again (its box, its texture,
// its bones' colours), views of small objects made here, and inputs no
// picture can hold (huge, non-finite, too much work).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "objconv/bone_tags.h"
#include "pmd/pmd_file.h"
#include "tests/support/test_support.h"
#include "tools/pmdlab/host_path.h"
#include "tools/pmdlab/render.h"
#include "tools/pmdlab/sample_model.h"
#include "tools/pmdlab/text_font.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

using pmdlab::DrawnModel;
using pmdlab::Rgb;
using pmdlab::ViewKind;

struct Box {
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    void Take(double x, double y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
    bool Empty() const { return x0 > x1; }
};

bool Is(const unsigned char *p, Rgb c) { return p[0] == c.r && p[1] == c.g && p[2] == c.b; }

// The pixels of a PNG, decoded by stb_image independently of the encoder.
struct Decoded {
    int w = 0, h = 0;
    std::vector<unsigned char> rgb;
    const unsigned char *At(int x, int y) const { return &rgb[(static_cast<std::size_t>(y) * w + x) * 3]; }
};

Decoded Decode(const std::string &png) {
    Decoded d;
    int channels = 0;
    unsigned char *pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char *>(png.data()),
                                                  static_cast<int>(png.size()), &d.w, &d.h, &channels, 3);
    if (!pixels) return d;
    d.rgb.assign(pixels, pixels + static_cast<std::size_t>(d.w) * d.h * 3);
    stbi_image_free(pixels);
    return d;
}

// Labels and the legend sit on dark boxes of their own.
bool IsLabel(const unsigned char *p) {
    return Is(p, {40, 40, 44}) || Is(p, pmdlab::kTextColour);
}
bool IsBone(const unsigned char *p) {
    for (int k = 0; k < pmdlab::kBoneKinds; ++k)
        if (Is(p, pmdlab::BoneColour(static_cast<pmdlab::BoneKind>(k)))) return true;
    return false;
}
// The checker of the sample's texture (red 255, green = blue 0x60 or 0xF0)
// on a white surface, times the light.
bool IsDarkChecker(const unsigned char *p) {
    return p[0] > 60 && std::abs(p[1] - p[2]) <= 1 && std::fabs(p[1] - p[0] * (0x60 / 255.0)) <= 2.0;
}

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        path_ = dir_.File("sample.pmd");
        ASSERT_TRUE(pmdlab::WriteSampleModel(path_, &error)) << error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        // The vertices as the file holds them, read without the module.
        LWObjectImport request{};
        request.filename = path_.c_str();
        pmd::PmdHeader header{};
        ASSERT_EQ(pmd::PmdReadFile(&request, &header, &model_), 0);
    }
    void TearDown() override { pmd::PmdFreeModel(&model_); }

    // As Modeler hands the path over: the loader finds the texture beside it.
    void Import() {
        ASSERT_EQ(host_.ImportObject(pmdlab::HostPath(path_)).result, 0);
        ASSERT_NE(host_.scene().Current(), nullptr);
    }

    float Coord(uint32_t v, int k) const {
        float c;
        std::memcpy(&c, reinterpret_cast<const char *>(&model_.vertices[v]) + k * sizeof c, sizeof c);
        return c;
    }

    testsupport::TempDir dir_;
    std::string path_;
    hostsim::Host host_;
    pmd::PmdModel model_{};
};

TEST_F(Render, TheSampleFillsItsBoxInBothViews) {
    Import();
    const int size = 300;
    const DrawnModel drawn = pmdlab::ModelOf(*host_.scene().Current());
    EXPECT_EQ(drawn.triangles.size(), model_.indexCount / 3);
    EXPECT_EQ(drawn.bones.size(), model_.boneCount);
    const std::string png = pmdlab::EncodePng(pmdlab::Render(drawn, size));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    const Decoded d = Decode(png);
    ASSERT_EQ(d.w, 2 * size);
    ASSERT_EQ(d.h, size);

    // The frame holds mesh and bones: the largest extent of either fills
    // 90% of a view, each view centred on them; the front has x across,
    // the side z.
    double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30}, mlow[3], mhigh[3];
    for (uint32_t v = 0; v < model_.vertexCount; ++v)
        for (int k = 0; k < 3; ++k) low[k] = std::min(low[k], double(Coord(v, k))), high[k] = std::max(high[k], double(Coord(v, k)));
    std::copy(low, low + 3, mlow), std::copy(high, high + 3, mhigh);
    for (const DrawnModel::Bone &b : drawn.bones)
        for (int k = 0; k < 3; ++k)
            low[k] = std::min({low[k], double(b.head[k]), double(b.tip[k])}),
            high[k] = std::max({high[k], double(b.head[k]), double(b.tip[k])});
    const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    const double scale = 0.9 * size / extent;
    const int across[2] = {0, 2};
    for (int view = 0; view < 2; ++view) {
        SCOPED_TRACE(view == 0 ? "front" : "side");
        const int a = across[view];
        const double left = size / 2.0 + (mlow[a] - (low[a] + high[a]) / 2) * scale;
        const double width = (mhigh[a] - mlow[a]) * scale;
        const double top = size / 2.0 - (mhigh[1] - (low[1] + high[1]) / 2) * scale;
        const double height = (mhigh[1] - mlow[1]) * scale;
        Box mesh;
        long inside = 0, controller = 0, chain = 0;
        for (int y = 0; y < d.h; ++y)
            for (int x = view * size; x < (view + 1) * size; ++x) {
                const unsigned char *p = d.At(x, y);
                if (Is(p, pmdlab::BoneColour(pmdlab::BoneKind::Controller))) ++controller;
                if (Is(p, pmdlab::BoneColour(pmdlab::BoneKind::ChainMember))) ++chain;
                if (Is(p, pmdlab::kBackground) || IsLabel(p) || IsBone(p)) continue;
                mesh.Take(x - view * size, y);
                ++inside;
            }
        // The mesh reaches the edges of its box and stays inside it (the
        // head's apex is a point, partly under the bone drawn through it).
        EXPECT_NEAR(mesh.x0, left, 1.5);
        EXPECT_NEAR(mesh.x1 + 1, left + width, 1.5);
        EXPECT_GE(mesh.y0, top - 0.5);
        EXPECT_LE(mesh.y0, top + 3);
        EXPECT_NEAR(mesh.y1 + 1, top + height, 1.5);
        // Not a blank or an outline: a good share of the box is mesh.
        EXPECT_GT(inside, 0.2 * width * height) << inside << " mesh pixels";
        EXPECT_GT(controller, 0);  // the arm's IK controller
        // The elbow and the arm; from the side they lie under the others.
        if (view == 0) {
            EXPECT_GT(chain, 0);
        }
    }
}

// The head's material carries the checker texture: its colours show inside
// the head's projected box and nowhere else; without the file the head is
// drawn in its surface colour.
TEST_F(Render, TheTextureShowsOnTheHead) {
    for (bool withTexture : {true, false}) {
        SCOPED_TRACE(withTexture ? "with the texture" : "texture removed");
        if (!withTexture) {
            ASSERT_EQ(std::remove(dir_.File(pmdlab::kSampleTextureName).c_str()), 0);
        }
        host_.ClearSession();
        Import();
        const DrawnModel drawn = pmdlab::ModelOf(*host_.scene().Current());
        EXPECT_EQ(drawn.textures.size(), withTexture ? 1u : 0u);
        const int size = 200;
        const pmdlab::Picture picture = pmdlab::Render(drawn, size, {ViewKind::Front});
        const Decoded d = Decode(pmdlab::EncodePng(picture));
        ASSERT_EQ(d.w, size);

        // The head's vertices: those of the second material's faces.
        const uint32_t first = model_.surfaces[0].faceVertexCount;
        const uint32_t count = model_.surfaces[1].faceVertexCount;
        double low[2] = {1e30, 1e30}, high[2] = {-1e30, -1e30};
        for (uint32_t i = first; i < first + count; ++i)
            for (int k = 0; k < 2; ++k) {
                const double c = Coord(model_.indices[i], k);
                low[k] = std::min(low[k], c), high[k] = std::max(high[k], c);
            }
        // Where the frame puts them, from the same box of everything drawn.
        double all[2][2] = {{1e30, 1e30}, {-1e30, -1e30}};
        auto take = [&](const float *p) {
            for (int k = 0; k < 2; ++k) all[0][k] = std::min(all[0][k], double(p[k])), all[1][k] = std::max(all[1][k], double(p[k]));
        };
        for (const DrawnModel::Triangle &t : drawn.triangles)
            for (const auto &p : t.p) take(p);
        for (const DrawnModel::Bone &b : drawn.bones) take(b.head), take(b.tip);
        const double extent = std::max(all[1][0] - all[0][0], all[1][1] - all[0][1]);
        const double scale = 0.9 * size / extent;
        const double cx = (all[0][0] + all[1][0]) / 2, cy = (all[0][1] + all[1][1]) / 2;
        const double bx0 = size / 2.0 + (low[0] - cx) * scale, bx1 = size / 2.0 + (high[0] - cx) * scale;
        const double by0 = size / 2.0 - (high[1] - cy) * scale, by1 = size / 2.0 - (low[1] - cy) * scale;
        long checker = 0, outside = 0;
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) {
                if (!IsDarkChecker(d.At(x, y))) continue;
                ++checker;
                if (x < bx0 - 1 || x > bx1 + 1 || y < by0 - 1 || y > by1 + 1) ++outside;
            }
        if (withTexture) {
            EXPECT_GT(checker, 0.1 * (bx1 - bx0) * (by1 - by0)) << checker << " texture pixels";
        } else {
            EXPECT_EQ(checker, 0);
        }
        EXPECT_EQ(outside, 0);
    }
}

// Small objects made here: a unit square in one plane, seen from each view.
struct Scene {
    hostsim::Object object;
    hostsim::Surface *surface = nullptr;
    std::vector<hostsim::Point *> points;

    explicit Scene(int plane) {  // 0: facing z (xy), 1: facing x (yz), 2: facing y (xz)
        surface = object.AddSurface("s");
        surface->floats["BaseColor"] = {1.0, 0.0, 0.0};
        const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
        for (const auto &c : corners) {
            float p[3] = {0, 0, 0};
            if (plane == 0) p[0] = c[0], p[1] = c[1];
            if (plane == 1) p[2] = c[0], p[1] = c[1];
            if (plane == 2) p[0] = c[0], p[2] = c[1];
            points.push_back(object.AddPoint(0, p));
        }
        hostsim::Polygon *face = object.AddPolygon(0, LWPOLTYPE_FACE, points);
        face->tags[LWPTAG_SURF] = "s";
    }
};

long CountReddish(const Decoded &d, int x0, int x1) {
    long n = 0;
    for (int y = 0; y < d.h; ++y)
        for (int x = x0; x < x1; ++x) {
            const unsigned char *p = d.At(x, y);
            if (p[0] > 60 && p[1] == 0 && p[2] == 0) ++n;
        }
    return n;
}

TEST(RenderViews, EachViewSeesThePlanesFacingIt) {
    struct Case {
        ViewKind view;
        bool sees[3];  // the square facing z, x, y
    };
    const Case cases[] = {
        {ViewKind::Front, {true, false, false}},
        {ViewKind::Side, {false, true, false}},
        {ViewKind::Top, {false, false, true}},
        {ViewKind::ThreeQuarter, {true, true, true}},
    };
    const int size = 64;
    for (const Case &c : cases) {
        SCOPED_TRACE(pmdlab::ViewLabel(c.view));
        for (int plane = 0; plane < 3; ++plane) {
            SCOPED_TRACE(plane);
            Scene scene(plane);
            const DrawnModel drawn = pmdlab::ModelOf(scene.object);
            ASSERT_EQ(drawn.triangles.size(), 2u);
            const Decoded d = Decode(pmdlab::EncodePng(pmdlab::Render(drawn, size, {c.view})));
            ASSERT_EQ(d.w, size);
            const long red = CountReddish(d, 0, size);
            if (c.sees[plane]) {
                EXPECT_GT(red, c.view == ViewKind::ThreeQuarter ? size * size / 8 : size * size / 2);
            } else {
                EXPECT_LT(red, size) << "an edge-on square is a line at most";
            }
        }
    }
}

// Vertex colours, where a surface names its map, replace its colour.
TEST(RenderViews, VertexColoursColourTheFaces) {
    Scene scene(0);
    hostsim::VMap *colours = scene.object.GetVMap(LWVMAP_RGBA, "VertexColor", 4);
    for (hostsim::Point *p : scene.points) colours->values[p] = {0.0f, 1.0f, 0.0f, 1.0f};
    for (bool named : {false, true}) {
        SCOPED_TRACE(named ? "the surface names the map" : "no map named");
        scene.surface->colorVMapName = named ? "VertexColor" : "";
        scene.surface->colorVMapType = LWVMAP_RGBA;
        const Decoded d = Decode(pmdlab::EncodePng(pmdlab::Render(pmdlab::ModelOf(scene.object), 64, {ViewKind::Front})));
        long green = 0;
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) {
                const unsigned char *p = d.At(x, y);
                if (p[0] == 0 && p[1] > 60 && p[2] == 0) ++green;
            }
        EXPECT_EQ(green > 64 * 64 / 2, named) << green;
        EXPECT_EQ(CountReddish(d, 0, d.w) > 64 * 64 / 2, !named);
    }
}

// Bones take the kind their tags give, and the legend shows the kinds drawn.
TEST(RenderViews, BonesInModelersColoursWithALegend) {
    struct Case {
        const char *pmdb;
        const char *colr;
        pmdlab::BoneKind kind;
    };
    const Case cases[] = {
        {"-1 1 2 0", "Blue", pmdlab::BoneKind::Controller},
        {"0 0 4 0", "Orang", pmdlab::BoneKind::ChainMember},
        {"0 0 7 0", "Black", pmdlab::BoneKind::NoTip},
        {"0 0 5 1", "White", pmdlab::BoneKind::Follows},
        {"0 2 0 0", nullptr, pmdlab::BoneKind::Plain},
        {"0 0 2 0", nullptr, pmdlab::BoneKind::Controller},  // the type alone says it
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.pmdb);
        hostsim::Object object;
        const float head[3] = {0, 0, 0}, tip[3] = {0, 1, 0};
        std::vector<hostsim::Point *> ends = {object.AddPoint(0, head), object.AddPoint(0, tip)};
        hostsim::Polygon *bone = object.AddPolygon(0, LWPOLTYPE_BONE, ends);
        bone->tags[pmd::kTagPMDB] = c.pmdb;
        if (c.colr) bone->tags[pmd::kTagCOLR] = c.colr;
        const DrawnModel drawn = pmdlab::ModelOf(object);
        ASSERT_EQ(drawn.bones.size(), 1u);
        EXPECT_EQ(static_cast<int>(drawn.bones[0].kind), static_cast<int>(c.kind));
        const int size = 128;
        const Decoded d = Decode(pmdlab::EncodePng(pmdlab::Render(drawn, size, {ViewKind::Front})));
        const Rgb colour = pmdlab::BoneColour(c.kind);
        // The line down the middle, and the legend's swatch at the bottom left.
        long line = 0, legend = 0;
        for (int y = 0; y < d.h; ++y)
            for (int x = 0; x < d.w; ++x) {
                if (!Is(d.At(x, y), colour)) continue;
                if (x < size / 4 && y > size - 30) ++legend;
                else ++line;
            }
        EXPECT_GT(line, size / 2);
        EXPECT_GT(legend, 16);
    }
}

// Nothing a file holds makes the renderer leave its buffer, convert an
// out-of-range value to an integer or work without end.
TEST(RenderHostile, AnyCoordinatesDrawSafely) {
    const float inf = std::numeric_limits<float>::infinity(), nan = std::nanf("");
    struct Case {
        const char *what;
        float a[3], b[3], c[3];
    };
    const Case cases[] = {
        {"far left", {-1e30f, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"far everywhere", {-1e30f, -1e30f, 1e30f}, {1e30f, 1e30f, -1e30f}, {1e30f, -1e30f, 0}},
        {"not a number", {nan, 0, 0}, {1, 0, 0}, {0, 1, 0}},
        {"infinite", {inf, 0, 0}, {-inf, 0, 0}, {0, inf, 0}},
        {"beyond int", {-5.5e11f, 0, 0}, {5.5e11f, 3, 0}, {0, -5.5e11f, 0}},
        {"a speck", {0, 0, 0}, {1e-30f, 0, 0}, {0, 1e-30f, 0}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DrawnModel m;
        DrawnModel::Triangle t{};
        std::copy(c.a, c.a + 3, t.p[0]), std::copy(c.b, c.b + 3, t.p[1]), std::copy(c.c, c.c + 3, t.p[2]);
        m.triangles.push_back(t);
        // A sound triangle beside it, and bones through the same points.
        DrawnModel::Triangle sound{{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {}, -1};
        m.triangles.push_back(sound);
        DrawnModel::Bone bone{};
        std::copy(c.a, c.a + 3, bone.head), std::copy(c.b, c.b + 3, bone.tip);
        m.bones.push_back(bone);
        std::copy(c.c, c.c + 3, bone.head);
        m.bones.push_back(bone);
        for (ViewKind view : {ViewKind::Front, ViewKind::Side, ViewKind::Top, ViewKind::ThreeQuarter}) {
            const pmdlab::Picture p = pmdlab::Render(m, 48, {view});
            ASSERT_EQ(p.rgb.size(), 48u * 48u * 3u);
            EXPECT_FALSE(p.cut);
        }
    }
    // Non-finite points do not poison the frame: the sound triangle fills
    // its half of the view.
    DrawnModel m;
    m.triangles.push_back({{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {{1, 1, 1}, {1, 1, 1}, {1, 1, 1}}, {}, -1});
    m.triangles.push_back({{{nan, 0, 0}, {inf, 0, 0}, {0, -inf, 0}}, {}, {}, -1});
    DrawnModel::Bone stray{{nan, nan, nan}, {inf, 0, 0}, pmdlab::BoneKind::Plain};
    m.bones.push_back(stray);
    const Decoded d = Decode(pmdlab::EncodePng(pmdlab::Render(m, 100, {ViewKind::Front})));
    long lit = 0;
    for (int y = 0; y < d.h; ++y)
        for (int x = 0; x < d.w; ++x)
            if (d.At(x, y)[0] > 200 && d.At(x, y)[0] == d.At(x, y)[1] && !IsLabel(d.At(x, y))) ++lit;
    EXPECT_GT(lit, 100 * 100 * 0.9 * 0.9 / 2 * 0.8);
}

// Work is bounded: past the budget drawing stops and the picture says how
// far it got; below it every triangle is drawn. Sizes past the cap are
// drawn at the cap.
TEST(RenderHostile, WorkStopsAtTheBudget) {
    DrawnModel m;
    for (int i = 0; i < 50; ++i)
        m.triangles.push_back({{{-1, -1, float(i)}, {1, -1, float(i)}, {0, 1, float(i)}}, {}, {}, -1});
    const pmdlab::Picture whole = pmdlab::Render(m, 64, {ViewKind::Front});
    EXPECT_FALSE(whole.cut);
    EXPECT_EQ(whole.drawn, 50u);
    const pmdlab::Picture cut = pmdlab::Render(m, 64, {ViewKind::Front}, 64 * 64 * 10);
    EXPECT_TRUE(cut.cut);
    EXPECT_EQ(cut.asked, 50u);
    EXPECT_GE(cut.drawn, 5u);
    EXPECT_LT(cut.drawn, 20u);
    // Triangles wholly outside the view cost nothing.
    m.triangles.push_back({{{-1, -1, 0}, {1, -1, 0}, {0, 1e6f, 0}}, {}, {}, -1});
    for (int i = 0; i < 1000; ++i)
        m.triangles.push_back({{{1e5f, 1e5f, 0}, {1e5f + 1, 1e5f, 0}, {1e5f, 1e5f + 1, 0}}, {}, {}, -1});
    EXPECT_FALSE(pmdlab::Render(m, 64, {ViewKind::Front}, 64 * 64 * 52).cut);
    const pmdlab::Picture capped = pmdlab::Render(DrawnModel{}, 1 << 20, {ViewKind::Front});
    EXPECT_EQ(capped.width, pmdlab::kMaxViewSize);
}

// The font's glyphs stay inside the width it reports, whatever the bytes.
TEST(RenderText, GlyphsStayInsideTheirWidth) {
    for (const std::string &text : {std::string("front"), std::string("three-quarter"),
                                   std::string("\x83\x5C\x01\xFF", 4), std::string()}) {
        const int width = pmdlab::TextWidth(text);
        const std::vector<pmdlab::TextRect> rects = pmdlab::TextRects(text);
        EXPECT_EQ(rects.empty(), text.empty());
        for (const pmdlab::TextRect &r : rects) {
            EXPECT_GE(r.x, 0);
            EXPECT_LE(r.x + r.w, width);
            EXPECT_GE(r.y, 0);
            EXPECT_LE(r.y + r.h, pmdlab::kTextHeight);
        }
    }
}

}  // namespace
