// The PMX reader and writer against files built from the format's tables:
// every layout comes back byte for byte, fields read as the file holds
// them, malformed and short files are refused with the section named.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "pmx/pmx_file.h"
#include "pmx/pmx_text.h"
#include "tests/pmx/pmx_bytes.h"
#include "tests/support/test_support.h"

namespace {

using pmxtest::FullModel;
using pmxtest::Layout;
using pmxtest::PmxBytes;

// Gives 64 layouts: two versions by two encodings by sixteen, where sixteen is five size sets with
// 0, 1 or 4 additional UVs, plus one layout with a longer globals block. Tests that need fewer
// skip entries by looking at additionalUvs and extraGlobals, so a change here also changes what
// those filters let through.
std::vector<Layout> AllLayouts() {
    std::vector<Layout> layouts;
    // Each row is in the order vertex, texture, material, bone, morph, rigid body. The uniform
    // rows cover each size. In the two mixed rows neighbouring kinds differ, so a field read with
    // a neighbour's size shifts everything after it and the test fails.
    const uint8_t sizeSets[][6] = {{1, 1, 1, 1, 1, 1}, {2, 2, 2, 2, 2, 2}, {4, 4, 4, 4, 4, 4},
                                   {2, 1, 4, 2, 1, 4}, {4, 2, 1, 4, 2, 1}};
    for (float version : {2.0f, 2.1f}) {
        for (uint8_t encoding : {0, 1}) {
            for (const auto &sizes : sizeSets) {
                for (uint8_t auv : {0, 1, 4}) {
                    Layout l;
                    l.version = version;
                    l.encoding = encoding;
                    l.additionalUvs = auv;
                    l.vertex = sizes[0], l.texture = sizes[1], l.material = sizes[2];
                    l.bone = sizes[3], l.morph = sizes[4], l.rigid = sizes[5];
                    layouts.push_back(l);
                }
            }
            // One more layout for each version and encoding, with one-byte indices, no additional
            // UVs and three globals beyond the usual eight. The fourth magic byte is 0xA0 and not
            // a space, to show that the byte is carried through and does not decide whether the
            // file is accepted.
            Layout extra;
            extra.version = version;
            extra.encoding = encoding;
            extra.extraGlobals = {9, 0xAB, 0};
            extra.magic4 = 0xA0;
            layouts.push_back(extra);
        }
    }
    return layouts;
}

// A helper for files that must be accepted. It uses EXPECT because googletest's ASSERT macros need
// a function returning void; after a failed read the caller still gets the model and goes on, with
// the failure recorded.
pmx::Model Read(const std::vector<uint8_t> &bytes) {
    pmx::Model model;
    std::string reason;
    EXPECT_EQ(pmx::ReadPmx(bytes.data(), bytes.size(), &model, &reason), pmx::ReadStatus::kOk) << reason;
    // The string starts empty, so this shows that a successful read writes no reason.
    EXPECT_EQ(reason, "");
    return model;
}

// The counterpart of Read for models that must be writable. On failure it records the reason and
// returns whatever the writer left in the vector.
std::vector<uint8_t> Write(const pmx::Model &model) {
    std::vector<uint8_t> out;
    std::string reason;
    EXPECT_EQ(pmx::WritePmx(model, &out, &reason), pmx::WriteStatus::kOk) << reason;
    return out;
}

TEST(PmxRewrite, EveryLayoutComesBackByteForByte) {
    for (const Layout &layout : AllLayouts()) {
        SCOPED_TRACE(layout.Describe());
        const std::vector<uint8_t> bytes = FullModel(layout).bytes;
        const pmx::Model model = Read(bytes);
        // These counts are checked apart from the byte comparison because a reader and writer that
        // were wrong in the same way could still give the bytes back.
        EXPECT_EQ(model.header.vertexIndexSize, layout.vertex);
        EXPECT_EQ(model.header.rigidBodyIndexSize, layout.rigid);
        EXPECT_EQ(model.header.extraGlobals, layout.extraGlobals);
        EXPECT_EQ(model.vertices.size(), 6u);
        // Version 2.1 adds a flip morph and an impulse morph to the nine kinds of 2.0.
        EXPECT_EQ(model.morphs.size(), layout.version == 2.0f ? 9u : 11u);
        // Needed beside the byte comparison: a reader that stopped early and kept the remaining
        // sections as trailing bytes would still write the same file.
        EXPECT_TRUE(model.trailing.empty());
        EXPECT_TRUE(Write(model) == bytes);
    }
}

// Writes one large model to memory and to disk and expects equal bytes, then reads the file back,
// and last compares how the two readers refuse shortened copies.
TEST(PmxRewrite, FileReadAndWriteMatchMemory) {
    testsupport::TempDir dir;
    // Large enough that records and texts straddle the reader's chunks.
    pmx::Model big;
    big.header.name = "big";
    big.header.comment.assign(70000, 'c');
    // A character of three bytes in UTF-8 and two in UTF-16 ends the long run of ASCII, so losing
    // or splitting the end of the text shows.
    big.header.comment += "終";
    for (int i = 0; i < 5000; ++i) {
        pmx::Vertex v;
        v.position[0] = static_cast<float>(i);
        // Gives 0 to 3, so vertex records of four different lengths follow each other and fall
        // unevenly over chunk borders. QDEF is left out, which keeps the model within version 2.0.
        v.deform = static_cast<uint8_t>(i % 4);
        v.bones[0] = 0;
        v.bones[1] = 1;
        v.weights[0] = 0.5f;
        big.vertices.push_back(v);
        big.indices.push_back(static_cast<uint32_t>(i));
    }
    // One entry per vertex, not per SDEF vertex: the array is indexed by vertex number, and the
    // writer refuses an SDEF vertex that has no entry.
    big.sdef.resize(big.vertices.size());
    big.bones.resize(2);
    big.textures.push_back(std::string(66000, 't'));
    // Must come before writing. The indices run up to 4999, and a new model's header has one-byte
    // vertex indices, which the writer would refuse from 256 on; this picks two bytes for 5000
    // vertices.
    pmx::StandardLayout(&big);
    const std::vector<uint8_t> bytes = Write(big);
    const std::string path = dir.File("big.pmx");
    std::string reason;
    ASSERT_EQ(pmx::WritePmxFile(path.c_str(), big, &reason), pmx::WriteStatus::kOk) << reason;
    // The writer's two outputs are compared first. The later checks take the bytes in memory as
    // the expected file content.
    ASSERT_TRUE(testsupport::ReadFileBytes(path) == std::vector<unsigned char>(bytes.begin(), bytes.end()));

    pmx::Model fromFile;
    ASSERT_EQ(pmx::ReadPmxFile(path.c_str(), &fromFile, &reason), pmx::ReadStatus::kOk) << reason;
    EXPECT_EQ(fromFile.header.comment, big.header.comment);
    EXPECT_EQ(fromFile.textures, big.textures);
    EXPECT_EQ(fromFile.vertices.size(), 5000u);
    EXPECT_EQ(fromFile.vertices[4999].position[0], 4999.0f);
    EXPECT_TRUE(Write(fromFile) == bytes);

    // The same cuts through the file as through memory.
    for (std::size_t cut : {std::size_t(70000), bytes.size() / 2, bytes.size() - 1}) {
        // Offset 70000 falls inside the comment, which takes 140,002 bytes as UTF-16. The half-way
        // cut falls among the records, and the last cut drops a single byte.
        const std::vector<unsigned char> part(bytes.begin(), bytes.begin() + cut);
        ASSERT_TRUE(testsupport::WriteFileBytes(path, part));
        pmx::Model a, b;
        std::string fileReason, memoryReason;
        EXPECT_EQ(pmx::ReadPmxFile(path.c_str(), &a, &fileReason), pmx::ReadStatus::kMalformed);
        EXPECT_EQ(pmx::ReadPmx(part.data(), part.size(), &b, &memoryReason), pmx::ReadStatus::kMalformed);
        // Both readers must name the same reason, so a caller sees no difference between a file
        // and a buffer.
        EXPECT_EQ(fileReason, memoryReason);
        // A refused read leaves no partly filled vertex list, even where the cut comes after
        // vertices that could be read.
        EXPECT_TRUE(a.vertices.empty());
    }
}

TEST(PmxRead, FieldsAsTheFileHoldsThem) {
    for (const Layout &layout : AllLayouts()) {
        // Only the four layouts with extra globals are skipped: they alone have a non-empty list,
        // and their additional UV count is 0. The other 60 are all checked.
        if (layout.additionalUvs != 4 && !layout.extraGlobals.empty()) continue;
        SCOPED_TRACE(layout.Describe());
        const bool v21 = layout.version != 2.0f;
        const pmx::Model m = Read(FullModel(layout).bytes);
        EXPECT_EQ(m.header.version, layout.version);
        EXPECT_EQ(m.header.encoding, layout.encoding);
        EXPECT_EQ(m.header.magic4, layout.magic4);
        EXPECT_EQ(m.header.name, pmxtest::kModelName);
        EXPECT_EQ(m.header.nameEnglish, "Test");
        // The line break stays as the two characters the file holds; it is not turned into a
        // single newline.
        EXPECT_EQ(m.header.comment, "一行目\r\n二行目");
        EXPECT_EQ(m.header.commentEnglish, "");

        ASSERT_EQ(m.vertices.size(), 6u);
        const pmx::Vertex &bdef2 = m.vertices[1];
        EXPECT_EQ(bdef2.deform, pmx::kBdef2);
        EXPECT_EQ(bdef2.bones[0], 0);
        EXPECT_EQ(bdef2.bones[1], 1);
        EXPECT_EQ(bdef2.weights[0], 0.75f);
        // BDEF2 stores just the first weight. The reader fills in the second as the rest to one,
        // here 1 - 0.75 = 0.25, so users of the model need not treat the kind specially.
        EXPECT_EQ(bdef2.weights[1], 0.25f);
        EXPECT_EQ(bdef2.position[0], 1.0f);
        EXPECT_EQ(bdef2.position[2], -1.0f);
        EXPECT_EQ(bdef2.uv[1], 1.0f - 1.0f / 8.0f);
        EXPECT_EQ(m.vertices[2].deform, pmx::kBdef4);
        EXPECT_EQ(m.vertices[2].bones[2], 2);
        EXPECT_EQ(m.vertices[2].weights[1], 0.25f);
        // Vertex 4 is the one whose kind depends on the version, since QDEF exists only in 2.1.
        EXPECT_EQ(m.vertices[4].deform, v21 ? pmx::kQdef : pmx::kBdef4);
        const pmx::Vertex &sdef = m.vertices[3];
        EXPECT_EQ(sdef.deform, pmx::kSdef);
        EXPECT_EQ(sdef.bones[0], 1);
        EXPECT_EQ(sdef.bones[1], 2);
        // SDEF also stores one weight, so this value is derived too: the stored weight is 0.625
        // and the second becomes 0.375.
        EXPECT_EQ(sdef.weights[1], 0.375f);
        // Six entries although one vertex is SDEF: entry 3 belongs to vertex 3, with no separate
        // numbering of SDEF vertices.
        ASSERT_EQ(m.sdef.size(), 6u);
        EXPECT_EQ(m.sdef[3].c[2], 3.0f);
        EXPECT_EQ(m.sdef[3].r0[1], 2.5f);
        EXPECT_EQ(m.sdef[3].r1[0], 0.5f);
        EXPECT_EQ(m.vertices[0].bones[0], 0);
        // BDEF1 stores a bone and no weight; the reader sets the full weight itself.
        EXPECT_EQ(m.vertices[0].weights[0], 1.0f);
        EXPECT_EQ(m.vertices[5].bones[0], 1);
        EXPECT_EQ(m.vertices[5].edgeScale, 0.0f);
        EXPECT_EQ(m.vertices[4].edgeScale, 1.0f);
        // All additional UVs lie in one flat array of floats, four per UV: with 4 UVs, 6 * 4 * 4 =
        // 96 floats, and with none the array is empty.
        ASSERT_EQ(m.additionalUvs.size(), 6u * layout.additionalUvs * 4);
        if (layout.additionalUvs == 4) {
            // The first number is the vertex and the second the UV set. The stored values repeat
            // both, 5 and 3, so a mistake in the array's stride gives a different pair.
            EXPECT_EQ(pmx::AdditionalUv(m, 5, 3)[0], 5.0f);
            EXPECT_EQ(pmx::AdditionalUv(m, 5, 3)[1], 3.0f);
            EXPECT_EQ(pmx::AdditionalUv(m, 2, 1)[2], 0.25f);
        }
        EXPECT_EQ(m.indices, (std::vector<uint32_t>{0, 1, 2, 3, 4, 5}));
        EXPECT_EQ(m.textures, (std::vector<std::string>{"tex\\body.png", "env.sph"}));

        ASSERT_EQ(m.materials.size(), 2u);
        EXPECT_EQ(m.materials[0].name, "体");
        EXPECT_EQ(m.materials[0].nameEnglish, "body");
        EXPECT_EQ(m.materials[0].flags, 0x1F);
        // The upper three bits, 0xE0, are vertex colour, point drawing and line drawing. They
        // belong to 2.1, so the 2.0 model keeps only 0x01 here.
        EXPECT_EQ(m.materials[1].flags, v21 ? 0xE1 : 0x01);
        EXPECT_EQ(m.materials[0].specularPower, 5.0f);
        EXPECT_EQ(m.materials[0].texture, 0);
        EXPECT_EQ(m.materials[0].sphereTexture, 1);
        EXPECT_EQ(m.materials[0].sphereMode, 1);
        EXPECT_EQ(m.materials[0].toonKind, 1);
        // With kind 1 the value is the number of a shared toon held in one byte. With kind 0, as
        // in the next material, it is a texture index, where -1 means none.
        EXPECT_EQ(m.materials[0].toon, 3);
        EXPECT_EQ(m.materials[1].toonKind, 0);
        EXPECT_EQ(m.materials[1].toon, -1);
        EXPECT_EQ(m.materials[1].texture, -1);
        EXPECT_EQ(m.materials[0].memo, "メモ");
        EXPECT_EQ(m.materials[1].indexCount, 3);

        ASSERT_EQ(m.bones.size(), 4u);
        EXPECT_EQ(m.bones[0].parent, -1);
        EXPECT_EQ(m.bones[0].tailBone, 1);
        const pmx::Bone &arm = m.bones[1];
        EXPECT_EQ(arm.layer, 1);
        // A bone's tail is either a bone index or an offset, as its flags say. This bone has an
        // offset, so the index keeps -1; bone 0 shows the other form.
        EXPECT_EQ(arm.tailBone, -1);
        EXPECT_EQ(arm.tailOffset[1], -1.0f);
        EXPECT_EQ(arm.inheritParent, 0);
        EXPECT_EQ(arm.inheritRatio, 0.5f);
        EXPECT_EQ(arm.fixedAxis[2], 1.0f);
        EXPECT_EQ(arm.localX[0], 1.0f);
        EXPECT_EQ(arm.localZ[1], 1.0f);
        EXPECT_EQ(arm.externalKey, 7);
        EXPECT_TRUE(arm.ikLinks.empty());
        const pmx::Bone &ik = m.bones[2];
        EXPECT_EQ(ik.name, pmxtest::kBoneWithIk);
        EXPECT_EQ(ik.nameEnglish, "leg IK");
        EXPECT_EQ(ik.ikTarget, 3);
        EXPECT_EQ(ik.ikLoopCount, 40);
        EXPECT_EQ(ik.ikLimitAngle, 2.0f);
        ASSERT_EQ(ik.ikLinks.size(), 2u);
        EXPECT_EQ(ik.ikLinks[0].bone, 1);
        EXPECT_EQ(ik.ikLinks[0].hasLimits, 1);
        // Exact comparison is right here: a float is stored as its four bytes, so reading does no
        // arithmetic that could round it.
        EXPECT_EQ(ik.ikLinks[0].min[0], -3.14f);
        EXPECT_EQ(ik.ikLinks[0].max[0], -0.01f);
        EXPECT_EQ(ik.ikLinks[1].hasLimits, 0);
        EXPECT_EQ(m.bones[3].parent, 1);

        for (const pmx::Morph &morph : m.morphs) {
            // Each kind of morph keeps its offsets in a list of its own, so OffsetCount has to
            // look at the list the type uses. The full model gives every morph two offsets, and
            // one count fits all kinds.
            EXPECT_EQ(pmx::OffsetCount(morph), 2u) << int(morph.type);
        }
        EXPECT_EQ(m.morphs[0].groups[1].morph, 2);
        EXPECT_EQ(m.morphs[0].groups[1].ratio, 1.0f);
        EXPECT_EQ(m.morphs[1].vertices[1].vertex, 1u);
        EXPECT_EQ(m.morphs[1].vertices[1].offset[2], 0.3f);
        EXPECT_EQ(m.morphs[2].bones[1].bone, 1);
        EXPECT_EQ(m.morphs[2].bones[1].rotation[3], 1.0f);
        EXPECT_EQ(m.morphs[7].uvs[0].vertex, 5u);
        EXPECT_EQ(m.morphs[7].uvs[0].offset[1], -0.01f);
        // Index -1 in a material morph means all materials in the format, so it must come through
        // as a negative number.
        EXPECT_EQ(m.morphs[8].materials[0].material, -1);
        EXPECT_EQ(m.morphs[8].materials[1].operation, 1);
        // The floats of this offset are numbered from 0 and each holds its number times 0.125.
        // Toon tint is the last, number 27, so 3.375; edge size is number 15. One float skipped or
        // read twice would move every later value.
        EXPECT_EQ(m.morphs[8].materials[1].toonTint[3], 27 * 0.125f);
        EXPECT_EQ(m.morphs[8].materials[1].edgeSize, 15 * 0.125f);
        EXPECT_EQ(m.morphs[4].panel, 4);
        EXPECT_EQ(m.morphs[3].name, "モーフ3");
        if (v21) {
            EXPECT_EQ(m.morphs[9].type, pmx::kFlipMorph);
            // A flip morph has the same record as a group morph, a morph index and a ratio, and
            // shares the groups list.
            EXPECT_EQ(m.morphs[9].groups[0].morph, 1);
            EXPECT_EQ(m.morphs[10].impulses[1].rigidBody, 1);
            EXPECT_EQ(m.morphs[10].impulses[1].torque[2], 2.0f);
        }

        ASSERT_EQ(m.frames.size(), 2u);
        EXPECT_EQ(m.frames[1].name, "表情");
        ASSERT_EQ(m.frames[1].elements.size(), 3u);
        EXPECT_EQ(m.frames[1].elements[0].target, 1);
        EXPECT_EQ(m.frames[1].elements[2].index, 2);
        ASSERT_EQ(m.rigidBodies.size(), 2u);
        EXPECT_EQ(m.rigidBodies[1].bone, -1);
        // The mask is an unsigned 16-bit value; read as signed it would be -2.
        EXPECT_EQ(m.rigidBodies[1].mask, 0xFFFE);
        EXPECT_EQ(m.rigidBodies[1].shape, 2);
        EXPECT_EQ(m.rigidBodies[1].mode, 2);
        EXPECT_EQ(m.rigidBodies[0].friction, 0.5f);
        EXPECT_EQ(m.rigidBodies[0].position[1], 9.5f);
        // The 2.1 model has one joint of each type from 0 to 5, the 2.0 model just type 0.
        ASSERT_EQ(m.joints.size(), v21 ? 6u : 1u);
        EXPECT_EQ(m.joints.back().type, v21 ? 5 : 0);
        EXPECT_EQ(m.joints[0].bodyB, 1);
        // The joint's floats follow the same idea: number n holds n * 0.5 - 3. The last of the 24
        // is number 23, so 8.5, which is right only if all before it were read in order.
        EXPECT_EQ(m.joints[0].springAngular[2], 23 * 0.5f - 3.0f);
        if (v21) {
            ASSERT_EQ(m.softBodies.size(), 1u);
            const pmx::SoftBody &s = m.softBodies[0];
            EXPECT_EQ(s.name, "スカート");
            EXPECT_EQ(s.material, 1);
            EXPECT_EQ(s.mask, 0xFFF0);
            EXPECT_EQ(s.flags, 0x05);
            EXPECT_EQ(s.clusterCount, 4);
            EXPECT_EQ(s.aeroModel, 1);
            EXPECT_EQ(s.config[11], 11 * 0.1f);
            EXPECT_EQ(s.iterations[3], 4);
            // These coefficients are held as raw 32-bit values. 0x3F800000 is the bit pattern of
            // 1.0f, while 0xFFFFFFFF would be a NaN as a float, which never compares equal, so raw
            // bits are the form that can be kept and checked.
            EXPECT_EQ(s.materialCoefficients[0], 0x3F800000u);
            EXPECT_EQ(s.materialCoefficients[2], 0xFFFFFFFFu);
            ASSERT_EQ(s.anchors.size(), 1u);
            EXPECT_EQ(s.anchors[0].rigidBody, 1);
            EXPECT_EQ(s.anchors[0].vertex, 4u);
            EXPECT_EQ(s.pins, (std::vector<uint32_t>{2, 3}));
        } else {
            EXPECT_TRUE(m.softBodies.empty());
        }
    }
}

// Non-vertex indices are signed in every size; vertex indices are not.
TEST(PmxRead, IndexSignedness) {
    struct Case {
        uint8_t size;
        std::vector<uint8_t> bone;    // the first vertex's bone field
        std::vector<uint8_t> vertex;  // the first face index
        int32_t boneValue;
        uint32_t vertexValue;
    };
    // The same width is read in two ways. Byte 0xC8 is 200 unsigned but 200 - 256 = -56 as a bone;
    // 0xFF is bone -1 but vertex 255. The longer rows are little-endian: 38 FF FF FF is
    // 0xFFFFFF38, so -200. Each row has its own bytes for bone and vertex, so both sides meet
    // values with the top bit set.
    const Case cases[] = {
        {1, {0xC8}, {0xFF}, -56, 255},
        {1, {0xFF}, {0x80}, -1, 128},
        {1, {0x7F}, {0x7F}, 127, 127},
        {2, {0x00, 0x80}, {0xFF, 0xFF}, -32768, 65535},
        {2, {0xFF, 0xFF}, {0x00, 0x80}, -1, 32768},
        {4, {0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0x7F}, -1, 0x7FFFFFFF},
        {4, {0x38, 0xFF, 0xFF, 0xFF}, {0x00, 0x00, 0x00, 0x80}, -200, 0x80000000u},
    };
    for (const Case &c : cases) {
        // The size is a uint8_t and would be printed as a character without the conversion.
        SCOPED_TRACE(int(c.size));
        Layout layout;
        layout.bone = layout.vertex = c.size;
        PmxBytes f = FullModel(layout);
        std::vector<uint8_t> bytes = f.bytes;
        // The point is at the weight type byte, and the vertex's first bone index follows it,
        // hence the 1. The face index point below is at the index itself.
        std::copy(c.bone.begin(), c.bone.end(), bytes.begin() + f.points["weight type"] + 1);
        std::copy(c.vertex.begin(), c.vertex.end(), bytes.begin() + f.points["face index"]);
        // The model has four bones and six vertices, so most of these indices point at nothing.
        // Reading accepts them as they are; whether an index has a target is left to the code that
        // uses the model.
        const pmx::Model m = Read(bytes);
        EXPECT_EQ(m.vertices[0].bones[0], c.boneValue);
        EXPECT_EQ(m.indices[0], c.vertexValue);
        EXPECT_TRUE(Write(m) == bytes);
    }
}

// Overwrites bytes in place and never changes the length, so later offsets stay valid. The vector
// is taken by value, which leaves the caller's file intact for the next case. The patch must end
// within the file, as std::copy does not grow it.
std::vector<uint8_t> Patched(std::vector<uint8_t> bytes, std::size_t at, std::vector<uint8_t> with) {
    std::copy(with.begin(), with.end(), bytes.begin() + at);
    return bytes;
}

// Goes through PmxBytes so that a patched number has the same byte order as the rest of the built
// file.
std::vector<uint8_t> I32Bytes(int32_t v) {
    PmxBytes b{Layout{}};
    b.I32(v);
    return b.bytes;
}

TEST(PmxRead, MalformedFilesAreRefusedWithTheSection) {
    Layout utf16;
    Layout utf8;
    utf8.encoding = 1;
    Layout v21;
    v21.version = 2.1f;
    PmxBytes a = FullModel(utf16);
    PmxBytes u = FullModel(utf8);
    PmxBytes s = FullModel(v21);
    // Finds a section's first byte. A name that was not marked is recorded as a failure and gives
    // offset 0. That return needs its cast, since both returns of the lambda must have the same
    // type.
    auto mark = [](PmxBytes &f, const std::string &section) {
        for (const auto &m : f.marks) {
            if (m.section == section) return m.offset;
        }
        ADD_FAILURE() << "no mark " << section;
        return std::size_t(0);
    };
    // The model info starts with the length of the model's name, so a patch here replaces a text
    // length, and its first character comes four bytes later.
    const std::size_t info = mark(a, "the model info");
    struct Case {
        const char *what;
        std::vector<uint8_t> bytes;
        pmx::ReadStatus status;
        std::string reason;
    };
    // Header patches use fixed offsets: magic at 0, version at 4, globals count at 8, encoding at
    // 9, additional UV count at 10, index sizes from 11. The version must match exactly:
    // 0x40066667 is the float just above 2.1f and is refused. Every reason ends with the section's
    // name, and the numbers in it are the ones patched in. Huge lengths and counts are reported as
    // a short file, the negative ones as such.
    std::vector<Case> cases = {
        {"PMD magic", Patched(a.bytes, 0, {'P', 'm', 'd'}), pmx::ReadStatus::kNotPmx, "not a PMX file"},
        {"empty", {}, pmx::ReadStatus::kNotPmx, "not a PMX file"},
        {"magic only", {'P', 'M', 'X'}, pmx::ReadStatus::kMalformed, "cut short in the header"},
        {"version 2.2", Patched(a.bytes, 4, {0xCD, 0xCC, 0x0C, 0x40}), pmx::ReadStatus::kMalformed,
         "version 2.2 is neither 2.0 nor 2.1 in the header"},
        {"version 2.1 as a double's rounding", Patched(a.bytes, 4, {0x67, 0x66, 0x06, 0x40}),
         pmx::ReadStatus::kMalformed, "version 2.10000014 is neither 2.0 nor 2.1 in the header"},
        {"version 1.0", Patched(a.bytes, 4, {0x00, 0x00, 0x80, 0x3F}), pmx::ReadStatus::kMalformed,
         "version 1 is neither 2.0 nor 2.1 in the header"},
        {"7 globals", Patched(a.bytes, 8, {7}), pmx::ReadStatus::kMalformed,
         "globals count 7 is below 8 in the header"},
        {"encoding 2", Patched(a.bytes, 9, {2}), pmx::ReadStatus::kMalformed,
         "unknown text encoding 2 in the header"},
        {"5 additional UVs", Patched(a.bytes, 10, {5}), pmx::ReadStatus::kMalformed,
         "additional UV count 5 is above 4 in the header"},
        {"odd UTF-16 length", Patched(a.bytes, info, I32Bytes(9)), pmx::ReadStatus::kMalformed,
         "UTF-16 text of odd length 9 in the model info"},
        {"negative text length", Patched(a.bytes, info, I32Bytes(-1)), pmx::ReadStatus::kMalformed,
         "negative text length -1 in the model info"},
        {"text longer than the file", Patched(a.bytes, info, I32Bytes(0x7FFFFFFE)),
         pmx::ReadStatus::kMalformed, "cut short in the model info"},
        {"invalid UTF-8", Patched(u.bytes, mark(u, "the model info") + 4, {0xFF}),
         pmx::ReadStatus::kMalformed, "invalid UTF-8 text in the model info"},
        {"UTF-8 surrogate", Patched(u.bytes, mark(u, "the model info") + 4, {0xED, 0xA0, 0x80}),
         pmx::ReadStatus::kMalformed, "invalid UTF-8 text in the model info"},
        {"negative vertex count", Patched(a.bytes, mark(a, "the vertex section"), I32Bytes(-1)),
         pmx::ReadStatus::kMalformed, "negative count -1 in the vertex section"},
        {"weight type 5", Patched(a.bytes, a.points["weight type"], {5}), pmx::ReadStatus::kMalformed,
         "unknown weight type 5 in the vertex section"},
        {"morph type 11", Patched(a.bytes, a.points["morph type"], {11}), pmx::ReadStatus::kMalformed,
         "unknown morph type 11 in the morph section"},
        {"negative offset count", Patched(a.bytes, a.points["offset count"], I32Bytes(-2)),
         pmx::ReadStatus::kMalformed, "negative offset count -2 in the morph section"},
        {"huge offset count", Patched(a.bytes, a.points["offset count"], I32Bytes(0x7FFFFFFF)),
         pmx::ReadStatus::kMalformed, "cut short in the morph section"},
        {"huge IK link count", Patched(a.bytes, a.points["IK link count"], I32Bytes(0x10000000)),
         pmx::ReadStatus::kMalformed, "cut short in the bone section"},
        {"negative IK link count", Patched(a.bytes, a.points["IK link count"], I32Bytes(-7)),
         pmx::ReadStatus::kMalformed, "negative IK link count -7 in the bone section"},
    };
    // In the order of the size bytes in the header, so kind k is at offset 11 + k. The words are
    // also the ones the reader uses in its reason.
    const char *kinds[] = {"vertex", "texture", "material", "bone", "morph", "rigid body"};
    for (int k = 0; k < 6; ++k) {
        // Zero, a size between the allowed ones and one above them.
        for (uint8_t size : {0, 3, 8}) {
            cases.push_back({kinds[k], Patched(a.bytes, 11 + k, {size}), pmx::ReadStatus::kMalformed,
                             std::string(kinds[k]) + " index size " + std::to_string(size) +
                                 " is not 1, 2 or 4 in the header"});
        }
    }
    // Every count at its limit: nothing is allocated for it, the file is short.
    for (PmxBytes *f : {&a, &s}) {
        for (const auto &m : f->marks) {
            // The other marks stand at a section's count, which is what the patch replaces. These
            // three do not start with a count.
            if (m.section == "the header" || m.section == "the model info" || m.section == "the end") continue;
            // The case keeps only a pointer to the section's name. It stays valid because a and s
            // live until the end of the test and their marks are not changed after this.
            cases.push_back({m.section.c_str(), Patched(f->bytes, m.offset, I32Bytes(0x7FFFFFFF)),
                             pmx::ReadStatus::kMalformed, "cut short in " + m.section});
        }
    }
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pmx::Model model;
        model.bones.resize(3);  // whatever it held goes
        std::string reason;
        // For the empty case the length is 0 and the vector's data pointer may be null, so the
        // reader must look at the length before the bytes.
        EXPECT_EQ(pmx::ReadPmx(c.bytes.data(), c.bytes.size(), &model, &reason), c.status);
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(model.bones.empty());
    }
}

