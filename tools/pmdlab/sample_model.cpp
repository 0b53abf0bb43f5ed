/*
 * Builds a small rigged figure in memory and writes it as a PMD file, with the bitmap its head
 * material names beside it. The mesh is appended section by section, and the index counts taken
 * between sections become the face counts of the surfaces, so sections and surfaces must keep the
 * same order. The model only borrows pointers into local vectors and into the Extensions object;
 * these must stay alive and unresized until the write returns. The bitmap is written last, once
 * the model is on disk.
 */
#include "tools/pmdlab/sample_model.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "pmd/pmd_file.h"
#include "pmd/pmd_model.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/output_file.h"

namespace pmdlab {

// Serves both as the name stored in the material and as the name of the file written, so the two
// cannot drift apart.
const char kSampleTextureName[] = "sample_face.bmp";

namespace {

using pmd::PmdBone;
using pmd::PmdSurface;
using pmd::PmdVertex;

const float kPi = 3.14159265f;

// Fills the field with 0xFD, then copies the name and a terminating zero. "head" in a 20-byte
// field gives 4 letters, a zero and 15 filler bytes. A longer name is cut to width - 1 bytes, so
// width must be at least 1; the cut counts bytes, not the double-byte characters of Shift-JIS.
void SetName(char *field, std::size_t width, const char *name) {
    std::memset(field, 0xFD, width);
    std::size_t n = std::strlen(name);
    if (n >= width) n = width - 1;
    std::memcpy(field, name, n);
    field[n] = '\0';
}

struct MeshBuilder {
    std::vector<PmdVertex> vertices;
    std::vector<uint16_t> indices;

