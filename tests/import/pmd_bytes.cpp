/*
 * Turns a test Model into the bytes of a PMD file and builds the records that go in it. Bytes
 * appends section after section to one growing vector, so the order of its calls is the file's
 * layout, and counts come from the lists themselves. Text goes through SetName, which sets the
 * fill and the ending of a field. References between records are not checked, so a test can name
 * bones, vertices or skins that do not exist.
 */
#include "tests/import/pmd_bytes.h"

#include <cstddef>
#include <cstdio>
#include <cstring>

namespace testpmd {

namespace {

// Copies the value as it lies in memory. The record types must therefore have exactly the file's
// layout, without padding, and numbers take the byte order of the machine running the test.
template <class T>
void Put(std::vector<unsigned char> &out, const T &value) {
    const unsigned char *p = reinterpret_cast<const unsigned char *>(&value);
    out.insert(out.end(), p, p + sizeof value);
}

// Writes the items alone. The caller puts the count first, in the width that section uses.
template <class T>
void PutAll(std::vector<unsigned char> &out, const std::vector<T> &values) {
    for (const T &v : values) Put(out, v);
}

// The i-th of names in a field of width bytes; empty when there is none.
void PutName(std::vector<unsigned char> &out, const std::vector<std::string> &names,
             std::size_t i, std::size_t width, const std::string &otherwise = "") {
    std::vector<char> field(width);
    SetName(field.data(), width, i < names.size() ? names[i] : otherwise);
    out.insert(out.end(), field.begin(), field.end());
}

// The sections build on one another: a value of 2 writes the English part and the toon names and
// then stops, so a file can end after any of them.
void PutExtension(std::vector<unsigned char> &out, const Model &m) {
    const Extension &e = m.extension;
    if (e.sections < 1) return;
    Put(out, e.englishFlag);
    // With the flag at zero nothing but the flag is written for this section. Otherwise the number
    // of names follows the model's bones, skins and groups, and names the test did not give become
    // empty fields.
    if (e.englishFlag) {
        PutName(out, {e.englishName}, 0, 20);
        PutName(out, {e.englishComment}, 0, 256);
        for (std::size_t b = 0; b < m.bones.size(); ++b) PutName(out, e.englishBones, b, 20);
        // Starts at 1 because the first skin, the base, has no English name. englishSkins[0] thus
        // belongs to skins[1].
        for (std::size_t s = 1; s < m.skins.size(); ++s) PutName(out, e.englishSkins, s - 1, 20);
        for (std::size_t g = 0; g < m.groups.size(); ++g) PutName(out, e.englishGroups, g, 50);
    }
    if (e.sections < 2) return;
    for (int k = 0; k < 10; ++k) {
        char standard[16];
        // Names not given fall back to "toon01.bmp" up to "toon10.bmp", so there are ten fields in
        // any case.
        std::snprintf(standard, sizeof standard, "toon%02d.bmp", k + 1);
        PutName(out, e.toons, static_cast<std::size_t>(k), 100, standard);
    }
    if (e.sections < 3) return;
    Put(out, static_cast<uint32_t>(e.rigidBodies.size()));
    PutAll(out, e.rigidBodies);
    if (e.sections < 4) return;
    Put(out, static_cast<uint32_t>(e.joints.size()));
    PutAll(out, e.joints);
}

}  // namespace

// Fills the field with 0xFD, so a reader that runs past the NUL picks up visible rubbish instead
// of zeros. "b0" in 20 bytes is two letters, a NUL and 17 fill bytes. A name of 20 or more is cut
// to the width and has no NUL.
void SetName(char *field, std::size_t width, const std::string &name) {
    std::memset(field, 0xFD, width);
    const std::size_t n = name.size() < width ? name.size() : width;
    std::memcpy(field, name.data(), n);
    if (n < width) field[n] = '\0';
}

std::vector<unsigned char> Bytes(const Model &m) {
    std::vector<unsigned char> out;
    pmd::PmdHeader header{};
    std::memcpy(header.magic, "Pmd", 3);
    header.version = 1.0f;
    SetName(header.modelName, sizeof header.modelName, m.name);
    SetName(header.comment, sizeof header.comment, m.comment);
    Put(out, header);
    Put(out, static_cast<uint32_t>(m.vertices.size()));
    PutAll(out, m.vertices);
    Put(out, static_cast<uint32_t>(m.indices.size()));
    PutAll(out, m.indices);
    Put(out, static_cast<uint32_t>(m.surfaces.size()));
    PutAll(out, m.surfaces);
    Put(out, static_cast<uint16_t>(m.bones.size()));
    PutAll(out, m.bones);
    Put(out, static_cast<uint16_t>(m.ik.size()));
    for (const IkRecord &r : m.ik) {
        // Works on a copy and sets the length from the chain, so whatever a test wrote in that
        // place of the head is ignored.
        pmd::PmdIkChainHead head = r.head;
        head.chainLength = static_cast<uint8_t>(r.chain.size());
        Put(out, head);
        PutAll(out, r.chain);
    }
    Put(out, static_cast<uint16_t>(m.skins.size()));
    for (const Skin &s : m.skins) {
        pmd::PmdSkinHead head{};
        SetName(head.name, sizeof head.name, s.name);
        head.pointCount = static_cast<uint32_t>(s.points.size());
        head.type = s.type;
        Put(out, head);
        PutAll(out, s.points);
    }
    // The count is a single byte: 256 entries would be announced as 0 and still be written. The
    // group count below has the same limit.
    Put(out, static_cast<uint8_t>(m.skinDisplay.size()));
    PutAll(out, m.skinDisplay);
    Put(out, static_cast<uint8_t>(m.groups.size()));
    for (const std::string &g : m.groups) {
        pmd::PmdBoneGroup group;
        SetName(group.name, sizeof group.name, g);
        Put(out, group);
    }
    Put(out, static_cast<uint32_t>(m.boneDisplay.size()));
    PutAll(out, m.boneDisplay);
    PutExtension(out, m);
    return out;
}

// The normal points along y, and the texture position and edge flag stay zero until a test sets
// them.
pmd::PmdVertex Vertex(float x, float y, float z, uint16_t bone0, uint16_t bone1, uint8_t weight) {
    pmd::PmdVertex v{};
    v.position[0] = x, v.position[1] = y, v.position[2] = z;
    v.normal[1] = 1.0f;
    v.boneIndex[0] = bone0, v.boneIndex[1] = bone1;
    v.boneWeight = weight;
    return v;
}

pmd::PmdBone Bone(const std::string &name, int16_t parent, uint16_t tip, uint8_t type, float x,
                  float y, float z, uint16_t refer) {
    pmd::PmdBone b{};
    SetName(b.name, sizeof b.name, name);
    b.parent = parent, b.tip = tip, b.type = type, b.refer = refer;
    b.head[0] = x, b.head[1] = y, b.head[2] = z;
    return b;
}

// The 14 floats from size to friction rise by 0.125, so no two are alike and a swapped field
// shows. Seed 1 gives 1, 1.125 and so on to 2.625.
pmd::PmdRigidBody RigidBody(const std::string &name, uint16_t bone, float seed) {
    pmd::PmdRigidBody r{};
    SetName(r.name, sizeof r.name, name);
    r.bone = bone;
    r.group = 3;
    r.mask = 0xFF0F;
    r.shape = 2;
    float values[14];
    for (int k = 0; k < 14; ++k) values[k] = seed + 0.125f * static_cast<float>(k);
    // size to friction, in file order
    std::memcpy(reinterpret_cast<unsigned char *>(&r) + offsetof(pmd::PmdRigidBody, size), values,
                sizeof values);
    r.mode = 1;
    return r;
}

// The 24 floats from position on fall by 0.25 from the seed, so seed 0 ends at -5.75.
pmd::PmdJoint Joint(const std::string &name, uint32_t bodyA, uint32_t bodyB, float seed) {
    pmd::PmdJoint j{};
    SetName(j.name, sizeof j.name, name);
    j.bodyA = bodyA;
    j.bodyB = bodyB;
    float values[24];
    for (int k = 0; k < 24; ++k) values[k] = seed - 0.25f * static_cast<float>(k);
    std::memcpy(reinterpret_cast<unsigned char *>(&j) + offsetof(pmd::PmdJoint, position), values,
                sizeof values);
    return j;
}

// faceVertexCount counts indices, not triangles: 6 covers two triangles.
pmd::PmdSurface Surface(uint32_t faceVertexCount, const std::string &texture) {
    pmd::PmdSurface s{};
    s.diffuse[0] = s.diffuse[1] = s.diffuse[2] = 0.5f;
    s.alpha = 1.0f;
    s.faceVertexCount = faceVertexCount;
    SetName(s.textureName, sizeof s.textureName, texture);
    return s;
}

}  // namespace testpmd