// The section that holds byte `at`, as the reader names it.
std::string SectionAt(const PmxBytes &f, std::size_t at) {
    std::string section;
    // The last mark at or before the byte wins, which relies on marks being in file order. A cut
    // exactly at a section's start belongs to that section: with the usual 17-byte header, 16
    // gives the header and 17 the model info.
    for (const auto &m : f.marks) {
        if (m.offset <= at) section = m.section;
    }
    return section;
}

TEST(PmxRead, EveryCutIsRefusedNamingItsSection) {
    for (const Layout &layout : AllLayouts()) {
        // Keeps the 20 layouts with one additional UV and the four with extra globals. Every byte
        // position of each file is tried, so all 64 would take much longer.
        if (layout.additionalUvs != 1 && layout.extraGlobals.empty()) continue;
        SCOPED_TRACE(layout.Describe());
        const PmxBytes f = FullModel(layout);
        // Stays 0 when the file has no such section. That cannot be a real start, because the
        // header comes first.
        std::size_t softStart = 0;
        for (const auto &m : f.marks) {
            if (m.section == "the soft body section") softStart = m.offset;
        }
        // Stops before the full length, which would be the complete file and is accepted.
        for (std::size_t cut = 0; cut < f.bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            pmx::Model model;
            std::string reason;
            const pmx::ReadStatus status = pmx::ReadPmx(f.bytes.data(), cut, &model, &reason);
            // With fewer than three bytes the magic cannot be recognised, so it is no PMX file.
            // From three on it is one that was cut short in its header.
            if (cut < 3) {
                EXPECT_EQ(status, pmx::ReadStatus::kNotPmx);
                continue;
            }
            if (softStart != 0 && cut == softStart) {
                // A 2.1 file may end after its joints.
                ASSERT_EQ(status, pmx::ReadStatus::kOk) << reason;
                // The model remembers that the section was absent, which is not the same as a
                // section with a count of zero. Without this flag the writer would add a count and
                // the bytes would differ from the cut file.
                EXPECT_FALSE(model.softBodySection);
                const std::vector<uint8_t> out = Write(model);
                EXPECT_TRUE(std::vector<uint8_t>(f.bytes.begin(), f.bytes.begin() + cut) == out);
                continue;
            }
            EXPECT_EQ(status, pmx::ReadStatus::kMalformed);
            EXPECT_EQ(reason, "cut short in " + SectionAt(f, cut));
        }
    }
}