    // Returns the new vertex's index, which is what rings and triangles are built from. Indices
    // have 16 bits, so a mesh can hold at most 65536 vertices. The weight is the percentage that
    // goes to bone0; bone1 gets the rest.
    uint16_t Vertex(float x, float y, float z, float nx, float ny, float nz, float u, float v,
                    uint16_t bone0, uint16_t bone1, uint8_t weight, uint8_t edge) {
        PmdVertex vx{};
        vx.position[0] = x, vx.position[1] = y, vx.position[2] = z;
        vx.normal[0] = nx, vx.normal[1] = ny, vx.normal[2] = nz;
        vx.uv[0] = u, vx.uv[1] = v;
        vx.boneIndex[0] = bone0, vx.boneIndex[1] = bone1;
        vx.boneWeight = weight;
        vx.edgeFlag = edge;
        vertices.push_back(vx);
        return static_cast<uint16_t>(vertices.size() - 1);
    }
    void Triangle(uint16_t a, uint16_t b, uint16_t c) {
        indices.push_back(a);
        indices.push_back(b);
        indices.push_back(c);
    }
    // Quads between two rings of equal size, as two triangles each.
    void Band(const std::vector<uint16_t> &lower, const std::vector<uint16_t> &upper) {
        // The upper ring is indexed with the lower ring's count, so it must not be shorter.
        const std::size_t n = lower.size();
        for (std::size_t i = 0; i < n; ++i) {
            // Wraps round to close the tube: in a ring of 6, point 5 is joined to point 0. Such a
            // band has 12 triangles, or 36 indices.
            const std::size_t j = (i + 1) % n;
            Triangle(lower[i], upper[i], upper[j]);
            Triangle(lower[i], upper[j], lower[j]);
        }
    }
};

// Bones: a torso chain and a left arm with an IK controller.
enum : uint16_t {
    // The order here is also the row order in MakeBones and the order of the English names in
    // Extensions::Fill. A new bone has to go in at the same place in all three, ahead of
    // kBoneCount, which sizes both tables.
    kCenter, kUpperBody, kHead, kHeadTip, kArm, kElbow, kWrist, kHandTip, kArmIk, kArmIkTip,
    kBoneCount
};

std::vector<PmdBone> MakeBones() {
    struct Row {
        const char *name;
        int16_t parent;
        uint16_t tip;
        uint8_t type;
        uint16_t refer;
        float x, y, z;
    };
    // Parent -1 marks the root, and the type 7 rows end a chain with tip 0. Arm, elbow and wrist
    // refer to the IK controller, which stands exactly on the wrist at x 1.3, y 1.8, so the arm is
    // at rest in the pose the mesh is built in.
    const Row rows[kBoneCount] = {
        {"\x83\x5a\x83\x93\x83\x5e\x81\x5b", -1, kUpperBody, 1, 0, 0, 0, 0},       // センター
        {"\x8f\xe3\x94\xbc\x90\x67", kCenter, kHead, 0, 0, 0, 1.0f, 0},            // 上半身
        {"\x93\xaa", kUpperBody, kHeadTip, 0, 0, 0, 2.0f, 0},                      // 頭
        {"\x93\xaa\x90\xe6", kHead, 0, 7, 0, 0, 2.6f, 0},                          // 頭先
        {"\x8d\xb6\x98\x72", kUpperBody, kElbow, 4, kArmIk, 0.3f, 1.8f, 0},        // 左腕
        {"\x8d\xb6\x82\xd0\x82\xb6", kArm, kWrist, 4, kArmIk, 0.8f, 1.8f, 0},      // 左ひじ
        {"\x8d\xb6\x8e\xe8\x8e\xf1", kElbow, kHandTip, 6, kArmIk, 1.3f, 1.8f, 0},  // 左手首
        {"\x8d\xb6\x8e\xe8\x90\xe6", kWrist, 0, 7, 0, 1.5f, 1.8f, 0},              // 左手先
        {"\x8d\xb6\x98\x72\x82\x68\x82\x6a", kCenter, kArmIkTip, 2, 0, 1.3f, 1.8f, 0},  // 左腕ＩＫ
        {"\x8d\xb6\x98\x72\x82\x68\x82\x6a\x90\xe6", kArmIk, 0, 7, 0, 1.3f, 1.8f, 0.3f},  // 左腕ＩＫ先
    };
    std::vector<PmdBone> bones(kBoneCount);
    for (int i = 0; i < kBoneCount; ++i) {
        SetName(bones[i].name, sizeof bones[i].name, rows[i].name);
        bones[i].parent = rows[i].parent;
        bones[i].tip = rows[i].tip;
        bones[i].type = rows[i].type;
        bones[i].refer = rows[i].refer;
        bones[i].head[0] = rows[i].x, bones[i].head[1] = rows[i].y, bones[i].head[2] = rows[i].z;
    }
    return bones;
}

// Leaves faceVertexCount at zero; the caller sets it once the index counts are known.
PmdSurface MakeSurface(float r, float g, float b, uint8_t toon, uint8_t edge, const char *texture) {
    PmdSurface s{};
    s.diffuse[0] = r, s.diffuse[1] = g, s.diffuse[2] = b;
    s.alpha = 1.0f;
    s.specularity = 12.0f;
    s.specular[0] = s.specular[1] = s.specular[2] = 0.2f;
    s.ambient[0] = r * 0.5f, s.ambient[1] = g * 0.5f, s.ambient[2] = b * 0.5f;
    s.toonIndex = toon;
    s.edgeFlag = edge;
    SetName(s.textureName, sizeof s.textureName, texture ? texture : "");
    // A surface without a texture gets a field of zeros throughout, instead of the filler SetName
    // leaves behind the terminator.
    if (!texture) std::memset(s.textureName, 0, sizeof s.textureName);
    return s;
}

// An 8 x 8 checker as a 24-bit BMP.
bool WriteTexture(const std::string &path, std::string *error) {
    // BMP rows are padded to a multiple of four bytes. A row here is 24 bytes and needs no
    // padding; a width that is not a multiple of 4 would. The whole file comes to 54 + 192 = 246
    // bytes.
    const int w = 8, h = 8, row = w * 3, size = 54 + row * h;
    std::string bmp(size, '\0');
    auto u32 = [&](int at, uint32_t v) {
        // Low byte first, as BMP stores its numbers.
        for (int i = 0; i < 4; ++i) bmp[at + i] = static_cast<char>(v >> (8 * i));
    };
    bmp[0] = 'B', bmp[1] = 'M';
    // File size, offset of the pixels, size of the info header, width and height. The positive
    // height means the rows run from the bottom up.
    u32(2, size), u32(10, 54), u32(14, 40), u32(18, w), u32(22, h);
    bmp[26] = 1, bmp[28] = 24;
    u32(34, row * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            // Neighbouring squares differ in the parity of x + y. Pixels are stored blue, green,
            // red, and red stays at 255, so the checker alternates a strong and a pale red.
            const unsigned char c = ((x + y) & 1) ? 0xF0 : 0x60;
            char *p = &bmp[54 + y * row + x * 3];
            p[0] = static_cast<char>(c), p[1] = static_cast<char>(c), p[2] = '\xFF';
        }
    return ReplaceFileWith(path, bmp, error);
}

// The English names, the standard toon textures, and physics: the head and
// the arm swing on rigid bodies jointed to the upper body, which follows
// its bone.
struct Extensions {
    // These vectors own the records Fill points the model at, so the object has to outlive the
    // model's use.
    std::vector<pmd::PmdEnglishName> bones, skins;
    std::vector<pmd::PmdBoneGroup> groups;
    std::vector<pmd::PmdRigidBody> bodies;
    std::vector<pmd::PmdJoint> joints;

