// The PMD model in memory: every record packed exactly as on disk, so that a
// section is read or written as one block.
#ifndef PMD_PMD_MODEL_H
#define PMD_PMD_MODEL_H

#include <cstddef>
#include <cstdint>

namespace pmd {

#pragma pack(push, 1)

struct PmdHeader {
    char magic[3];       // "Pmd"
    float version;       // 1.0
    char modelName[20];  // Shift-JIS
    char comment[256];   // Shift-JIS, may hold line feeds and tabs
};

struct PmdVertex {
    float position[3];
    float normal[3];
    float uv[2];
    uint16_t boneIndex[2];
    uint8_t boneWeight;  // percent of boneIndex[0]
    uint8_t edgeFlag;
};

struct PmdSurface {
    float diffuse[3];
    float alpha;
    float specularity;
    float specular[3];
    float ambient[3];
    uint8_t toonIndex;
    uint8_t edgeFlag;
    uint32_t faceVertexCount;  // unaligned on disk
    char textureName[20];
};

struct PmdBone {
    char name[20];
    int16_t parent;  // -1: none
    uint16_t tip;    // 0: none
    uint8_t type;
    uint16_t refer;
    float head[3];
};

// The 11 bytes on disk, followed there by chainLength uint16 entries.
struct PmdIkChainHead {
    uint16_t root;
    uint16_t tip;
    uint8_t chainLength;
    uint16_t param1;
    float param2;
};

struct PmdSkinPoint {
    uint32_t index;
    float offset[3];
};

// The 25 bytes on disk, followed there by pointCount PmdSkinPoint records.
struct PmdSkinHead {
    char name[20];
    uint32_t pointCount;
    uint8_t type;
};

struct PmdBoneGroup {
    char name[50];
};

struct PmdBoneDisplay {
    uint16_t bone;
    uint8_t group;  // 1-based bone group number
};

// The extension sections after the bone display list.

// English model name and comment, after the English flag.
struct PmdEnglishHeader {
    char modelName[20];
    char comment[256];
};

// An English bone or skin name.
struct PmdEnglishName {
    char name[20];
};

struct PmdToonName {
    char name[100];
};

struct PmdRigidBody {
    char name[20];
    uint16_t bone;  // 0xFFFF: none
    uint8_t group;
    uint16_t mask;  // groups it does not collide with
    uint8_t shape;
    float size[3];
    float position[3];  // from the head of its bone
    float rotation[3];
    float mass;
    float linearDamping;
    float angularDamping;
    float restitution;
    float friction;
    uint8_t mode;
};

struct PmdJoint {
    char name[20];
    uint32_t bodyA;  // rigid body indices
    uint32_t bodyB;
    float position[3];
    float rotation[3];
    float linearMin[3];
    float linearMax[3];
    float angularMin[3];
    float angularMax[3];
    float springLinear[3];
    float springAngular[3];
};

#pragma pack(pop)

static_assert(sizeof(PmdHeader) == 283, "PMD header is 283 bytes");
static_assert(offsetof(PmdHeader, version) == 3, "version at 3");
static_assert(offsetof(PmdHeader, modelName) == 7, "model name at 7");
static_assert(offsetof(PmdHeader, comment) == 27, "comment at 27");
static_assert(sizeof(PmdVertex) == 38, "PMD vertex is 38 bytes");
static_assert(offsetof(PmdVertex, uv) == 24, "uv at 24");
static_assert(offsetof(PmdVertex, boneIndex) == 32, "bone indices at 32");
static_assert(offsetof(PmdVertex, edgeFlag) == 37, "edge flag at 37");
static_assert(sizeof(PmdSurface) == 70, "PMD surface is 70 bytes");
static_assert(offsetof(PmdSurface, toonIndex) == 44, "toon index at 44");
static_assert(offsetof(PmdSurface, faceVertexCount) == 46, "face vertex count at 46");
static_assert(offsetof(PmdSurface, textureName) == 50, "texture name at 50");
static_assert(sizeof(PmdBone) == 39, "PMD bone is 39 bytes");
static_assert(offsetof(PmdBone, parent) == 20, "parent at 20");
static_assert(offsetof(PmdBone, type) == 24, "type at 24");
static_assert(offsetof(PmdBone, refer) == 25, "refer at 25");
static_assert(offsetof(PmdBone, head) == 27, "head at 27");
static_assert(sizeof(PmdIkChainHead) == 11, "IK record head is 11 bytes");
static_assert(offsetof(PmdIkChainHead, chainLength) == 4, "chain length at 4");
static_assert(offsetof(PmdIkChainHead, param2) == 7, "param2 at 7");
static_assert(sizeof(PmdSkinHead) == 25, "skin head is 25 bytes");
static_assert(offsetof(PmdSkinHead, pointCount) == 20, "point count at 20");
static_assert(offsetof(PmdSkinHead, type) == 24, "skin type at 24");
static_assert(sizeof(PmdSkinPoint) == 16, "skin point is 16 bytes");
static_assert(sizeof(PmdBoneGroup) == 50, "bone group is 50 bytes");
static_assert(sizeof(PmdBoneDisplay) == 3, "bone display entry is 3 bytes");
static_assert(sizeof(PmdEnglishHeader) == 276, "English header is 276 bytes");
static_assert(sizeof(PmdEnglishName) == 20, "English name is 20 bytes");
static_assert(sizeof(PmdToonName) == 100, "toon texture name is 100 bytes");
static_assert(sizeof(PmdRigidBody) == 83, "rigid body is 83 bytes");
static_assert(offsetof(PmdRigidBody, bone) == 20, "rigid body bone at 20");
static_assert(offsetof(PmdRigidBody, mask) == 23, "non-collision mask at 23");
static_assert(offsetof(PmdRigidBody, size) == 26, "shape size at 26");
static_assert(offsetof(PmdRigidBody, mass) == 62, "mass at 62");
static_assert(offsetof(PmdRigidBody, mode) == 82, "mode at 82");
static_assert(sizeof(PmdJoint) == 124, "joint is 124 bytes");
static_assert(offsetof(PmdJoint, position) == 28, "joint position at 28");
static_assert(offsetof(PmdJoint, springAngular) == 112, "angular spring at 112");

// How far a file goes into the extension sections: each holds the ones
// before it.
enum PmdExtension : uint8_t {
    kPmdNoExtension = 0,
    kPmdEnglish = 1,     // the English flag, and the names when it is set
    kPmdToons = 2,       // ten toon texture names
    kPmdRigidBodies = 3,
    kPmdJoints = 4,
};
constexpr int kPmdToonCount = 10;

// An IK record: its head and the chain it owns.
struct PmdIkChain {
    PmdIkChainHead head;
    uint16_t *chain;  // head.chainLength entries, or null
};

// A skin (morph): its head and the points it owns.
struct PmdSkin {
    PmdSkinHead head;
    PmdSkinPoint *points;  // head.pointCount entries, or null
};

// One file's sections except the header. Arrays with count 0 are null.
struct PmdModel {
    PmdVertex *vertices;
    uint16_t *indices;
    PmdSurface *surfaces;
    PmdBone *bones;
    PmdIkChain *ikChains;
    PmdSkin *skins;
    uint16_t *skinDisplay;
    PmdBoneGroup *boneGroups;
    PmdBoneDisplay *boneDisplay;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint32_t surfaceCount;
    uint32_t boneDisplayCount;
    uint16_t boneCount;
    uint16_t ikCount;
    uint16_t skinCount;
    uint8_t skinDisplayCount;
    uint8_t boneGroupCount;

    // Extension sections: only those up to extensionSections are in the file.
    uint8_t extensionSections;  // a PmdExtension
    uint8_t englishFlag;        // non-zero: the English names follow it
    PmdEnglishHeader english;
    PmdEnglishName *englishBoneNames;  // boneCount entries when englishFlag is set
    PmdEnglishName *englishSkinNames;  // skinCount - 1 (the base skin has none)
    PmdBoneGroup *englishGroupNames;   // boneGroupCount
    PmdToonName toonNames[kPmdToonCount];
    PmdRigidBody *rigidBodies;
    PmdJoint *joints;
    uint32_t rigidBodyCount;
    uint32_t jointCount;
};

// English skin names in a file: one for every skin but the base.
inline uint32_t EnglishSkinCount(const PmdModel &m) { return m.skinCount > 0 ? m.skinCount - 1u : 0u; }

// The header the exporter starts from: "Pmd", 1.0, then zeros.
extern const PmdHeader PMD_HEADER_TEMPLATE;

}  // namespace pmd

#endif