TEST(PmxRead, BytesAfterTheLastSectionAreKept) {
    // Both versions are needed because they end differently: in 2.0 the extra bytes follow the
    // joints, in 2.1 the soft bodies.
    for (float version : {2.0f, 2.1f}) {
        Layout layout;
        layout.version = version;
        std::vector<uint8_t> bytes = FullModel(layout).bytes;
        bytes.insert(bytes.end(), {1, 2, 3});
        const pmx::Model m = Read(bytes);
        EXPECT_EQ(m.trailing, (std::vector<uint8_t>{1, 2, 3}));
        EXPECT_TRUE(Write(m) == bytes);
    }
}

// Values the readers disagree on are kept as read, and the fields that
// follow them are read as most readers do.
TEST(PmxRead, OddFlagValuesKeepTheirBytes) {
    Layout layout;
    PmxBytes f = FullModel(layout);
    // Toon kind 2 is read as an own texture: its value is a texture index.
    std::vector<uint8_t> toon = Patched(f.bytes, f.points["toon kind"], {2});
    const pmx::Model t = Read(toon);
    EXPECT_EQ(t.materials[0].toonKind, 2);
    // The file has two textures, so 3 names none of them, yet it is kept. The layout's one-byte
    // texture index is as long as a shared toon number, so changing the kind alone does not shift
    // the fields after it.
    EXPECT_EQ(t.materials[0].toon, 3);
    EXPECT_TRUE(Write(t) == toon);
    // A display element aimed at neither bones nor morphs reads a morph index.
    std::vector<uint8_t> frame = Patched(f.bytes, f.points["frame target"], {7});
    const pmx::Model fr = Read(frame);
    EXPECT_EQ(fr.frames[0].elements[0].target, 7);
    EXPECT_TRUE(Write(fr) == frame);
    // Only 1 announces IK limits.
    std::vector<uint8_t> limits = Patched(f.bytes, f.points["IK limits flag"], {2});
    const pmx::Model l = Read(limits);
    EXPECT_EQ(l.bones[2].ikLinks[1].hasLimits, 2);
    // The name of the next bone shows that nothing was read as limits. Had 2 counted as limits,
    // the reader would have taken six floats, 24 bytes, out of the data that follows.
    EXPECT_EQ(l.bones[3].name, "足首");
    EXPECT_TRUE(Write(l) == limits);
}