    // Meant for one call on a fresh object, since a second one would append to the lists again.
    // The name lists must match the model's own: one for each bone, and one for each of the two
    // bone groups.
    void Fill(pmd::PmdModel &model) {
        model.extensionSections = pmd::kPmdJoints;
        model.englishFlag = 1;
        SetName(model.english.modelName, sizeof model.english.modelName, "Sample");
        SetName(model.english.comment, sizeof model.english.comment,
                "Sample model written by pmdlab.\nIn English.");
        const char *boneNames[kBoneCount] = {"center", "upper body", "head", "head tip", "left arm",
                                             "left elbow", "left wrist", "left hand tip",
                                             "left arm IK", "left arm IK tip"};
        for (const char *name : boneNames) bones.push_back(English(name));
        // Three names for four skins: the base skin has no English name.
        for (const char *name : {"brow up", "blink", "a"}) skins.push_back(English(name));
        groups.resize(2);
        SetName(groups[0].name, sizeof groups[0].name, "Torso\n");
        SetName(groups[1].name, sizeof groups[1].name, "Arm\n");
        for (int k = 0; k < pmd::kPmdToonCount; ++k) {
            char toon[16];
            // Index 0 becomes "toon01.bmp", since the files are numbered from 1.
            std::snprintf(toon, sizeof toon, "toon%02d.bmp", k + 1);
            SetName(model.toonNames[k].name, sizeof model.toonNames[k].name, toon);
        }
        // Shape 0 sphere, 2 capsule; mode 0 follows the bone, 1 is physics.
        bodies.push_back(Body("\x8f\xe3\x94\xbc\x90\x67", kUpperBody, 2, 0.3f, 0.6f, 0.5f, 0));  // 上半身
        bodies.push_back(Body("\x93\xaa", kHead, 0, 0.3f, 0.0f, 0.3f, 1));                        // 頭
        bodies.push_back(Body("\x8d\xb6\x98\x72", kArm, 2, 0.08f, 0.5f, 0.0f, 1));              // 左腕
        // Joints name bodies by their position in the list: 0 upper body, 1 head, 2 arm. Both
        // joints therefore hang from the one body that follows its bone, and reordering the bodies
        // would rewire them.
        joints.push_back(Joint("\x93\xaa", 0, 1, 0, 2.0f));               // 頭
        joints.push_back(Joint("\x8d\xb6\x98\x72", 0, 2, 0.3f, 1.8f));  // 左腕
        // The pointers are taken after the last push_back, because a growing vector may move its
        // records.
        model.englishBoneNames = bones.data();
        model.englishSkinNames = skins.data();
        model.englishGroupNames = groups.data();
        model.rigidBodies = bodies.data();
        model.rigidBodyCount = static_cast<uint32_t>(bodies.size());
        model.joints = joints.data();
        model.jointCount = static_cast<uint32_t>(joints.size());
    }

