/*
 * Builds small PMD files byte by byte, loads them through pmd::PmdReadFile and gives tests the
 * means to judge the result. ByteBuilder lays down little-endian fields, which the byte functions
 * chain into whole files. ReadsOf goes the other way, from a loaded model back to the ordered
 * reads its file takes; FileSizeOf sums them and ReadCutAt finds the one a shortened file breaks.
 * Loaded owns one load and its marked failure buffer. The record sizes in ReadsOf and the field
 * runs in the builders describe one layout, so they have to change together.
 */
#include "tests/pmd/pmd_test_files.h"

#include <cstdio>
#include <cstring>

#include <gtest/gtest.h>

#include "pmd/pmd_file.h"

namespace pmdtest {

ByteBuilder &ByteBuilder::U8(unsigned value) {
    bytes_.push_back(static_cast<unsigned char>(value));
    return *this;
}

// Low byte first whatever the host's byte order, so 0xFFFE is stored as FE FF. U32 and F32 rest on
// this.
ByteBuilder &ByteBuilder::U16(unsigned value) { return U8(value & 0xFF).U8((value >> 8) & 0xFF); }

ByteBuilder &ByteBuilder::U32(uint32_t value) {
    return U16(value & 0xFFFF).U16((value >> 16) & 0xFFFF);
}

ByteBuilder &ByteBuilder::F32(float value) {
    uint32_t bits;
    // Copies the bit pattern without converting the value: 1.0f becomes 0x3F800000, stored as 00
    // 00 80 3F.
    std::memcpy(&bits, &value, sizeof bits);
    return U32(bits);
}

// Writes exactly width bytes, padding with zeros or cutting longer text. Text that fills the width
// gets no terminator, as with the three bytes of "Pmd".
ByteBuilder &ByteBuilder::Text(const std::string &text, std::size_t width) {
    for (std::size_t i = 0; i < width; ++i)
        U8(i < text.size() ? static_cast<unsigned char>(text[i]) : 0);
    return *this;
}

ByteBuilder &ByteBuilder::Append(const Bytes &more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
    return *this;
}

ByteBuilder HeaderBytes(float version) {
    ByteBuilder out;
    // 3 + 4 + 20 + 256 = 283 bytes, the first read in ReadsOf.
    out.Text("Pmd", 3).F32(version).Text("model", 20).Text("comment", 256);
    return out;
}

// Adds one 38-byte vertex whose values follow from the seed, so neighbours differ. Seed 2 gives
// position (2, 2.5, -2) and uv (0.5, 0.5).
void AppendVertex(ByteBuilder &out, int seed) {
    const float s = static_cast<float>(seed);
    out.F32(s).F32(s + 0.5f).F32(-s);                 // position
    out.F32(0.0f).F32(1.0f).F32(0.0f);                // normal
    out.F32(0.25f * s).F32(1.0f - 0.25f * s);         // uv
    out.U16(seed).U16(seed + 1).U8(40 + seed).U8(seed & 1);
}

// Every core count is present but zero, and the file stops before the extension sections: 283 + 24
// = 307 bytes.
Bytes EmptyFileBytes() {
    ByteBuilder out = HeaderBytes();
    out.U32(0).U32(0).U32(0).U16(0).U16(0).U16(0).U8(0).U8(0).U32(0);
    return out.bytes();
}

Bytes ThreeVertexFileBytes() {
    ByteBuilder out = HeaderBytes();
    out.U32(3);
    for (int i = 0; i < 3; ++i) AppendVertex(out, i);
    out.U32(3).U16(0).U16(1).U16(2);
    out.U32(1);
    out.F32(0.5f).F32(0.25f).F32(0.125f).F32(0.75f).F32(8.0f);  // diffuse, alpha, power
    out.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(0.5f).F32(0.6f);
    // These 26 bytes close the 70-byte surface record. The 3 matches the index count written
    // above.
    out.U8(7).U8(1).U32(3).Text("tex.bmp", 20);
    out.U16(0).U16(0).U16(0).U8(0).U8(0).U32(0);
    return out.bytes();
}

// Counts are compared before blocks, since a's count sets the length read from both models. The
// comparison is bytewise, so 0.0f and -0.0f differ.
bool SameSection(const pmd::PmdModel &a, const pmd::PmdModel &b, int section) {
    switch (section) {
    case kVertices: return a.vertexCount == b.vertexCount && SameBlock(a.vertices, b.vertices, a.vertexCount);
    case kIndices: return a.indexCount == b.indexCount && SameBlock(a.indices, b.indices, a.indexCount);
    case kSurfaces: return a.surfaceCount == b.surfaceCount && SameBlock(a.surfaces, b.surfaces, a.surfaceCount);
    case kBones: return a.boneCount == b.boneCount && SameBlock(a.bones, b.bones, a.boneCount);
    case kIk:
        if (a.ikCount != b.ikCount) return false;
        for (uint16_t i = 0; i < a.ikCount; ++i) {
            const pmd::PmdIkChain &x = a.ikChains[i], &y = b.ikChains[i];
            // The head holds chainLength, so once the heads match, x's length is valid for y's
            // chain too. Skins rely on pointCount in the same way.
            if (std::memcmp(&x.head, &y.head, sizeof x.head) != 0) return false;
            if (!SameBlock(x.chain, y.chain, x.head.chainLength)) return false;
        }
        return true;
    case kSkins:
        if (a.skinCount != b.skinCount) return false;
        for (uint16_t i = 0; i < a.skinCount; ++i) {
            const pmd::PmdSkin &x = a.skins[i], &y = b.skins[i];
            if (std::memcmp(&x.head, &y.head, sizeof x.head) != 0) return false;
            if (!SameBlock(x.points, y.points, x.head.pointCount)) return false;
        }
        return true;
    case kSkinDisplay:
        return a.skinDisplayCount == b.skinDisplayCount && SameBlock(a.skinDisplay, b.skinDisplay, a.skinDisplayCount);
    case kGroups:
        return a.boneGroupCount == b.boneGroupCount && SameBlock(a.boneGroups, b.boneGroups, a.boneGroupCount);
    case kBoneDisplay:
        return a.boneDisplayCount == b.boneDisplayCount && SameBlock(a.boneDisplay, b.boneDisplay, a.boneDisplayCount);
    case kEnglish:
        // Only whether both models reach the English section matters here, not how far they go
        // beyond it. With a zero flag the names are not compared.
        if ((a.extensionSections >= pmd::kPmdEnglish) != (b.extensionSections >= pmd::kPmdEnglish) ||
            a.englishFlag != b.englishFlag)
            return false;
        return a.englishFlag == 0 ||
               (std::memcmp(&a.english, &b.english, sizeof a.english) == 0 &&
                a.boneCount == b.boneCount && SameBlock(a.englishBoneNames, b.englishBoneNames, a.boneCount) &&
                a.skinCount == b.skinCount &&
                SameBlock(a.englishSkinNames, b.englishSkinNames, pmd::EnglishSkinCount(a)) &&
                a.boneGroupCount == b.boneGroupCount &&
                SameBlock(a.englishGroupNames, b.englishGroupNames, a.boneGroupCount));
    case kToons:
        return (a.extensionSections >= pmd::kPmdToons) == (b.extensionSections >= pmd::kPmdToons) &&
               std::memcmp(a.toonNames, b.toonNames, sizeof a.toonNames) == 0;
    case kRigidBodies:
        return a.rigidBodyCount == b.rigidBodyCount && SameBlock(a.rigidBodies, b.rigidBodies, a.rigidBodyCount);
    case kJoints:
        // Requires the same extension level exactly, which also tells a missing rigid body section
        // from one with a zero count; the rigid body case alone does not.
        return a.extensionSections == b.extensionSections && a.jointCount == b.jointCount &&
               SameBlock(a.joints, b.joints, a.jointCount);
    }
    return false;
}

void ExpectSameModel(const pmd::PmdModel &a, const pmd::PmdModel &b) {
    // EXPECT rather than ASSERT lets the loop go on, so one run reports every section that
    // differs.
    for (int s = 0; s < kSectionCount; ++s) EXPECT_TRUE(SameSection(a, b, s)) << "section " << s;
}

bool IsEmpty(const pmd::PmdModel &m) {
    const pmd::PmdModel empty{};
    // Compares the whole struct, pointers included, so a leftover count or a pointer that was not
    // reset makes this false.
    return std::memcmp(&m, &empty, sizeof m) == 0;
}

// Lists the reads in file order, with sizes taken from the model's counts. The order matters
// because ReadCutAt turns running sums into file offsets.
std::vector<Read> ReadsOf(const pmd::PmdModel &m) {
    std::vector<Read> reads;
    auto add = [&](uint64_t size, const char *label, int section) {
        // An empty array gives no entry, since a read of zero bytes cannot be cut short.
        if (size) reads.push_back({size, label, section});
    };
    add(283, nullptr, -1);
    add(4, "vertNum", kVertices);
    // The ull factor keeps the product in 64 bits; 38 times a large 32-bit count would otherwise
    // wrap.
    add(38ull * m.vertexCount, "vert", kVertices);
    add(4, "polyNum", kIndices);
    add(2ull * m.indexCount, "poly", kIndices);
    add(4, "surfNum", kSurfaces);
    add(70ull * m.surfaceCount, "surface", kSurfaces);
    add(2, "boneNum", kBones);
    add(39ull * m.boneCount, "bone", kBones);
    add(2, "IK ChainNum", kIk);
    for (uint16_t i = 0; i < m.ikCount; ++i) {
        add(11, "IK Chain", kIk);
        add(2ull * m.ikChains[i].head.chainLength, "IK ChainIdxs", kIk);
    }
    add(2, "skinNum", kSkins);
    for (uint16_t i = 0; i < m.skinCount; ++i) {
        // Each skin head carries the same label as the skin count, so the label alone does not
        // tell the two apart.
        add(25, "skinNum", kSkins);
        add(16ull * m.skins[i].head.pointCount, "skinPnt", kSkins);
    }
    add(1, "tree skinNum", kSkinDisplay);
    add(2ull * m.skinDisplayCount, "tree skinIdx", kSkinDisplay);
    add(1, "tree rootNum", kGroups);
    add(50ull * m.boneGroupCount, "tree rootNames", kGroups);
    add(4, "tree childNum", kBoneDisplay);
    add(3ull * m.boneDisplayCount, "tree childNames", kBoneDisplay);
    // Marks a read before which the file may properly end. Only the first read of an extension
    // section is added this way; the rest of a section must follow once it has begun.
    auto optional = [&](uint64_t size, const char *label, int section) {
        reads.push_back({size, label, section, true});
    };
    if (m.extensionSections < pmd::kPmdEnglish) return reads;
    optional(1, "englishFlag", kEnglish);
    if (m.englishFlag != 0) {
        add(276, "englishHeader", kEnglish);
        add(20ull * m.boneCount, "englishBones", kEnglish);
        add(20ull * pmd::EnglishSkinCount(m), "englishSkins", kEnglish);
        add(50ull * m.boneGroupCount, "englishGroups", kEnglish);
    }
    if (m.extensionSections < pmd::kPmdToons) return reads;
    optional(1000, "toonNames", kToons);
    if (m.extensionSections < pmd::kPmdRigidBodies) return reads;
    optional(4, "rigidNum", kRigidBodies);
    add(83ull * m.rigidBodyCount, "rigid", kRigidBodies);
    if (m.extensionSections < pmd::kPmdJoints) return reads;
    optional(4, "jointNum", kJoints);
    add(124ull * m.jointCount, "joint", kJoints);
    return reads;
}

uint64_t FileSizeOf(const pmd::PmdModel &m) {
    uint64_t total = 0;
    for (const Read &r : ReadsOf(m)) total += r.size;
    return total;
}

// Finds the read that a file of length bytes cannot complete, or null if none is cut. With the
// empty file, length 285 falls in the vertex count, which spans 283 to 287. The result points into
// reads, so that vector must outlive it.
const Read *ReadCutAt(const std::vector<Read> &reads, uint64_t length) {
    uint64_t end = 0;
    for (const Read &r : reads) {
        // Tested before the size is added, while end is still where this read starts. Stopping
        // there is a proper end, but one byte further into a longer read is a cut.
        if (r.mayEndBefore && end == length) return nullptr;
        end += r.size;
        if (end > length) return &r;
    }
    return nullptr;
}

// Fills every section: 782 core bytes plus 1705 of extensions, 2487 in all. It includes a chain of
// length zero and a skin without points.
Bytes SmallCompleteFileBytes() {
    ByteBuilder out = HeaderBytes();
    out.U32(3);
    for (int i = 0; i < 3; ++i) AppendVertex(out, i);
    out.U32(3).U16(0).U16(1).U16(2);
    out.U32(1);
    out.F32(0.5f).F32(0.25f).F32(0.125f).F32(0.75f).F32(8.0f);
    out.F32(0.1f).F32(0.2f).F32(0.3f).F32(0.4f).F32(0.5f).F32(0.6f);
    out.U8(2).U8(1).U32(3).Text("tex.bmp", 20);
    out.U16(2);
    out.Text("root", 20).U16(0xFFFF).U16(1).U8(0).U16(0).F32(0).F32(0).F32(0);
    out.Text("tip", 20).U16(0).U16(0).U8(7).U16(0).F32(0).F32(1).F32(0);
    out.U16(2);
    out.U16(1).U16(0).U8(0).U16(3).F32(0.5f);
    out.U16(0).U16(1).U8(1).U16(4).F32(0.25f).U16(1);
    out.U16(3);
    out.Text("base", 20).U32(2).U8(0);
    out.U32(0).F32(0).F32(0).F32(0).U32(2).F32(0).F32(1).F32(0);
    out.Text("smile", 20).U32(1).U8(1);
    out.U32(1).F32(0).F32(0).F32(0.5f);
    out.Text("blink", 20).U32(0).U8(2);
    out.U8(2).U16(1).U16(2);
    out.U8(1).Text("arms\n", 50);
    out.U32(2).U16(0).U8(1).U16(1).U8(1);
    out.Append(SmallExtensionBytes());
    return out.bytes();
}

// The name lists carry no counts of their own. They must fit SmallCompleteFileBytes: two bones,
// three skins of which the base has no English name, and one group.
Bytes SmallExtensionBytes() {
    ByteBuilder out;
    out.U8(1).Text("small", 20).Text("English\ncomment", 256);
    out.Text("root bone", 20).Text("", 20);          // bones
    out.Text("smile E", 20).Text("blink E", 20);     // skins after the base
    out.Text("arms E\n", 50);                        // groups
    for (int k = 1; k <= 10; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "toon%02d.bmp", k);
        out.Text(k == 3 ? "mytoon.bmp" : name, 100);  // one not the standard one
    }
    out.U32(2);
    out.Text("body", 20).U16(1).U8(2).U16(0xFFFE).U8(1);
    // Nine floats, five more and a byte follow the 26 bytes above, making an 83-byte rigid body.
    out.F32(0.5f).F32(1.0f).F32(1.5f).F32(0.0f).F32(-0.25f).F32(0.0f).F32(0.0f).F32(1.0f).F32(0.0f);
    out.F32(1.0f).F32(0.5f).F32(0.5f).F32(0.0f).F32(0.5f).U8(1);
    out.Text("free", 20).U16(0xFFFF).U8(0).U16(0xFFFF).U8(0);
    for (int k = 0; k < 9; ++k) out.F32(0.125f * k);
    out.F32(2.0f).F32(0.0f).F32(0.0f).F32(0.25f).F32(0.75f).U8(0);
    out.U32(1).Text("joint", 20).U32(0).U32(1);
    // Floats 0, 5, 10, 15 and 20 are -1; the others are k / 16, so float 1 is 0.0625.
    for (int k = 0; k < 24; ++k) out.F32(k % 5 == 0 ? -1.0f : 0.0625f * k);
    return out.bytes();
}