// In memory a lone surrogate is held as a three-byte sequence that strict UTF-8 forbids. That lets
// any sequence of whole UTF-16 units return unchanged.
TEST(PmxText, Utf16RoundTripsEveryUnit) {
    struct Case {
        std::vector<uint8_t> utf16;
        std::string utf8;
    };
    // The pair D842 DFB7 is 0x10000 + 0x42 * 0x400 + 0x3B7 = U+20BB7, four bytes in UTF-8. D842
    // alone becomes ED A1 82. The NUL case gives its length because a plain literal would end at
    // the NUL, and some literals are split before an A because a hex escape would take the A as
    // another digit.
    const Case cases[] = {
        {{0x41, 0x00}, "A"},
        {{0x00, 0x00, 0x42, 0x00}, std::string("\0B", 2)},
        {{0xB3, 0x30, 0xFC, 0x30}, "コー"},
        {{0x42, 0xD8, 0xB7, 0xDF}, "\xF0\xA0\xAE\xB7"},
        {{0x42, 0xD8}, "\xED\xA1\x82"},               // lone high surrogate at the end
        {{0xB7, 0xDF, 0x41, 0x00}, "\xED\xBE\xB7" "A"},  // lone low surrogate
        {{0x42, 0xD8, 0x41, 0x00}, "\xED\xA1\x82" "A"},  // high not followed by low
        {{0xFF, 0xFE}, "\xEF\xBB\xBF"},
        // Each length's first and last code point.
        {{0x7F, 0x00, 0x80, 0x00}, "\x7F\xC2\x80"},
        {{0xE9, 0x00, 0xFF, 0x07}, "\xC3\xA9\xDF\xBF"},
        {{0x00, 0x08, 0xFF, 0xFF}, "\xE0\xA0\x80\xEF\xBF\xBF"},
        {{0x00, 0xD8, 0x00, 0xDC, 0xFF, 0xDB, 0xFF, 0xDF}, "\xF0\x90\x80\x80\xF4\x8F\xBF\xBF"},
    };
    for (const Case &c : cases) {
        std::string utf8;
        ASSERT_TRUE(pmx::Utf16ToUtf8(c.utf16.data(), c.utf16.size(), &utf8));
        EXPECT_EQ(utf8, c.utf8);
        // The converter appends to its output and does not clear it, so a caller who reuses a
        // string must empty it first.
        std::string after = "x";
        ASSERT_TRUE(pmx::Utf16ToUtf8(c.utf16.data(), c.utf16.size(), &after));
        EXPECT_EQ(after, "x" + c.utf8);
        std::string back;
        // The result is a std::string of raw bytes, two per unit with the low byte first, not a
        // string of characters.
        pmx::Utf8ToUtf16(utf8.data(), utf8.size(), &back);
        EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.end()), c.utf16);
    }
    std::string out;
    // Three bytes are one unit and a half, which is refused.
    const uint8_t odd[] = {0x41, 0x00, 0x42};
    EXPECT_FALSE(pmx::Utf16ToUtf8(odd, 3, &out));
}

