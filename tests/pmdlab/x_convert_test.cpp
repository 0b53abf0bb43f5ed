// An X file to a PMD model and to an object file in one step: the layout the
// exporter needs, and the up axis, scale and face order asked for.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "hostsim/lwo2.h"
#include "pmd/pmd_file.h"
#include "tests/support/test_support.h"
#include "tools/pmdlab/x_convert.h"

namespace {

// A quad (two triangles once split) of distinct coordinates on all axes.
const char kQuad[] =
    "xof 0302txt 0032\n"
    "Mesh {\n"
    " 4;\n"
    " 1.0;2.0;3.0;,\n"
    " 4.0;2.0;3.0;,\n"
    " 4.0;5.0;3.5;,\n"
    " 1.0;5.0;3.5;;\n"
    " 1;\n"
    " 4;0,1,2,3;;\n"
    "}\n";

// Positions and indices copied out of a model, so they outlive it. Both stay empty when the file
// could not be read, and the size checks in the test then fail.
struct Read {
    std::vector<std::vector<float>> positions;
    std::vector<uint16_t> indices;
};

// Loads a PMD through the library's own reader. Any status but 0 ends in an empty result rather
// than a test failure here, so callers check the sizes before they index.
Read ReadPmd(const std::string &path) {
    Read read;
    LWObjectImport request{};
    request.filename = path.c_str();
    pmd::PmdHeader header{};
    pmd::PmdModel model{};
    if (pmd::PmdReadFile(&request, &header, &model) != 0) return read;
    for (uint32_t v = 0; v < model.vertexCount; ++v) {
        float p[3];
        // Takes the first three floats at the start of the vertex record as its position. The copy
        // relies on the position staying the first member.
        std::memcpy(p, &model.vertices[v], sizeof p);
        read.positions.push_back({p[0], p[1], p[2]});
    }
    read.indices.assign(model.indices, model.indices + model.indexCount);
    // Both vectors hold their own copies by now. Freeing any earlier would leave the loops above
    // reading released arrays.
    pmd::PmdFreeModel(&model);
    return read;
}

// Each test gets its own folder with a fresh quad.x in it, since gtest builds a new fixture object
// per test.
class XConvert : public ::testing::Test {
protected:
    void SetUp() override {
        x_ = dir_.File("quad.x");
        // The -1 leaves out the terminating null of the literal, which is no part of the file.
        ASSERT_TRUE(testsupport::WriteFileBytes(x_, std::vector<unsigned char>(kQuad, kQuad + sizeof kQuad - 1)));
    }
    // Runs one conversion in a new host, so nothing carries over from an earlier one. Contract
    // violations are reported as non-fatal failures: the test fails even where ConvertX succeeds
    // and true comes back.
    bool Convert(const std::string &out, const pmdlab::XConvertOptions &options, std::string *error) {
        hostsim::Host host;
        if (!host.LoadModule(hostsim::DefaultModulePath(), error)) return false;
        std::string notes;
        bool writeFailed = false;
        const bool ok = pmdlab::ConvertX(host, x_, out, options, error, &notes, &writeFailed);
        for (const std::string &v : host.ContractViolations()) ADD_FAILURE() << v;
        return ok;
    }
    testsupport::TempDir dir_;
    std::string x_;
};

TEST_F(XConvert, TheObjectFileHasThePmdLayout) {
    std::string error;
    const std::string out = dir_.File("quad.lwo");
    ASSERT_TRUE(Convert(out, pmdlab::XConvertOptions(), &error)) << error;
    hostsim::Scene scene;
    ASSERT_TRUE(hostsim::LoadLwo2(scene, out, &error)) << error;
    const hostsim::Object &object = *scene.Current();
    // Layer 0 carries the model name with one point, layer 1 the mesh, layer 3 the morph root. The
    // mesh has 4 points, not 6, so the two triangles of the split quad share corners.
    const hostsim::Layer *name = object.FindLayer(0), *mesh = object.FindLayer(1), *morphs = object.FindLayer(3);
    ASSERT_TRUE(name && mesh && morphs);
    EXPECT_EQ(name->name, "quad");
    EXPECT_EQ(name->points.size(), 1u);
    // The layer name is compared as Shift-JIS bytes, not as the UTF-8 of the literal.
    EXPECT_EQ(morphs->name, testsupport::Sjis(u8"--表情"));
    EXPECT_EQ(morphs->points.size(), 1u);
    EXPECT_EQ(mesh->points.size(), 4u);
    ASSERT_EQ(mesh->polygons.size(), 2u);
    for (const hostsim::Polygon *p : mesh->polygons) EXPECT_EQ(p->points.size(), 3u);
}

// Converts once with default options and measures each case against that result. The expected
// places thus start from what the exporter writes, not from the numbers in kQuad.
TEST_F(XConvert, UpAxisScaleAndFaceOrder) {
    struct Case {
        const char *what;
        char up;
        double scale;
        bool flip;
        // Where the point (x, y, z) goes.
        std::vector<float> (*place)(float, float, float);
    };
    // For z up, (1, 2, 3) goes to (-1, 3, 2). Swapping y and z alone would mirror the model;
    // negating x as well makes it a rotation, so the corner order is expected to stay.
    const Case cases[] = {
        {"as it is", 'y', 1.0, false, [](float x, float y, float z) { return std::vector<float>{x, y, z}; }},
        {"z up", 'z', 1.0, false, [](float x, float y, float z) { return std::vector<float>{-x, z, y}; }},
        {"scaled", 'y', 2.5, false,
         [](float x, float y, float z) { return std::vector<float>{2.5f * x, 2.5f * y, 2.5f * z}; }},
        {"z up and scaled", 'z', 0.5, false,
         [](float x, float y, float z) { return std::vector<float>{-0.5f * x, 0.5f * z, 0.5f * y}; }},
        {"flipped", 'y', 1.0, true, [](float x, float y, float z) { return std::vector<float>{x, y, z}; }},
    };
    std::string error;
    const std::string plainPath = dir_.File("plain.pmd");
    ASSERT_TRUE(Convert(plainPath, pmdlab::XConvertOptions(), &error)) << error;
    const Read plain = ReadPmd(plainPath);
    ASSERT_EQ(plain.positions.size(), 4u);
    ASSERT_EQ(plain.indices.size(), 6u);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pmdlab::XConvertOptions options;
        options.upAxis = c.up;
        options.scale = c.scale;
        options.flipFaces = c.flip;
        const std::string out = dir_.File("out.pmd");
        ASSERT_TRUE(Convert(out, options, &error)) << error;
        const Read got = ReadPmd(out);
        ASSERT_EQ(got.positions.size(), plain.positions.size());
        for (std::size_t v = 0; v < got.positions.size(); ++v) {
            const std::vector<float> &p = plain.positions[v];
            const std::vector<float> want = c.place(p[0], p[1], p[2]);
            for (int k = 0; k < 3; ++k) EXPECT_FLOAT_EQ(got.positions[v][static_cast<std::size_t>(k)], want[static_cast<std::size_t>(k)]) << v;
        }
        // Each triangle's corners in the other order when flipped.
        for (std::size_t t = 0; t + 2 < got.indices.size(); t += 3) {
            std::vector<uint16_t> a(plain.indices.begin() + static_cast<long>(t), plain.indices.begin() + static_cast<long>(t) + 3);
            std::vector<uint16_t> b(got.indices.begin() + static_cast<long>(t), got.indices.begin() + static_cast<long>(t) + 3);
            // Undoes the flip before comparing: corners 2,1,0 become 0,1,2 again.
            if (c.flip) std::reverse(b.begin(), b.end());
            // The same cycle, whichever corner it starts at.
            bool same = false;
            // Tries the three rotations of b. With a = 0,1,2 and b = 1,2,0 the first two tries
            // fail (1,2,0 and 2,0,1) and the third matches. A reversed triangle matches at no
            // rotation.
            for (int r = 0; r < 3 && !same; ++r, std::rotate(b.begin(), b.begin() + 1, b.end())) same = a == b;
            EXPECT_TRUE(same) << "triangle " << t / 3;
        }
    }
}

TEST_F(XConvert, RefusesWhatIsNoXFile) {
    std::string error;
    const std::string notX = dir_.File("quad.txt");
    ASSERT_TRUE(testsupport::WriteFileBytes(notX, {'x', 'o', 'f'}));
    hostsim::Host host;
    ASSERT_TRUE(host.LoadModule(hostsim::DefaultModulePath(), &error)) << error;
    std::string notes;
    // Starts as true so that the check below proves ConvertX clears it when reading, not writing,
    // is what failed.
    bool writeFailed = true;
    EXPECT_FALSE(pmdlab::ConvertX(host, notX, dir_.File("o.pmd"), pmdlab::XConvertOptions(), &error, &notes, &writeFailed));
    EXPECT_FALSE(writeFailed);
    // rfind with position 0 tests for a prefix, leaving the reason after it open.
    EXPECT_EQ(error.rfind("cannot read " + notX + ": ", 0), 0u) << error;
    EXPECT_FALSE(testsupport::FileExists(dir_.File("o.pmd")));
}

}  // namespace
