// The real model: the object it becomes, and a damaged copy of it.
#include <cstdio>
#include <cstring>
#include <set>

#include "objconv/bone_tags.h"
#include "tests/import/loader_fixture.h"

namespace {

// Where each section of a PMD file starts, found by walking its counts.
struct Sections {
    // These offsets point just past each section's count, at its first record. The offsets count
    // from the start of the file, so they stay good for a copy as long as edits to it change no
    // count and no length.
    std::size_t vertices = 0, indices = 0, surfaces = 0, bones = 0, ik = 0, skins = 0,
                skinDisplay = 0, groups = 0, boneDisplay = 0;
    uint32_t vertexCount = 0, indexCount = 0, surfaceCount = 0, boneDisplayCount = 0;
    uint16_t boneCount = 0, ikCount = 0, skinCount = 0;
    uint8_t skinDisplayCount = 0, groupCount = 0;
    // IK and skin records vary in length, so the start of each is kept; the other sections are
    // reached by start plus index times a fixed size.
    std::vector<std::size_t> ikRecords, skinRecords;
    std::size_t english = 0, toons = 0, rigidBodies = 0, joints = 0;
    uint8_t englishFlag = 0;
    uint32_t rigidBodyCount = 0, jointCount = 0;
};

// Copies the value out with memcpy because records start at odd offsets (the first count is at
// 283), where reading through a cast pointer would be misaligned. The bytes are taken in the
// machine's own order, and the caller must keep at + sizeof(T) inside b.
template <class T>
T Get(const std::vector<unsigned char> &b, std::size_t at) {
    T v;
    std::memcpy(&v, b.data() + at, sizeof v);
    return v;
}

// Reads one count after another, each time setting the section's start behind the count and moving
// at past the records. A wrong record size would shift every later section, so the fixed numbers
// the tests compare with also guard this walk.
Sections Walk(const std::vector<unsigned char> &b) {
    Sections s;
    std::size_t at = 283;
    s.vertexCount = Get<uint32_t>(b, at), s.vertices = at + 4, at = s.vertices + 38 * s.vertexCount;
    s.indexCount = Get<uint32_t>(b, at), s.indices = at + 4, at = s.indices + 2 * s.indexCount;
    s.surfaceCount = Get<uint32_t>(b, at), s.surfaces = at + 4, at = s.surfaces + 70 * s.surfaceCount;
    s.boneCount = Get<uint16_t>(b, at), s.bones = at + 2, at = s.bones + 39 * s.boneCount;
    s.ikCount = Get<uint16_t>(b, at), s.ik = at + 2, at = s.ik;
    // An IK record is 11 bytes plus 2 for each chain entry, with the chain length in byte 4: a
    // chain of 3 takes 17 bytes. The start is stored before at moves on.
    for (int k = 0; k < s.ikCount; ++k) s.ikRecords.push_back(at), at += 11 + 2 * b[at + 4];
    s.skinCount = Get<uint16_t>(b, at), s.skins = at + 2, at = s.skins;
    // A skin record has its point count at byte 20 and its type at byte 24, then 16 bytes for each
    // point: 10 points make 185 bytes.
    for (int k = 0; k < s.skinCount; ++k)
        s.skinRecords.push_back(at), at += 25 + 16 * Get<uint32_t>(b, at + 20);
    s.skinDisplayCount = b[at], s.skinDisplay = at + 1, at = s.skinDisplay + 2 * s.skinDisplayCount;
    s.groupCount = b[at], s.groups = at + 1, at = s.groups + 50 * s.groupCount;
    s.boneDisplayCount = Get<uint32_t>(b, at), s.boneDisplay = at + 4;
    at = s.boneDisplay + 3 * s.boneDisplayCount;
    // English names, toon textures, rigid bodies, joints.
    s.englishFlag = b[at], s.english = at + 1;
    // The base skin has no English name, hence skinCount - 1. The first 276 bytes are the English
    // model name and comment (20 + 256). With the flag at 0 the toon names follow the flag byte
    // directly.
    if (s.englishFlag) at = s.english + 276 + 20 * s.boneCount + 20 * (s.skinCount - 1) + 50 * s.groupCount;
    else at = s.english;
    s.toons = at, at += 1000;
    s.rigidBodyCount = Get<uint32_t>(b, at), s.rigidBodies = at + 4, at = s.rigidBodies + 83 * s.rigidBodyCount;
    s.jointCount = Get<uint32_t>(b, at), s.joints = at + 4;
    return s;
}

// Stops at the first NUL or at the full width, because a name that fills its field has no NUL.
// Whatever pads the field after the NUL is left out.
std::string Field(const std::vector<unsigned char> &b, std::size_t at, std::size_t width) {
    std::size_t n = 0;
    while (n < width && b[at + n]) ++n;
    return std::string(reinterpret_cast<const char *>(b.data() + at), n);
}

// The layer name expected for a skin is its type as a number, an underscore and its name: type 1
// and "a" give "1_a".
std::string SkinName(const std::vector<unsigned char> &b, std::size_t record) {
    return std::to_string(b[record + 24]) + "_" + Field(b, record, 20);
}

class RealModel : public LoaderTest {
protected:
    void SetUp() override {
        LoaderTest::SetUp();
        path_ = testsupport::SharedFixture("gene/Gene_light.pmd");
        // The skip leaves SetUp at once, so nothing is read or walked from an empty path, and the
        // test body does not run.
        if (path_.empty()) GTEST_SKIP() << "the shared fixture gene/Gene_light.pmd is absent";
#if defined(_WIN32)
        // Modeler names files the Windows way.
        for (char &c : path_)
            if (c == '/') c = '\\';
#endif
        bytes_ = testsupport::ReadFileBytes(path_);
        sections_ = Walk(bytes_);
    }
    void ExpectExtensionRecords(const hostsim::Layer &layer) const;
    std::string path_;
    std::vector<unsigned char> bytes_;
    Sections sections_;
};

// The extension layer holds a record per rigid body and joint, in file
// order, each naming what the file names; English names and toon slots.
void RealModel::ExpectExtensionRecords(const hostsim::Layer &layer) const {
    const Sections &s = sections_;
    // The offsets used below for English names hold only when the file has that block.
    ASSERT_EQ(s.englishFlag, 1);
    std::vector<const hostsim::Polygon *> bodies, joints;
    int toons = 0, headers = 0, english = 0;
    for (const hostsim::Polygon *p : layer.polygons) {
        EXPECT_EQ(p->points.size(), 1u);
        if (p->Tag(LWID_('P', 'M', 'D', 'R'))) bodies.push_back(p);
        if (p->Tag(LWID_('P', 'M', 'D', 'J'))) joints.push_back(p);
        toons += p->Tag(LWID_('P', 'M', 'D', 'T')) != nullptr;
        headers += p->Tag(LWID_('P', 'M', 'D', 'H')) != nullptr;
        english += p->Tag(LWID_('P', 'M', 'D', 'E')) != nullptr;
    }
    EXPECT_EQ(headers, 1);
    EXPECT_EQ(toons, 10);
    // Every English name that is not empty.
    int named = 0;
    // Bone names and skin names are both 20 bytes wide and lie one after the other, so one loop
    // covers them. A first byte of 0 means an empty name. The English model name and comment in
    // front are not counted.
    for (uint32_t k = 0; k < s.boneCount + (s.skinCount - 1u); ++k) named += bytes_[s.english + 276 + 20 * k] != 0;
    for (uint32_t g = 0; g < s.groupCount; ++g)
        named += bytes_[s.english + 276 + 20 * (s.boneCount + s.skinCount - 1) + 50 * g] != 0;
    EXPECT_EQ(english, named);
    // The sizes are asserted before the loop indexes bodies by file position; the literal 87 then
    // checks the count that Walk read.
    ASSERT_EQ(bodies.size(), s.rigidBodyCount);
    ASSERT_EQ(s.rigidBodyCount, 87u);
    for (uint32_t r = 0; r < s.rigidBodyCount; ++r) {
        const std::size_t at = s.rigidBodies + 83 * r;
        EXPECT_EQ(TagOf(bodies[r], LWID_('P', 'M', 'D', 'N')), Field(bytes_, at, 20)) << r;
        const uint16_t bone = Get<uint16_t>(bytes_, at + 20);
        // A body on no bone holds 0xFFFF, which would put the name lookup below far past the bone
        // table.
        ASSERT_LT(bone, s.boneCount) << r;
        EXPECT_EQ(TagOf(bodies[r], LWID_('P', 'M', 'D', 'A')), "0 " + Field(bytes_, s.bones + 39u * bone, 20)) << r;
        char number[16];
        std::snprintf(number, sizeof number, "%u ", r);
        // Searching backwards from position 0 can match only at the start, so this tests a prefix.
        // The space in number keeps body 1 from matching a text that begins with "12 ".
        EXPECT_EQ(TagOf(bodies[r], LWID_('P', 'M', 'D', 'R')).rfind(number, 0), 0u) << r;
    }
    ASSERT_EQ(joints.size(), s.jointCount);
    ASSERT_EQ(s.jointCount, 92u);
    for (uint32_t j = 0; j < s.jointCount; ++j) {
        const std::size_t at = s.joints + 124 * j;
        EXPECT_EQ(TagOf(joints[j], LWID_('P', 'M', 'D', 'N')), Field(bytes_, at, 20)) << j;
        char bodiesText[32];
        std::snprintf(bodiesText, sizeof bodiesText, "%u %u ", Get<uint32_t>(bytes_, at + 20),
                      Get<uint32_t>(bytes_, at + 24));
        EXPECT_EQ(TagOf(joints[j], LWID_('P', 'M', 'D', 'J')).rfind(bodiesText, 0), 0u) << j;
    }
}

TEST_F(RealModel, BecomesTheWholeObject) {
    const Sections &s = sections_;
    const hostsim::ImportOutcome out = host_.ImportObject(path_);
    ASSERT_EQ(out.result, LWOBJIM_OK);
    EXPECT_EQ(LayerOf(1).points.size(), 28646u);
    EXPECT_EQ(LayerOf(1).polygons.size(), 47106u);

    // Skelegons carry the file's bones.
    const auto bones = Skelegons();
    ASSERT_EQ(bones.size(), 224u);
    ASSERT_EQ(s.boneCount, 224);
    // Skelegon i must be bone i of the file, so both the order and the contents are checked. The
    // parent is read as signed and the tip as unsigned: bytes FF FF print as -1 for a parent but
    // as 65535 for a tip.
    for (uint16_t i = 0; i < s.boneCount; ++i) {
        const std::size_t at = s.bones + 39u * i;
        char links[32], index[8];
        std::snprintf(links, sizeof links, "%d %u %u %u", Get<int16_t>(bytes_, at + 20),
                      Get<uint16_t>(bytes_, at + 22), bytes_[at + 24],
                      Get<uint16_t>(bytes_, at + 25));
        std::snprintf(index, sizeof index, "%04X", i);
        EXPECT_EQ(TagOf(bones[i], pmd::kTagPMDB), links) << i;
        EXPECT_EQ(TagOf(bones[i], pmd::kTagPMDX), index) << i;
        EXPECT_EQ(TagOf(bones[i], pmd::kTagBONE), Field(bytes_, at, 20)) << i;
    }
    int controllers = 0;
    for (const auto *bone : bones) controllers += bone->Tag(pmd::kTagPMDK) ? 1 : 0;
    EXPECT_EQ(controllers, 6);

    int morphs = 0;
    for (const auto &map : Imported()->vmaps) morphs += map->type == LWVMAP_MORF ? 1 : 0;
    EXPECT_EQ(morphs, 177);

    // 4 + 110 + 13 + 129 layers, named as the display lists say.
    std::vector<std::string> names = {Field(bytes_, 7, 20), "Model", "Bones",
                                      testsupport::Sjis(u8"--表情")};
    // The display list holds indices into the skin records, so the layers follow the list's order
    // and not the file's skin order. An index out of range makes at() throw.
    for (int j = 0; j < s.skinDisplayCount; ++j)
        names.push_back(SkinName(bytes_, s.skinRecords.at(Get<uint16_t>(bytes_, s.skinDisplay + 2 * j))));
    // Display entries number their groups from 1, so group g has its name in slot g - 1.
    for (int g = 1; g <= s.groupCount; ++g) {
        std::string group = Field(bytes_, s.groups + 50 * (g - 1), 50);
        // A group name may end in a line feed, which the layer name drops.
        if (!group.empty() && group.back() == '\n') group.pop_back();
        names.push_back("--" + group);
        // The whole display list is scanned again for each group, so every bone stands under its
        // group's heading even if the file mixes the groups.
        for (uint32_t e = 0; e < s.boneDisplayCount; ++e)
            if (bytes_[s.boneDisplay + 3 * e + 2] == g)
                names.push_back(Field(bytes_, s.bones + 39u * Get<uint16_t>(bytes_, s.boneDisplay + 3 * e), 20));
    }
    // That makes 256 layers, numbered 0 to 255; the extension layer is therefore 256, and 257 must
    // not exist.
    ASSERT_EQ(names.size(), 4u + 110 + 13 + 129);
    for (std::size_t k = 0; k < names.size(); ++k) EXPECT_EQ(LayerOf(int(k)).name, names[k]) << k;
    // Then the extension layer, the last one.
    const hostsim::Layer &extension = LayerOf(int(names.size()));
    EXPECT_EQ(extension.name, "PMD extension sections");
    EXPECT_FALSE(LayerOf(int(names.size()) + 1).exists);
    ExpectExtensionRecords(extension);

    // Texture names with a sub-folder resolve next to the file.
    const std::string dir = path_.substr(0, path_.find_last_of("/\\") + 1);
    int textured = 0;
    for (uint32_t i = 0; i < s.surfaceCount; ++i) {
        const std::string texture = Field(bytes_, s.surfaces + 70 * i + 50, 20);
        char name[16];
        std::snprintf(name, sizeof name, "surf%03u", i);
        const hostsim::Surface *surface = Imported()->FindSurface(name);
        ASSERT_NE(surface, nullptr) << name;
        const hostsim::Image *image = nullptr;
        auto it = surface->textures.find("BaseColor");
        if (it != surface->textures.end())
            for (const auto &layer : it->second->layers)
                if (layer->type == TLT_IMAGE) image = layer->image;
        if (texture.empty()) {
            EXPECT_EQ(image, nullptr) << name;
            continue;
        }
        ++textured;
        ASSERT_NE(image, nullptr) << name << " " << texture;
        EXPECT_EQ(image->path, dir + texture) << name;
    }
    // Without this the loop would also pass if no surface had a texture.
    EXPECT_GT(textured, 0);
}

TEST_F(RealModel, DamagedCopyImportsWithoutACrash) {
    const Sections &s = sections_;
    std::vector<unsigned char> b = bytes_;
    // Both helpers overwrite bytes in place and never resize the copy, so the offsets walked from
    // the undamaged file still apply.
    auto put16 = [&b](std::size_t at, uint16_t v) { std::memcpy(&b[at], &v, 2); };
    auto put32 = [&b](std::size_t at, uint32_t v) { std::memcpy(&b[at], &v, 4); };
    // Alternates between the vertex's two bone fields: vertex 0 is hit at byte 32, vertex 7 at
    // byte 34.
    for (uint32_t v = 0; v < s.vertexCount; v += 7) put16(s.vertices + 38 * v + 32 + 2 * (v % 2), 0xFFFF);
    // The first bad index is vertexCount itself, one past the last vertex. The cast keeps 16 bits,
    // so for large i the value wraps and may name a real vertex again; the polygon count is
    // therefore only expected to be smaller.
    for (uint32_t i = 0; i < s.indexCount; i += 11) put16(s.indices + 2 * i, static_cast<uint16_t>(s.vertexCount + i));
    put32(s.surfaces + 70 * (s.surfaceCount - 1) + 46, 0xFFFFFFF0u);  // a run past the end
    for (uint16_t i = 0; i < s.boneCount; i += 3) {
        // Bone 0 gets 0x8000 and bone 3 gets 0x7FFF, which are -32768 and 32767 as signed parents,
        // so both ends of the range are tried.
        put16(s.bones + 39u * i + 20, static_cast<uint16_t>(i % 2 ? 0x7FFF : 0x8000));  // parent
        put16(s.bones + 39u * i + 22, static_cast<uint16_t>(s.boneCount + i));       // tip
    }
    for (std::size_t k = 0; k < s.ikRecords.size(); ++k) {
        const std::size_t at = s.ikRecords[k];
        if (k % 2) put16(at, 0xFFFF);  // root
        // With an empty chain, byte 11 already belongs to whatever follows the record, so it is
        // left alone.
        if (b[at + 4] > 0) put16(at + 11, 0xFFFE);  // first chain entry
    }
    for (std::size_t k = 0; k < s.skinRecords.size(); ++k) {
        const std::size_t at = s.skinRecords[k];
        const uint32_t points = Get<uint32_t>(b, at + 20);
        for (uint32_t p = 0; p < points; p += 5) put32(at + 25 + 16 * p, 0xFFFFFFF0u - p);
    }
    for (int j = 0; j < s.skinDisplayCount; j += 4) put16(s.skinDisplay + 2 * j, 0xFFFF);
    // Entry 0 gets a group that does not exist, entry 3 a bone that does not exist, and so on in
    // turn.
    for (uint32_t e = 0; e < s.boneDisplayCount; e += 3) {
        if (e % 2) put16(s.boneDisplay + 3 * e, 0xFFFF);
        else b[s.boneDisplay + 3 * e + 2] = 0xFF;
    }
    const hostsim::ImportOutcome out = ImportBytes(b, "damaged.pmd");
    EXPECT_EQ(out.result, LWOBJIM_OK);
    // Bad references may cost polygons, but every point and every skelegon must survive, and the
    // user sees a single message.
    EXPECT_EQ(LayerOf(1).points.size(), 28646u);
    EXPECT_LT(LayerOf(1).polygons.size(), 47106u);
    EXPECT_EQ(Skelegons().size(), 224u);
    EXPECT_EQ(host_.Messages().size(), 1u);
}

}  // namespace