// request points into path_ and failed_, so both must be set first and the object must stay where
// it is. failureRoom must not exceed the size of failed_. The '#' fill makes later writes visible.
Loaded::Loaded(const std::string &path, int failureRoom) : path_(path), room_(failureRoom) {
    std::memset(failed_, '#', sizeof failed_);
    request.result = LWOBJIM_NOREC;  // as the loader sets it before reading
    request.filename = path_.c_str();
    request.failedBuf = failed_;
    request.failedLen = room_;
    rc = pmd::PmdReadFile(&request, &header, &model);
}

// Runs whatever rc was, so a failed load is released the same way.
Loaded::~Loaded() { pmd::PmdFreeModel(&model); }

// The failure length stays the room the host gave; the text ends at its NUL.
// Only a short read leaves a text: otherwise the buffer is as the host gave it.
std::string Loaded::Label() const {
    if (request.failedLen != room_) return "<failure length written>";
    const std::size_t room = room_ > 0 ? static_cast<std::size_t>(room_) : 0;
    if (rc != -1) {
        for (std::size_t i = 0; i < room; ++i)
            if (failed_[i] != '#') return "<text without a failure>";
        return "";
    }
    const void *nul = std::memchr(failed_, 0, room);
    // Without a NUL the whole room is returned; LabelTerminated tells that case apart.
    const std::size_t length = nul ? static_cast<const char *>(nul) - failed_ : room;
    return std::string(failed_, length);
}

bool Loaded::LabelTerminated() const {
    return request.failedLen == room_ && room_ > 0 && std::memchr(failed_, 0, room_) != nullptr;
}

// Checks the bytes past the room that was offered. With a room of 0 that is the whole buffer.
bool Loaded::GuardIntact() const {
    for (std::size_t i = static_cast<std::size_t>(room_); i < sizeof failed_; ++i)
        if (failed_[i] != '#') return false;
    return true;
}

}  // namespace pmdtest