// The strict check for texts in UTF-8 files. It refuses the surrogate sequences that Utf16ToUtf8
// itself produces, so it must not be used on texts already converted from UTF-16.
TEST(PmxText, StrictUtf8) {
    struct Case {
        std::string text;
        bool valid;
    };
    const Case cases[] = {
        {"", true},
        {"abc", true},
        {"テスト", true},
        {"\xF0\xA0\xAE\xB7", true},
        {"\xF4\x8F\xBF\xBF", true},
        {"\xC0\x80", false},          // overlong NUL
        {"\xE0\x80\xAF", false},      // overlong
        {"\xED\xA0\x80", false},      // surrogate
        {"\xF4\x90\x80\x80", false},  // above U+10FFFF
        {"\xE3\x81", false},          // cut short
        {"\x80", false},              // lone continuation
        {"a\xFF", false},
    };
    for (const Case &c : cases) {
        EXPECT_EQ(pmx::IsValidUtf8(c.text.data(), c.text.size()), c.valid) << c.text;
    }
    // Counts UTF-16 units, not characters or bytes: 1 for a, 2 for the surrogate pair, 1 for b.
    EXPECT_EQ(pmx::Utf16Length("a\xF0\xA0\xAE\xB7" "b", 6), 4u);
}

// A model made from scratch is written as readers take best.
TEST(PmxWrite, StandardLayoutPicksTheSmallestSizes) {
    struct Case {
        std::size_t vertices, bones, morphs;
        uint8_t vertexSize, boneSize, morphSize;
    };
    // The counts sit on both sides of each limit. Vertex indices are unsigned and change size at
    // 256 and 65536, the others are signed and change at 128 and 32768. The count decides, not the
    // highest index: 256 vertices get two bytes although index 255 would fit in one.
    const Case cases[] = {
        {0, 0, 0, 1, 1, 1},         {255, 127, 127, 1, 1, 1},     {256, 128, 128, 2, 2, 2},
        {65535, 32767, 32767, 2, 2, 2}, {65536, 32768, 32768, 4, 4, 4},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.vertices);
        pmx::Model m;
        // The encoding and the extra global are set to something else first, so the checks below
        // show that StandardLayout replaces them.
        m.header.encoding = pmx::kUtf8;
        m.header.extraGlobals = {1};
        m.vertices.resize(c.vertices);
        m.bones.resize(c.bones);
        m.morphs.resize(c.morphs);
        // Textures take the morph count, so the morph size is also the size expected for textures.
        m.textures.resize(c.morphs);
        pmx::StandardLayout(&m);
        EXPECT_EQ(m.header.encoding, pmx::kUtf16);
        EXPECT_TRUE(m.header.extraGlobals.empty());
        EXPECT_EQ(m.header.version, pmx::kVersion20);
        const std::vector<uint8_t> out = Write(m);
        // An ASSERT, because the lines below index into the header and would read past the end of
        // a shorter file.
        ASSERT_GT(out.size(), 17u);
        EXPECT_EQ(out[8], 8);
        EXPECT_EQ(out[9], 0);
        EXPECT_EQ(out[11], c.vertexSize);
        EXPECT_EQ(out[12], c.morphSize);  // textures
        EXPECT_EQ(out[14], c.boneSize);
        EXPECT_EQ(out[15], c.morphSize);
        EXPECT_EQ(out[16], 1);  // no materials, no rigid bodies
        const pmx::Model back = Read(out);
        EXPECT_EQ(back.vertices.size(), c.vertices);
        EXPECT_EQ(back.bones.size(), c.bones);
    }
}

