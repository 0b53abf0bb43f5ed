// PMX_Exporter past 16-bit indices: models with more vertices than two bytes
// index (and bones past a signed 16-bit index) come back byte for byte, each
// index in the smallest size that holds its count; an object of that many
// points is written as PMX while PMD_Exporter still refuses it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "pmd/pmd_file.h"
#include "pmx/pmx_file.h"
#include "tests/export/pmx_host_fixture.h"
#include "tests/import/pmd_bytes.h"
#include "tests/support/pmx_samples.h"
#include "tests/support/test_support.h"

namespace {

// One past what a 2-byte vertex index addresses, and a few more.
constexpr uint32_t kBigVertexCount = 65536 + 7;
// Past a 2-byte signed bone index, within what the object's bone tags hold.
constexpr uint32_t kBigBoneCount = 40000;

using pmxhosttest::PmxBytes;

// The big files, each made once per test program.
const std::vector<unsigned char> &BigVertices20() {
    static const auto bytes = PmxBytes(pmxsamples::GrowVertices(pmxsamples::SmallModel(), kBigVertexCount));
    return bytes;
}
const std::vector<unsigned char> &BigVertices21() {
    static const auto bytes = PmxBytes(pmxsamples::GrowVertices(pmxsamples::Version21Model(), kBigVertexCount));
    return bytes;
}
const std::vector<unsigned char> &BigBones() {
    static const auto bytes = PmxBytes(pmxsamples::GrowBones(pmxsamples::SmallModel(), kBigBoneCount));
    return bytes;
}

using PmxBigExportTest = pmxhosttest::PmxHostTest;

TEST_F(PmxBigExportTest, BigModelsComeBackByteForByteWithWideIndices) {
    struct Case {
        const char *name;
        const std::vector<unsigned char> &bytes;
        std::size_t vertices, bones;
        uint8_t vertexIndexSize, boneIndexSize;
    } cases[] = {
        {"vertices_2.0", BigVertices20(), kBigVertexCount, 4, 4, 1},
        {"vertices_2.1", BigVertices21(), kBigVertexCount, 4, 4, 1},
        {"bones", BigBones(), 4, kBigBoneCount, 1, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string in = dir_.File(std::string(c.name) + ".pmx");
        ASSERT_TRUE(testsupport::WriteFileBytes(in, c.bytes));
        ASSERT_TRUE(Load(in));
        const std::string out = dir_.File(std::string(c.name) + "_out.pmx");
        const hostsim::Message done = Export("PMX_Exporter", out);
        EXPECT_EQ(done.text, "PMX Exporter");
        EXPECT_EQ(done.second, "Done.");
        const pmx::Model back = Read(out);
        EXPECT_EQ(back.vertices.size(), c.vertices);
        EXPECT_EQ(back.bones.size(), c.bones);
        EXPECT_EQ(back.header.vertexIndexSize, c.vertexIndexSize);
        EXPECT_EQ(back.header.boneIndexSize, c.boneIndexSize);
        EXPECT_TRUE(testsupport::ReadFileBytes(out) == c.bytes) << "the export differs from " << in;
        host_.scene().objects.clear();
    }
}

// Edits in Modeler reach a big model's file and nothing else changes: a
// top vertex moved and the last triangle deleted give the file of the model
// edited so.
TEST_F(PmxBigExportTest, EditsOfABigModelAreWrittenAsEdited) {
    const std::string in = dir_.File("big.pmx");
    ASSERT_TRUE(testsupport::WriteFileBytes(in, BigVertices20()));
    ASSERT_TRUE(Load(in));
    hostsim::Object *object = host_.scene().objects.back().get();
    hostsim::Layer &mesh = object->LayerAt(1);
    ASSERT_EQ(mesh.points.size(), kBigVertexCount);
    const float moved[3] = {9.0f, -8.0f, 7.5f};
    std::copy(moved, moved + 3, mesh.points[kBigVertexCount - 2]->pos);
    object->RemovePolygon(mesh.polygons.back());

    pmx::Model expected = pmxsamples::GrowVertices(pmxsamples::SmallModel(), kBigVertexCount);
    std::copy(moved, moved + 3, expected.vertices[kBigVertexCount - 2].position);
    expected.indices.resize(expected.indices.size() - 3);
    expected.materials.back().indexCount -= 3;
    const std::string out = dir_.File("big_edited.pmx");
    EXPECT_EQ(Export("PMX_Exporter", out).second, "Done.");
    EXPECT_TRUE(testsupport::ReadFileBytes(out) == PmxBytes(expected)) << "the export is not the edited model";
}

// A PMD model's bone fields are 16 bits, its parent signed in the record:
// converted to PMX, a chain past 32,767 keeps its parents and tips, and the
// 4-byte bone index holds them.
TEST_F(PmxBigExportTest, APmdChainPastASignedIndexConvertsWithItsParents) {
    constexpr uint16_t kBones = 33000;
    testpmd::Model pmd;
    for (uint16_t b = 0; b < kBones; ++b)
        pmd.bones.push_back(testpmd::Bone("b" + std::to_string(b), b == 0 ? -1 : static_cast<int16_t>(b - 1),
                                          b + 1 < kBones ? static_cast<uint16_t>(b + 1) : 0, b + 1 < kBones ? 0 : 7,
                                          static_cast<float>(b % 100), static_cast<float>(b / 100), 0));
    pmd.vertices = {testpmd::Vertex(0, 0, 0, 0, kBones - 1, 40), testpmd::Vertex(1, 0, 0), testpmd::Vertex(0, 1, 0)};
    pmd.indices = {0, 1, 2};
    pmd::PmdSurface surface{};
    surface.alpha = 1;
    surface.toonIndex = 255;
    surface.faceVertexCount = 3;
    pmd.surfaces = {surface};
    const std::string in = dir_.File("chain.pmd");
    ASSERT_TRUE(testsupport::WriteFileBytes(in, testpmd::Bytes(pmd)));
    ASSERT_TRUE(Load(in));
    const std::string out = dir_.File("chain.pmx");
    EXPECT_EQ(Export("PMX_Exporter", out).second, "Done.");
    const pmx::Model m = Read(out);
    ASSERT_EQ(m.bones.size(), kBones);
    EXPECT_EQ(m.header.boneIndexSize, 4);
    for (uint32_t b : {1u, 32767u, 32768u, 32769u, kBones - 2u}) {
        SCOPED_TRACE(b);
        EXPECT_EQ(m.bones[b].parent, static_cast<int32_t>(b - 1));
        EXPECT_TRUE(m.bones[b].flags & pmx::kTailIsBone);
        EXPECT_EQ(m.bones[b].tailBone, static_cast<int32_t>(b + 1));
    }
    EXPECT_EQ(m.bones[0].parent, -1);
    EXPECT_EQ(m.bones[kBones - 1].parent, kBones - 2);
    EXPECT_EQ(m.vertices[0].deform, pmx::kBdef2);
    EXPECT_EQ(m.vertices[0].bones[1], kBones - 1);
}

// More bones than the object's bone tags number (16 bits, as PMD's): both
// exporters refuse with the bone message rather than write bones cut short.
// (The PMX loader refuses such a file; skelegons drawn in Modeler can be
// that many.)
TEST_F(PmxBigExportTest, MoreBonesThanTheBoneTagsNumberAreRefused) {
    hostsim::Object *object = host_.scene().NewObject("bones");
    object->LayerAt(0).name = "Model";
    object->LayerAt(0).hasName = true;
    object->LayerAt(3).name = testsupport::Sjis(u8"--表情");
    object->LayerAt(3).hasName = true;
    for (uint32_t b = 0; b < 65536 + 4; ++b) {
        const float head[3] = {static_cast<float>(b % 300), static_cast<float>(b / 300), 0.0f};
        const float tip[3] = {head[0], head[1], 0.5f};
        object->AddPolygon(2, LWPOLTYPE_BONE, {object->AddPoint(2, head), object->AddPoint(2, tip)});
    }
    for (const char *command : {"PMX_Exporter", "PMD_Exporter"}) {
        SCOPED_TRACE(command);
        const std::string out = dir_.File(std::string(command) + ".out");
        const hostsim::Message said = Export(command, out);
        EXPECT_EQ(said.kind, hostsim::MessageKind::Warning);
        EXPECT_EQ(said.text, testsupport::Sjis(u8"ボーン数が65535を超えています"));
        EXPECT_EQ(host_.PendingRequesterAnswers(), 1u);
        host_.ClearQueuedAnswers();
        EXPECT_FALSE(testsupport::FileExists(out));
    }
}

// Points past what PMD's indices address: PMX takes them all, its vertex
// index in the smallest size that holds them, while PMD_Exporter refuses
// the same object with its message, as it always has.
TEST_F(PmxBigExportTest, PlainObjectsPastTheIndexLimitExportAsPmxOnly) {
    struct Case {
        uint32_t points;
        uint8_t vertexIndexSize;
        bool pmdWritten;
    } cases[] = {{65535, 2, true}, {65536, 4, true}, {70000, 4, false}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.points);
        hostsim::Object *object = host_.scene().NewObject("plain");
        object->LayerAt(0).name = "Model";
        object->LayerAt(0).hasName = true;
        object->LayerAt(3).name = testsupport::Sjis(u8"--表情");
        object->LayerAt(3).hasName = true;
        std::vector<hostsim::Point *> points;
        for (uint32_t i = 0; i < c.points; ++i) {
            const float pos[3] = {static_cast<float>(i % 300), static_cast<float>(i / 300), 1.0f};
            points.push_back(object->AddPoint(1, pos));
        }
        // A strip of triangles, the last one on the top three points.
        for (uint32_t i = 0; i + 2 < c.points; i += 3)
            object->AddPolygon(1, LWPOLTYPE_FACE, {points[i], points[i + 1], points[i + 2]})->tags[LWPTAG_SURF] = "s";
        object->AddPolygon(1, LWPOLTYPE_FACE, {points[c.points - 1], points[c.points - 2], points[c.points - 3]})
            ->tags[LWPTAG_SURF] = "s";

        const std::string pmxPath = dir_.File("plain_" + std::to_string(c.points) + ".pmx");
        EXPECT_EQ(Export("PMX_Exporter", pmxPath).second, "Done.");
        const pmx::Model m = Read(pmxPath);
        ASSERT_EQ(m.vertices.size(), c.points);
        EXPECT_EQ(m.header.vertexIndexSize, c.vertexIndexSize);
        ASSERT_EQ(m.indices.size(), 3 * (c.points / 3 + 1));
        const uint32_t top = c.points - 1;
        EXPECT_EQ(std::vector<uint32_t>(m.indices.end() - 3, m.indices.end()),
                  (std::vector<uint32_t>{top, top - 1, top - 2}));
        EXPECT_EQ(m.vertices[top].position[0], static_cast<float>(top % 300));
        EXPECT_EQ(m.vertices[top].position[1], static_cast<float>(top / 300));

        const std::string pmdPath = dir_.File("plain_" + std::to_string(c.points) + ".pmd");
        const hostsim::Message said = Export("PMD_Exporter", pmdPath);
        EXPECT_EQ(testsupport::FileExists(pmdPath), c.pmdWritten);
        if (c.pmdWritten) {
            EXPECT_EQ(said.second, "Done.");
        } else {
            // Refused before its requester: the answer is still there.
            EXPECT_EQ(said.kind, hostsim::MessageKind::Warning);
            EXPECT_EQ(said.text, testsupport::Sjis(u8"頂点数が65536を超えています"));
            EXPECT_EQ(host_.PendingRequesterAnswers(), 1u);
            host_.ClearQueuedAnswers();
        }
        host_.scene().objects.clear();
    }
}

// A PMD file may hold more vertices than its faces reach (the count is 32
// bits, and so are skin indices): opened, given a face on its top points in
// Modeler, it goes out as PMX with every vertex, weight and offset.
TEST_F(PmxBigExportTest, APmdModelGrownPastTheLimitExportsAsPmx) {
    constexpr uint32_t kVertices = 70000;
    testpmd::Model pmd;
    pmd.bones = {testpmd::Bone("center", -1, 1, 1, 0, 0, 0), testpmd::Bone("tip", 0, 0, 7, 0, 1, 0)};
    for (uint32_t i = 0; i < kVertices; ++i)
        pmd.vertices.push_back(testpmd::Vertex(static_cast<float>(i % 200), static_cast<float>(i / 200), 0, 0, 1,
                                               static_cast<uint8_t>(i % 2 ? 30 : 100)));
    pmd.indices = {0, 1, 2};
    pmd::PmdSurface surface{};
    surface.diffuse[0] = 1;
    surface.alpha = 1;
    surface.toonIndex = 255;
    surface.faceVertexCount = 3;
    pmd.surfaces = {surface};
    testpmd::Skin base{"base", 0, {}};
    base.points.push_back({kVertices - 1, {static_cast<float>((kVertices - 1) % 200),
                                           static_cast<float>((kVertices - 1) / 200), 0}});
    testpmd::Skin smile{"smile", 3, {{0, {0, 0.5f, 0}}}};
    pmd.skins = {base, smile};
    pmd.skinDisplay = {1};
    const std::string in = dir_.File("grown.pmd");
    ASSERT_TRUE(testsupport::WriteFileBytes(in, testpmd::Bytes(pmd)));
    ASSERT_TRUE(Load(in));
    hostsim::Object *object = host_.scene().objects.back().get();
    const std::vector<hostsim::Point *> &points = object->LayerAt(1).points;
    ASSERT_EQ(points.size(), kVertices);
    object->AddPolygon(1, LWPOLTYPE_FACE, {points[kVertices - 3], points[kVertices - 2], points[kVertices - 1]})
        ->tags[LWPTAG_SURF] = object->LayerAt(1).polygons.front()->tags[LWPTAG_SURF];

    const std::string out = dir_.File("grown.pmx");
    EXPECT_EQ(Export("PMX_Exporter", out).second, "Done.");
    const pmx::Model m = Read(out);
    ASSERT_EQ(m.vertices.size(), kVertices);
    EXPECT_EQ(m.header.vertexIndexSize, 4);
    EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, kVertices - 3, kVertices - 2, kVertices - 1}));
    ASSERT_EQ(m.materials.size(), 1u);
    EXPECT_EQ(m.materials[0].indexCount, 6);
    const pmx::Vertex &top = m.vertices[kVertices - 1];
    EXPECT_EQ(top.deform, pmx::kBdef2);
    EXPECT_EQ(top.bones[0], 0);
    EXPECT_EQ(top.bones[1], 1);
    EXPECT_FLOAT_EQ(top.weights[0], 0.3f);
    EXPECT_EQ(m.vertices[kVertices - 2].deform, pmx::kBdef1);
    ASSERT_EQ(m.morphs.size(), 1u);
    ASSERT_EQ(m.morphs[0].vertices.size(), 1u);
    EXPECT_EQ(m.morphs[0].vertices[0].vertex, kVertices - 1);
    EXPECT_EQ(m.morphs[0].vertices[0].offset[1], 0.5f);

    const hostsim::Message refused = Export("PMD_Exporter", dir_.File("grown_out.pmd"));
    EXPECT_EQ(refused.kind, hostsim::MessageKind::Warning);
    EXPECT_EQ(refused.text, testsupport::Sjis(u8"頂点数が65536を超えています"));
    EXPECT_EQ(host_.PendingRequesterAnswers(), 1u);
    host_.ClearQueuedAnswers();
    EXPECT_FALSE(testsupport::FileExists(dir_.File("grown_out.pmd")));
}

}  // namespace