    static pmd::PmdEnglishName English(const char *name) {
        pmd::PmdEnglishName english;
        SetName(english.name, sizeof english.name, name);
        return english;
    }
    static pmd::PmdRigidBody Body(const char *name, uint16_t bone, uint8_t shape, float radius,
                                  float length, float up, uint8_t mode) {
        pmd::PmdRigidBody body{};
        SetName(body.name, sizeof body.name, name);
        body.bone = bone;
        body.group = mode;
        // Clears the bit of the body's own group: mode 0 gives 0xFFFE and mode 1 gives 0xFFFD.
        // Head and arm share group 1 and so leave each other out.
        body.mask = static_cast<uint16_t>(~(1u << mode));
        body.shape = shape;
        body.size[0] = radius, body.size[1] = length;
        body.position[1] = up;
        body.mass = 1.0f;
        body.linearDamping = body.angularDamping = 0.5f;
        body.friction = 0.5f;
        body.mode = mode;
        return body;
    }
    // The position is that of the bone the joint sits on, repeated from MakeBones: y 2.0 for the
    // head, x 0.3 and y 1.8 for the arm. Moving a bone there means moving its joint too.
    static pmd::PmdJoint Joint(const char *name, uint32_t a, uint32_t b, float x, float y) {
        pmd::PmdJoint joint{};
        SetName(joint.name, sizeof joint.name, name);
        joint.bodyA = a, joint.bodyB = b;
        joint.position[0] = x, joint.position[1] = y;
        for (int k = 0; k < 3; ++k) {
            joint.angularMin[k] = -0.5f;
            joint.angularMax[k] = 0.5f;
        }
        return joint;
    }
};

}  // namespace

// The error pointer must not be null, as it is written without a check. When only the texture
// fails, the result is false although the model file is already in place.
bool WriteSampleModel(const std::string &pmdPath, std::string *error) {
    MeshBuilder mesh;
    const int ringSize = 6;
    const float radius = 0.3f;
    // Torso rings from the hips to the neck, weighted along the torso chain.
    struct RingSpec {
        float y;
        uint16_t bone0, bone1;
        uint8_t weight;
    };
    // Going up, the rings pass from the centre to the upper body to the head. At y 0.5 the split
    // is 53 to 47, so a bend is spread over a ring, while a weight of 100 follows the first bone
    // alone.
    const RingSpec torso[] = {{0.0f, kCenter, kUpperBody, 100}, {0.5f, kCenter, kUpperBody, 53},
                              {1.0f, kUpperBody, kCenter, 100}, {1.5f, kUpperBody, kHead, 80},
                              {2.0f, kHead, kUpperBody, 59}};
    std::vector<std::vector<uint16_t>> rings;
    for (const RingSpec &spec : torso) {
        std::vector<uint16_t> ring;
        for (int i = 0; i < ringSize; ++i) {
            const float a = 2 * kPi * i / ringSize;
            const float nx = std::cos(a), nz = std::sin(a);
            // The normal points straight out from the axis. The texture's v falls from 1 at the
            // hips to about 0.23 at the top ring, and the cap has 0.
            ring.push_back(mesh.Vertex(radius * nx, spec.y, radius * nz, nx, 0, nz,
                                       static_cast<float>(i) / ringSize, 1 - spec.y / 2.6f,
                                       spec.bone0, spec.bone1, spec.weight, 1));
        }
        rings.push_back(ring);
    }
    // Vertex 30, after five rings of six.
    const uint16_t cap = mesh.Vertex(0, 2.6f, 0, 0, 1, 0, 0.5f, 0, kHead, 0, 100, 0);
    // Stops one band short: of the four gaps between five rings only three belong to the torso,
    // which makes 3 * 36 = 108 indices.
    for (std::size_t r = 0; r + 2 < rings.size(); ++r) mesh.Band(rings[r], rings[r + 1]);
    const uint32_t torsoIndices = static_cast<uint32_t>(mesh.indices.size());
    // Head: the last band and the cap carry the textured material.
    mesh.Band(rings[rings.size() - 2], rings.back());
    // Six triangles close the top ring to the cap; with the band below they make 36 + 18 = 54 head
    // indices.
    for (int i = 0; i < ringSize; ++i)
        mesh.Triangle(rings.back()[i], cap, rings.back()[(i + 1) % ringSize]);
    const uint32_t headIndices = static_cast<uint32_t>(mesh.indices.size()) - torsoIndices;
    // Left arm along +x, weighted along the arm chain.
    const struct {
        float x;
        uint16_t bone0, bone1;
        uint8_t weight;
    } arm[] = {{0.3f, kArm, kUpperBody, 70}, {0.8f, kElbow, kArm, 50}, {1.3f, kWrist, kElbow, 90},
               {1.5f, kWrist, 0, 100}};
    std::vector<std::vector<uint16_t>> armRings;
    for (const auto &spec : arm) {
        std::vector<uint16_t> ring;
        for (int i = 0; i < 4; ++i) {
            const float a = 2 * kPi * i / 4;
            // The arm runs along x, so its rings and normals lie in the y-z plane, starting at the
            // top.
            const float ny = std::cos(a), nz = std::sin(a);
            ring.push_back(mesh.Vertex(spec.x, 1.8f + 0.08f * ny, 0.08f * nz, 0, ny, nz, 0.25f * i,
                                       spec.x / 1.5f, spec.bone0, spec.bone1, spec.weight, 0));
        }
        armRings.push_back(ring);
    }
    for (std::size_t r = 0; r + 1 < armRings.size(); ++r) mesh.Band(armRings[r], armRings[r + 1]);
    const uint32_t armIndices =
        static_cast<uint32_t>(mesh.indices.size()) - torsoIndices - headIndices;

    std::vector<PmdSurface> surfaces = {
        MakeSurface(0.9f, 0.75f, 0.65f, 1, 1, nullptr),
        MakeSurface(1.0f, 1.0f, 1.0f, 255, 0, kSampleTextureName),
        MakeSurface(0.3f, 0.4f, 0.8f, 2, 1, nullptr),
    };
    // Surfaces claim the index list in order, each the next faceVertexCount entries, so the counts
    // must add up to the whole: 108 + 54 + 72 = 234.
    surfaces[0].faceVertexCount = torsoIndices;
    surfaces[1].faceVertexCount = headIndices;
    surfaces[2].faceVertexCount = armIndices;

    std::vector<PmdBone> bones = MakeBones();

    // IK: the controller pulls the wrist; the elbow and arm follow.
    std::vector<uint16_t> chain = {kElbow, kArm};
    pmd::PmdIkChain ik{};
    ik.head.root = kArmIk;
    ik.head.tip = kWrist;
    ik.head.chainLength = static_cast<uint8_t>(chain.size());
    ik.head.param1 = 15;
    ik.head.param2 = 0.5f;
    ik.chain = chain.data();

    // Skins: the base lists the head ring and the cap; morphs move some of them.
    const std::vector<uint16_t> &head = rings.back();
    std::vector<pmd::PmdSkinPoint> base;
    for (uint16_t v : head) {
        float p[3];  // packed records: copy, never point at their floats
        std::memcpy(p, mesh.vertices[v].position, sizeof p);
        base.push_back({v, {p[0], p[1], p[2]}});
    }
    base.push_back({cap, {0, 2.6f, 0}});
    // In a morph the number counts into the base list, not the vertices, and the floats are an
    // offset. Entry 6 is the cap, raised here by 0.1; entries 0 to 5 are the head ring.
    std::vector<pmd::PmdSkinPoint> brow = {{6, {0, 0.1f, 0}}};
    std::vector<pmd::PmdSkinPoint> blink = {{1, {0, -0.05f, 0}}, {2, {0, -0.05f, 0}}};
    std::vector<pmd::PmdSkinPoint> mouth = {{4, {0, -0.08f, 0.02f}}, {5, {0, -0.08f, 0.02f}}};
    struct SkinSpec {
        const char *name;
        uint8_t type;
        std::vector<pmd::PmdSkinPoint> *points;
    };
    SkinSpec skinSpecs[] = {
        {"base", 0, &base},
        {"\x94\xfb\x8f\xe3", 1, &brow},                   // 眉上
        {"\x82\xdc\x82\xce\x82\xbd\x82\xab", 2, &blink},  // まばたき
        {"\x82\xa0", 3, &mouth},                          // あ
    };
    std::vector<pmd::PmdSkin> skins;
    for (SkinSpec &spec : skinSpecs) {
        pmd::PmdSkin skin{};
        SetName(skin.head.name, sizeof skin.head.name, spec.name);
        skin.head.type = spec.type;
        skin.head.pointCount = static_cast<uint32_t>(spec.points->size());
        skin.points = spec.points->data();
        skins.push_back(skin);
    }
    // Positions in the skin list; the base, 0, is left out.
    std::vector<uint16_t> skinDisplay = {1, 2, 3};

    std::vector<pmd::PmdBoneGroup> groups(2);
    SetName(groups[0].name, sizeof groups[0].name, "\x91\xcc\x8a\xb2\n");  // 体幹
    SetName(groups[1].name, sizeof groups[1].name, "\x98\x72\n");          // 腕
    // Groups are counted from 1 here, so 1 means groups[0], the torso.
    std::vector<pmd::PmdBoneDisplay> display = {
        {kUpperBody, 1}, {kHead, 1}, {kArm, 2}, {kElbow, 2}, {kArmIk, 2}};

    // A bare model, not a PmdDocument: that one's destructor would pass these borrowed pointers to
    // PmdFreeModel.
    pmd::PmdModel model{};
    model.vertices = mesh.vertices.data();
    model.vertexCount = static_cast<uint32_t>(mesh.vertices.size());
    model.indices = mesh.indices.data();
    model.indexCount = static_cast<uint32_t>(mesh.indices.size());
    model.surfaces = surfaces.data();
    model.surfaceCount = static_cast<uint32_t>(surfaces.size());
    model.bones = bones.data();
    model.boneCount = static_cast<uint16_t>(bones.size());
    model.ikChains = &ik;
    model.ikCount = 1;
    model.skins = skins.data();
    model.skinCount = static_cast<uint16_t>(skins.size());
    model.skinDisplay = skinDisplay.data();
    model.skinDisplayCount = static_cast<uint8_t>(skinDisplay.size());
    model.boneGroups = groups.data();
    model.boneGroupCount = static_cast<uint8_t>(groups.size());
    model.boneDisplay = display.data();
    model.boneDisplayCount = static_cast<uint32_t>(display.size());
    Extensions extensions;
    extensions.Fill(model);

    pmd::PmdHeader header = pmd::PMD_HEADER_TEMPLATE;
    SetName(header.modelName, sizeof header.modelName, "\x83\x54\x83\x93\x83\x76\x83\x8b");  // サンプル
    SetName(header.comment, sizeof header.comment,
            "Sample model written by pmdlab.\n"
            "Two bone chains, one IK chain, three morphs.\n\tFree to use.");

    // Cleared first so that a failure without a system error does not report a stale one, and
    // saved right after, before building the message can change it.
    errno = 0;
    if (pmd::PmdWriteFile(pmdPath.c_str(), &header, &model) != 0) {
        const int saved = errno;
        *error = "cannot write " + pmdPath + ": " + WriteProblem(pmdPath, saved, 0);
        return false;
    }
    // Keeps the separator: "out/a.pmd" gives "out/", while a bare file name gives an empty
    // directory and so the current one.
    const std::size_t slash = pmdPath.find_last_of("/\\");
    const std::string dir = slash == std::string::npos ? std::string() : pmdPath.substr(0, slash + 1);
    return WriteTexture(dir + kSampleTextureName, error);
}

}  // namespace pmdlab