TEST(PmxWrite, Version21OnlyForItsContent) {
    using Edit = void (*)(pmx::Model &);
    // Each edit adds a single feature that 2.0 lacks, so a feature that StandardLayout overlooks
    // is named by its trace.
    const std::pair<const char *, Edit> cases[] = {
        {"QDEF", [](pmx::Model &m) { m.vertices[0].deform = pmx::kQdef; }},
        {"vertex colour", [](pmx::Model &m) { m.materials[0].flags |= pmx::kVertexColour; }},
        {"point drawing", [](pmx::Model &m) { m.materials[0].flags |= pmx::kPointDraw; }},
        {"line drawing", [](pmx::Model &m) { m.materials[0].flags |= pmx::kLineDraw; }},
        {"flip morph", [](pmx::Model &m) { m.morphs[0].type = pmx::kFlipMorph; }},
        {"impulse morph", [](pmx::Model &m) { m.morphs[0].type = pmx::kImpulseMorph; }},
        {"joint type 3", [](pmx::Model &m) { m.joints[0].type = 3; }},
        {"soft body", [](pmx::Model &m) { m.softBodies.resize(1); }},
    };
    // Has one of each thing the edits touch, since they index element 0. The flags 0x1F are all
    // the material flags that 2.0 knows.
    auto base = [] {
        pmx::Model m;
        m.vertices.resize(1);
        m.vertices[0].bones[0] = 0;
        m.bones.resize(1);
        m.materials.resize(1);
        m.materials[0].flags = 0x1F;
        m.morphs.resize(1);
        m.joints.resize(1);
        return m;
    };
    pmx::Model plain = base();
    pmx::StandardLayout(&plain);
    // The control case: without it, a StandardLayout that always chose 2.1 would pass.
    EXPECT_EQ(plain.header.version, pmx::kVersion20);
    const std::size_t plainSize = Write(plain).size();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.first);
        pmx::Model m = base();
        c.second(m);
        // Has to follow the edit, as the version is picked from the content the model has at that
        // moment.
        pmx::StandardLayout(&m);
        EXPECT_EQ(m.header.version, pmx::kVersion21);
        const std::vector<uint8_t> out = Write(m);
        // A 2.1 file always carries the soft body count.
        const pmx::Model back = Read(out);
        EXPECT_TRUE(back.softBodySection);
        // The extra four bytes are the soft body count. It is a lower bound because some edits,
        // such as the soft body itself, also make the file longer.
        EXPECT_GE(out.size(), plainSize + 4);
        EXPECT_TRUE(Write(back) == out);
    }
}

