// pmdlab's pictures of the sample model: the PNG decoded again must have the
// size asked for, and the mesh must fill the box its vertices project to.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "pmd/pmd_file.h"
#include "tests/support/test_support.h"
#include "tools/pmdlab/render.h"
#include "tools/pmdlab/sample_model.h"

#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#include <stb/stb_image.h>

namespace {

struct Box {
    double x0 = 1e30, y0 = 1e30, x1 = -1e30, y1 = -1e30;
    void Take(double x, double y) {
        x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
};

// The light a face gets scales the mesh colour, never below the least shade.
bool IsMesh(const unsigned char *p) {
    const double k = p[2] / double(pmdlab::kMeshColour.b);
    return k >= pmdlab::kMeshShadeMin - 0.01 && k <= 1.0 &&
           std::fabs(p[0] - pmdlab::kMeshColour.r * k) <= 1.5 &&
           std::fabs(p[1] - pmdlab::kMeshColour.g * k) <= 1.5;
}

bool Is(const unsigned char *p, pmdlab::Rgb c) { return p[0] == c.r && p[1] == c.g && p[2] == c.b; }

class Render : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        path_ = dir_.File("sample.pmd");
        ASSERT_TRUE(pmdlab::WriteSampleModel(path_, &error)) << error;
        ASSERT_TRUE(host_.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
        ASSERT_EQ(host_.ImportObject(path_).result, 0);
        ASSERT_NE(host_.scene().Current(), nullptr);
        // The vertices as the file holds them, read without the module.
        LWObjectImport request{};
        request.filename = path_.c_str();
        pmd::PmdHeader header{};
        ASSERT_EQ(pmd::PmdReadFile(&request, &header, &model_), 0);
    }
    void TearDown() override { pmd::PmdFreeModel(&model_); }

    testsupport::TempDir dir_;
    std::string path_;
    hostsim::Host host_;
    pmd::PmdModel model_{};
};

TEST_F(Render, TheSampleFillsItsBoxInBothViews) {
    const int size = 300;
    const pmdlab::DrawnModel drawn = pmdlab::ModelOf(*host_.scene().Current());
    EXPECT_EQ(drawn.triangles.size(), model_.indexCount / 3);
    EXPECT_EQ(drawn.bones.size(), model_.boneCount);
    const std::string png = pmdlab::EncodePng(pmdlab::Render(drawn, size));
    ASSERT_GT(png.size(), 8u);
    EXPECT_EQ(png.substr(1, 3), "PNG");
    int w = 0, h = 0, channels = 0;
    unsigned char *pixels = stbi_load_from_memory(reinterpret_cast<const unsigned char *>(png.data()),
                                                  static_cast<int>(png.size()), &w, &h, &channels, 3);
    ASSERT_NE(pixels, nullptr) << stbi_failure_reason();
    ASSERT_EQ(w, 2 * size);
    ASSERT_EQ(h, size);

    // Where the vertices land: the largest extent fills 90% of a view, each
    // view centred on the model; the front has x across, the side z.
    double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30};
    for (uint32_t v = 0; v < model_.vertexCount; ++v)
        for (int k = 0; k < 3; ++k) {
            float c;
            std::memcpy(&c, reinterpret_cast<const char *>(&model_.vertices[v]) + k * sizeof c, sizeof c);
            low[k] = std::min(low[k], double(c)), high[k] = std::max(high[k], double(c));
        }
    const double extent = std::max({high[0] - low[0], high[1] - low[1], high[2] - low[2]});
    const double scale = 0.9 * size / extent;
    int boneAxis[2] = {0, 2};
    for (int view = 0; view < 2; ++view) {
        SCOPED_TRACE(view == 0 ? "front" : "side");
        const int across = boneAxis[view];
        const double width = (high[across] - low[across]) * scale, height = (high[1] - low[1]) * scale;
        const double left = size / 2.0 - width / 2, top = size / 2.0 - height / 2;
        Box mesh;
        long inside = 0, bones = 0, ik = 0;
        for (int y = 0; y < h; ++y)
            for (int x = view * size; x < (view + 1) * size; ++x) {
                const unsigned char *p = pixels + (static_cast<std::size_t>(y) * w + x) * 3;
                if (Is(p, pmdlab::kBoneColour)) ++bones;
                if (Is(p, pmdlab::kIkBoneColour)) ++ik;
                if (!IsMesh(p)) continue;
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
        EXPECT_GT(bones, 0);
        EXPECT_GT(ik, 0);  // the arm's IK controller
    }
    stbi_image_free(pixels);
}

}  // namespace