TEST(PmxWrite, RefusesWhatItsHeaderCannotHold) {
    using Edit = void (*)(pmx::Model &);
    struct Case {
        const char *what;
        Edit edit;
        std::string reason;
    };
    // One-byte signed indices hold -128 to 127 and vertex indices 0 to 255, so most values are the
    // first outside their range. The reason names the value, the size and the section being
    // written. The edits work on the small model built in the loop, whose header has one-byte
    // sizes unless the edit changes them.
    const Case cases[] = {
        {"bone index 128 in one byte", [](pmx::Model &m) { m.vertices[0].bones[0] = 128; },
         "bone index 128 does not fit its 1-byte size in the vertex section"},
        {"vertex index 256 in one byte", [](pmx::Model &m) { m.indices.push_back(256); },
         "vertex index 256 does not fit its 1-byte size in the face section"},
        {"vertex index 65536 in two bytes, in a run of faces", [](pmx::Model &m) {
             m.header.vertexIndexSize = 2;
             // 65535 still fits, and 65536 is at position 5 in a run of nine, so it is not caught
             // by checking only the first or the last index of the run.
             m.indices = {0, 65535, 2, 3, 4, 65536, 6, 7, 8};
         }, "vertex index 65536 does not fit its 2-byte size in the face section"},
        {"bone index 32768 in two bytes, last of four", [](pmx::Model &m) {
             m.header.boneIndexSize = 2;
             m.vertices.resize(3);
             m.vertices[2].deform = pmx::kBdef4;
             // The fourth bone of the last vertex: BDEF4 is set because only kinds with four bones
             // write that field.
             m.vertices[2].bones[3] = 32768;
         }, "bone index 32768 does not fit its 2-byte size in the vertex section"},
        {"bone index -129 in one byte, second of two", [](pmx::Model &m) {
             // The second bone is written only for kinds that have one, so the kind has to change
             // with the index.
             m.vertices[0].deform = pmx::kBdef2;
             m.vertices[0].bones[1] = -129;
         }, "bone index -129 does not fit its 1-byte size in the vertex section"},
        {"vertex morph offset of vertex 256 in one byte", [](pmx::Model &m) {
             m.morphs[0].vertices.resize(5);
             // This works without setting a type because a new morph is a vertex morph.
             m.morphs[0].vertices[3].vertex = 256;
         }, "vertex index 256 does not fit its 1-byte size in the morph section"},
        {"UV morph offset of vertex 70000 in two bytes", [](pmx::Model &m) {
             m.header.vertexIndexSize = 2;
             m.morphs[0].type = pmx::kUvMorph;
             m.morphs[0].uvs.resize(2);
             m.morphs[0].uvs[1].vertex = 70000;
         }, "vertex index 70000 does not fit its 2-byte size in the morph section"},
        {"morph index -129", [](pmx::Model &m) {
             m.morphs[0].type = pmx::kGroupMorph;
             m.morphs[0].groups.push_back({-129, 1.0f});
         }, "morph index -129 does not fit its 1-byte size in the morph section"},
        {"texture index in two bytes", [](pmx::Model &m) {
             m.header.textureIndexSize = 2;
             // The toon kind is left at 0, so the toon is a texture index here; two signed bytes
             // end at 32767.
             m.materials[0].toon = 40000;
         }, "texture index 40000 does not fit its 2-byte size in the material section"},
        {"shared toon 256", [](pmx::Model &m) {
             m.materials[0].toonKind = 1;
             m.materials[0].toon = 256;
         }, "shared toon number 256 is not a byte in the material section"},
        {"weight type 9", [](pmx::Model &m) { m.vertices[0].deform = 9; },
         "unknown weight type 9 in the vertex section"},
        {"SDEF without its points", [](pmx::Model &m) { m.vertices[0].deform = pmx::kSdef; },
         "SDEF vertex 0 has no SDEF parameters in the vertex section"},
        {"additional UVs missing", [](pmx::Model &m) { m.header.additionalUvCount = 1; },
         "additional UVs do not match the vertices in the vertex section"},
        {"morph type 12", [](pmx::Model &m) { m.morphs[0].type = 12; },
         "unknown morph type 12 in the morph section"},
        {"index size 3", [](pmx::Model &m) { m.header.boneIndexSize = 3; },
         "bone index size 3 is not 1, 2 or 4 in the header"},
        {"encoding 2", [](pmx::Model &m) { m.header.encoding = 2; },
         "unknown text encoding 2 in the header"},
        {"version 3", [](pmx::Model &m) { m.header.version = 3.0f; },
         "version 3 is neither 2.0 nor 2.1 in the header"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        pmx::Model m;
        m.vertices.resize(1);
        m.vertices[0].bones[0] = 0;
        m.bones.resize(1);
        m.materials.resize(1);
        m.morphs.resize(1);
        c.edit(m);
        // Filled beforehand to show that a refusal empties the output, so no old or partial bytes
        // can be taken for a file.
        std::vector<uint8_t> out{1, 2};
        std::string reason;
        EXPECT_EQ(pmx::WritePmx(m, &out, &reason), pmx::WriteStatus::kInvalid);
        EXPECT_EQ(reason, c.reason);
        EXPECT_TRUE(out.empty());
    }
}

// Faces are written several indices at a time: every count around a group
// of four, each size, values at the size's limits, come back as they were.
TEST(PmxWrite, FaceIndicesOfEveryCountAndSize) {
    for (uint8_t size : {1, 2, 4}) {
        // Goes from no index through two full groups of four with three left over. Counts that are
        // not a multiple of three are written and read like the others.
        for (std::size_t count = 0; count <= 11; ++count) {
            SCOPED_TRACE("size " + std::to_string(size) + ", " + std::to_string(count) + " indices");
            pmx::Model m;
            // The model has no vertices at all: the writer checks that an index fits its size, not
            // that the vertex exists.
            m.header.vertexIndexSize = size;
            // The index pattern repeats top, its own position, top - 0x7F. With one byte, five
            // indices are 255, 1, 128, 255, 4. Both 255 and 128 have the high bit set and would be
            // wrong if treated as signed.
            const uint32_t top = size == 1 ? 0xFF : size == 2 ? 0xFFFF : 0x7FFFFFFF;
            for (std::size_t k = 0; k < count; ++k)
                m.indices.push_back(k % 3 == 0 ? top : k % 3 == 1 ? static_cast<uint32_t>(k) : top - 0x7F);
            const std::vector<uint8_t> bytes = Write(m);
            EXPECT_EQ(Read(bytes).indices, m.indices);
        }
    }
}

// A file larger than the writer's buffer: records, runs of offsets and a
// text cross its chunks, and the file holds what memory does.
TEST(PmxWrite, FileOfManyChunksMatchesMemory) {
    testsupport::TempDir dir;
    pmx::Model big;
    big.header.comment.assign(1500000, 'c');
    big.header.comment += "終";
    big.bones.resize(300);
    for (uint32_t i = 0; i < 60000; ++i) {
        pmx::Vertex v;
        v.position[1] = static_cast<float>(i);
        // Goes up to 4, so QDEF is included and StandardLayout picks version 2.1, unlike in the
        // smaller file test.
        v.deform = static_cast<uint8_t>(i % 5);
        // Four different bones below 300, so every index names one of the model's bones, and 300
        // bones need two-byte indices.
        for (int k = 0; k < 4; ++k) v.bones[k] = static_cast<int32_t>((i + k) % 300);
        v.weights[0] = 0.25f;
        big.vertices.push_back(v);
    }
    // Four-byte face indices: a block larger than the buffer.
    for (uint32_t i = 0; i < 300000; ++i) big.indices.push_back(i % 60000);
    big.sdef.resize(big.vertices.size());
    // Vertex 3 has deform kind 3, SDEF, so its entry is really written to the file; entries of
    // other kinds are not.
    big.sdef[3].r1[2] = 3.0f;
    big.morphs.resize(1);
    for (uint32_t i = 0; i < 100000; ++i) big.morphs[0].vertices.push_back({i % 60000, {1.0f, 0, static_cast<float>(i)}});
    pmx::StandardLayout(&big);
    // After StandardLayout, which would set the size itself and picks two bytes for 60000
    // vertices. With four bytes the faces take 1,200,000 bytes.
    big.header.vertexIndexSize = 4;
    const std::vector<uint8_t> bytes = Write(big);
    // Guards the purpose of the test: if the model were made smaller, it might no longer cross the
    // writer's chunks.
    ASSERT_GT(bytes.size(), std::size_t(6) << 20);
    const std::string path = dir.File("big.pmx");
    std::string reason;
    ASSERT_EQ(pmx::WritePmxFile(path.c_str(), big, &reason), pmx::WriteStatus::kOk) << reason;
    ASSERT_TRUE(testsupport::ReadFileBytes(path) == std::vector<unsigned char>(bytes.begin(), bytes.end()));
    pmx::Model back;
    ASSERT_EQ(pmx::ReadPmxFile(path.c_str(), &back, &reason), pmx::ReadStatus::kOk) << reason;
    EXPECT_EQ(back.header.comment, big.header.comment);
    // 60002 % 300 is 2. Vertex 59999 has kind 4, which stores four bones, so its last bone is in
    // the file.
    EXPECT_EQ(back.vertices[59999].bones[3], (59999 + 3) % 300);
    EXPECT_EQ(back.sdef[3].r1[2], 3.0f);
    EXPECT_EQ(back.morphs[0].vertices[99999].offset[2], 99999.0f);
    EXPECT_EQ(back.indices, big.indices);
}

TEST(PmxWrite, ChangingTheEncodingKeepsTheTexts) {
    Layout layout;
    const pmx::Model utf16 = Read(FullModel(layout).bytes);
    pmx::Model utf8 = utf16;
    // Only the header changes. Texts are held as UTF-8 in memory whatever the file's encoding, and
    // the writer converts them as the header says.
    utf8.header.encoding = pmx::kUtf8;
    const pmx::Model back = Read(Write(utf8));
    EXPECT_EQ(back.header.encoding, pmx::kUtf8);
    EXPECT_EQ(back.header.name, pmxtest::kModelName);
    EXPECT_EQ(back.bones[2].name, pmxtest::kBoneWithIk);
    layout.encoding = 1;
    // Equal to the same model built directly in UTF-8, so the change of encoding touched nothing
    // but the texts and the encoding byte.
    EXPECT_TRUE(Write(back) == FullModel(layout).bytes);

    // A lone surrogate has no UTF-8 form: it becomes U+FFFD there.
    pmx::Model lone;
    lone.header.name = "\xED\xA1\x82" "x";
    lone.header.encoding = pmx::kUtf8;
    EXPECT_EQ(Read(Write(lone)).header.name, "\xEF\xBF\xBD" "x");
    lone.header.encoding = pmx::kUtf16;
    // Writing to UTF-8 replaced the surrogate only in the output. The model itself was not
    // changed, so it can still be written to UTF-16 as it was.
    EXPECT_EQ(Read(Write(lone)).header.name, "\xED\xA1\x82" "x");
}

TEST(PmxFile, MissingAndForeignFiles) {
    testsupport::TempDir dir;
    pmx::Model m;
    std::string reason;
    EXPECT_EQ(pmx::ReadPmxFile(dir.File("absent.pmx").c_str(), &m, &reason), pmx::ReadStatus::kCannotOpen);
    // A folder: it does not open on Windows, it is no regular file elsewhere.
    EXPECT_EQ(pmx::ReadPmxFile(dir.path().c_str(), &m, &reason), pmx::ReadStatus::kCannotOpen);
    const std::string pmd = dir.File("model.pmx");
    // The name ends in .pmx but the content starts with another magic: the content decides.
    ASSERT_TRUE(testsupport::WriteFileBytes(pmd, {'P', 'm', 'd', 0, 0, 0x80, 0x3F}));
    EXPECT_EQ(pmx::ReadPmxFile(pmd.c_str(), &m, &reason), pmx::ReadStatus::kNotPmx);
    EXPECT_EQ(reason, "not a PMX file");
    // The reads above failed and left a model that can be written, so the missing folder is what
    // makes this fail.
    EXPECT_EQ(pmx::WritePmxFile(dir.File("no/such/dir.pmx").c_str(), m, &reason),
              pmx::WriteStatus::kCannotCreate);
    // A refused model leaves the old file as it was.
    const std::string keep = dir.File("keep.pmx");
    ASSERT_TRUE(testsupport::WriteFileBytes(keep, {'o', 'l', 'd'}));
    m.header.boneIndexSize = 5;
    // The model is checked before the existing file is replaced, so an invalid one costs the user
    // nothing.
    EXPECT_EQ(pmx::WritePmxFile(keep.c_str(), m, &reason), pmx::WriteStatus::kInvalid);
    EXPECT_TRUE(testsupport::ReadFileBytes(keep) == (std::vector<unsigned char>{'o', 'l', 'd'}));
}

TEST(PmxFile, SharedModelComesBackByteForByte) {
    const std::string path = testsupport::SharedFixture("gene/Gene_light.pmx");
    // Without the fixture the test is skipped, not failed, so the suite also runs where the shared
    // files are absent.
    if (path.empty()) GTEST_SKIP() << "SKIP: the shared fixtures are not beside this clone";
    pmx::Model m;
    std::string reason;
    ASSERT_EQ(pmx::ReadPmxFile(path.c_str(), &m, &reason), pmx::ReadStatus::kOk) << reason;
    EXPECT_EQ(m.header.version, pmx::kVersion20);
    EXPECT_EQ(m.header.encoding, pmx::kUtf16);
    EXPECT_EQ(m.header.additionalUvCount, 0);
    EXPECT_EQ(m.vertices.size(), 28646u);
    // The index count is three per triangle, and the model has 47106 triangles.
    EXPECT_EQ(m.indices.size(), 47106u * 3);
    EXPECT_EQ(m.textures.size(), 10u);
    EXPECT_EQ(m.materials.size(), 13u);
    EXPECT_EQ(m.bones.size(), 224u);
    EXPECT_EQ(m.morphs.size(), 184u);
    EXPECT_EQ(m.frames.size(), 15u);
    EXPECT_EQ(m.rigidBodies.size(), 87u);
    EXPECT_EQ(m.joints.size(), 92u);
    std::size_t ik = 0, bdef4 = 0, kinds[11] = {};
    for (const pmx::Bone &b : m.bones) ik += (b.flags & pmx::kIk) != 0;
    for (const pmx::Vertex &v : m.vertices) bdef4 += v.deform == pmx::kBdef4;
    // The guard keeps an unexpected type inside the array by counting it as 0, the group morphs,
    // where it would upset the expected number.
    for (const pmx::Morph &mo : m.morphs) ++kinds[mo.type < 11 ? mo.type : 0];
    EXPECT_EQ(ik, 6u);
    EXPECT_EQ(bdef4, 4916u);
    EXPECT_EQ(kinds[pmx::kGroupMorph], 3u);
    EXPECT_EQ(kinds[pmx::kVertexMorph], 177u);
    EXPECT_EQ(kinds[pmx::kUvMorph], 1u);
    EXPECT_EQ(kinds[pmx::kMaterialMorph], 3u);
    std::size_t drawn = 0;
    for (const pmx::Material &mat : m.materials) drawn += static_cast<std::size_t>(mat.indexCount);
    // Each material draws the next stretch of the index list, so the counts of all materials must
    // add up to the whole list.
    EXPECT_EQ(drawn, m.indices.size());

    testsupport::TempDir dir;
    const std::string out = dir.File("gene.pmx");
    ASSERT_EQ(pmx::WritePmxFile(out.c_str(), m, &reason), pmx::WriteStatus::kOk) << reason;
    // StandardLayout is not called in between: it could choose other sizes, and the file is to
    // come back with the layout it had.
    EXPECT_TRUE(testsupport::ReadFileBytes(out) == testsupport::ReadFileBytes(path));
}

}  // namespace
