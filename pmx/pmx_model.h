// The PMX model in memory: one record per file record, every field as the
// file holds it, so a model read and written again gives the same bytes.
// Texts are UTF-8 whatever the file's encoding (a lone UTF-16 surrogate is
// kept as its three-byte form, so it too comes back). Indices of the signed
// kinds are sign-extended: -1 is none, and any other value outside the table
// names nothing (check reports it; every consumer must test it).
#ifndef PMX_PMX_MODEL_H
#define PMX_PMX_MODEL_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pmx {

constexpr float kVersion20 = 2.0f;
constexpr float kVersion21 = 2.1f;  // 0x40066666 on disk

enum Encoding : uint8_t { kUtf16 = 0, kUtf8 = 1 };

// The header: magic, version, the globals, the model info.
struct Header {
    uint8_t magic4 = ' ';  // the byte after "PMX"; kept as read
    float version = kVersion20;
    uint8_t encoding = kUtf16;
    uint8_t additionalUvCount = 0;  // 0..4
    uint8_t vertexIndexSize = 1;    // 1, 2 or 4 each
    uint8_t textureIndexSize = 1;
    uint8_t materialIndexSize = 1;
    uint8_t boneIndexSize = 1;
    uint8_t morphIndexSize = 1;
    uint8_t rigidBodyIndexSize = 1;
    // Globals past the eight known ones (a globals count above 8), kept so
    // the file comes back as it was.
    std::vector<uint8_t> extraGlobals;

    std::string name, nameEnglish;
    std::string comment, commentEnglish;
};

enum DeformType : uint8_t { kBdef1 = 0, kBdef2 = 1, kBdef4 = 2, kSdef = 3, kQdef = 4 };

// The file holds bones[0] for BDEF1; bones[0..1] and weights[0] (bone 0's
// share) for BDEF2 and SDEF; all four of each for BDEF4 and QDEF. The reader
// fills the shares the file implies (BDEF1: weights[0] = 1; BDEF2/SDEF:
// weights[1] = 1 - weights[0]) and -1 / 0 in unused slots; the writer writes
// only what the file holds.
struct Vertex {
    float position[3] = {0, 0, 0};
    float normal[3] = {0, 0, 0};
    float uv[2] = {0, 0};
    float edgeScale = 1.0f;
    int32_t bones[4] = {-1, -1, -1, -1};
    float weights[4] = {0, 0, 0, 0};
    uint8_t deform = kBdef1;  // a DeformType
};

// SDEF centre and the two reference points, model space.
struct Sdef {
    float c[3] = {0, 0, 0};
    float r0[3] = {0, 0, 0};
    float r1[3] = {0, 0, 0};
};

enum MaterialFlag : uint8_t {
    kDoubleSided = 0x01,
    kGroundShadow = 0x02,
    kSelfShadowMap = 0x04,
    kSelfShadow = 0x08,
    kEdge = 0x10,
    kVertexColour = 0x20,  // 2.1
    kPointDraw = 0x40,     // 2.1
    kLineDraw = 0x80,      // 2.1
};

struct Material {
    std::string name, nameEnglish;
    float diffuse[4] = {1, 1, 1, 1};
    float specular[3] = {0, 0, 0};
    float specularPower = 0;
    float ambient[3] = {0, 0, 0};
    uint8_t flags = 0;
    float edgeColour[4] = {0, 0, 0, 1};
    float edgeSize = 1.0f;
    int32_t texture = -1;        // texture index, -1 none
    int32_t sphereTexture = -1;  // texture index, -1 none
    uint8_t sphereMode = 0;      // 0 off, 1 multiply, 2 add, 3 sub-texture
    uint8_t toonKind = 0;        // 1 shared; anything else: own texture
    // toonKind 1: 0..9 for toon01..toon10 (one byte on disk); otherwise a
    // texture index, -1 none.
    int32_t toon = -1;
    std::string memo;
    int32_t indexCount = 0;  // face indices drawn with it
};

enum BoneFlag : uint16_t {
    kTailIsBone = 0x0001,
    kRotatable = 0x0002,
    kMovable = 0x0004,
    kVisible = 0x0008,
    kOperable = 0x0010,
    kIk = 0x0020,
    kLocalInherit = 0x0080,
    kInheritRotation = 0x0100,
    kInheritTranslation = 0x0200,
    kFixedAxis = 0x0400,
    kLocalAxes = 0x0800,
    kAfterPhysics = 0x1000,
    kExternalParent = 0x2000,
};

struct IkLink {
    int32_t bone = -1;
    uint8_t hasLimits = 0;  // 1: the limits are in the file (any other value: not)
    float min[3] = {0, 0, 0};
    float max[3] = {0, 0, 0};
};

// Fields beyond name, position, parent, layer and flags are in the file only
// when their flag is set; otherwise they keep their defaults.
struct Bone {
    std::string name, nameEnglish;
    float position[3] = {0, 0, 0};
    int32_t parent = -1;
    int32_t layer = 0;
    uint16_t flags = kRotatable | kVisible | kOperable;
    int32_t tailBone = -1;                // kTailIsBone
    float tailOffset[3] = {0, 0, 0};      // without kTailIsBone
    int32_t inheritParent = -1;           // kInheritRotation or kInheritTranslation
    float inheritRatio = 0;
    float fixedAxis[3] = {0, 0, 0};       // kFixedAxis
    float localX[3] = {1, 0, 0};          // kLocalAxes
    float localZ[3] = {0, 0, 1};
    int32_t externalKey = 0;              // kExternalParent
    int32_t ikTarget = -1;                // kIk: the block below
    int32_t ikLoopCount = 0;
    float ikLimitAngle = 0;
    std::vector<IkLink> ikLinks;
};

enum MorphType : uint8_t {
    kGroupMorph = 0,
    kVertexMorph = 1,
    kBoneMorph = 2,
    kUvMorph = 3,
    kUv1Morph = 4,  // additional UV 1..4: 4..7
    kUv4Morph = 7,
    kMaterialMorph = 8,
    kFlipMorph = 9,      // 2.1
    kImpulseMorph = 10,  // 2.1
};

// Group and flip morphs.
struct GroupOffset {
    int32_t morph = -1;
    float ratio = 0;
};

struct VertexOffset {
    uint32_t vertex = 0;
    float offset[3] = {0, 0, 0};
};

struct BoneOffset {
    int32_t bone = -1;
    float translation[3] = {0, 0, 0};
    float rotation[4] = {0, 0, 0, 1};  // quaternion x y z w
};

// UV and additional UV morphs.
struct UvOffset {
    uint32_t vertex = 0;
    float offset[4] = {0, 0, 0, 0};
};

struct MaterialOffset {
    int32_t material = -1;  // -1: every material
    uint8_t operation = 0;  // 0 multiply, 1 add
    float diffuse[4] = {0, 0, 0, 0};
    float specular[3] = {0, 0, 0};
    float specularPower = 0;
    float ambient[3] = {0, 0, 0};
    float edgeColour[4] = {0, 0, 0, 0};
    float edgeSize = 0;
    float textureTint[4] = {0, 0, 0, 0};
    float sphereTint[4] = {0, 0, 0, 0};
    float toonTint[4] = {0, 0, 0, 0};
};

struct ImpulseOffset {
    int32_t rigidBody = -1;
    uint8_t local = 0;
    float velocity[3] = {0, 0, 0};
    float torque[3] = {0, 0, 0};
};

// Only the list of the morph's type is written; the others stay empty.
struct Morph {
    std::string name, nameEnglish;
    uint8_t panel = 4;  // 0 hidden, 1 eyebrow, 2 eye, 3 mouth, 4 other
    uint8_t type = kVertexMorph;
    std::vector<GroupOffset> groups;  // group and flip
    std::vector<VertexOffset> vertices;
    std::vector<BoneOffset> bones;
    std::vector<UvOffset> uvs;  // UV and additional UV 1..4
    std::vector<MaterialOffset> materials;
    std::vector<ImpulseOffset> impulses;
};

struct FrameElement {
    uint8_t target = 0;  // 0 bone; anything else a morph
    int32_t index = -1;
};

struct DisplayFrame {
    std::string name, nameEnglish;
    uint8_t special = 0;
    std::vector<FrameElement> elements;
};

struct RigidBody {
    std::string name, nameEnglish;
    int32_t bone = -1;
    uint8_t group = 0;
    uint16_t mask = 0xFFFF;
    uint8_t shape = 0;  // 0 sphere, 1 box, 2 capsule
    float size[3] = {0, 0, 0};
    float position[3] = {0, 0, 0};  // model space
    float rotation[3] = {0, 0, 0};
    float mass = 1;
    float linearDamping = 0;
    float angularDamping = 0;
    float restitution = 0;
    float friction = 0;
    uint8_t mode = 0;  // 0 follow bone, 1 physics, 2 physics + bone position
};

struct Joint {
    std::string name, nameEnglish;
    uint8_t type = 0;  // 0 spring 6DOF; 1..5 are 2.1
    int32_t bodyA = -1;
    int32_t bodyB = -1;
    float position[3] = {0, 0, 0};
    float rotation[3] = {0, 0, 0};
    float linearMin[3] = {0, 0, 0};
    float linearMax[3] = {0, 0, 0};
    float angularMin[3] = {0, 0, 0};
    float angularMax[3] = {0, 0, 0};
    float springLinear[3] = {0, 0, 0};
    float springAngular[3] = {0, 0, 0};
};

struct SoftAnchor {
    int32_t rigidBody = -1;
    uint32_t vertex = 0;
    uint8_t nearMode = 0;
};

struct SoftBody {
    std::string name, nameEnglish;
    uint8_t shape = 0;  // 0 triangle mesh, 1 rope
    int32_t material = -1;
    uint8_t group = 0;
    uint16_t mask = 0xFFFF;
    uint8_t flags = 0;
    int32_t bendingDistance = 0;
    int32_t clusterCount = 0;
    float totalMass = 0;
    float margin = 0;
    int32_t aeroModel = 0;
    float config[12] = {};
    float cluster[6] = {};
    int32_t iterations[4] = {};
    // LST, AST, VST: readers disagree on float or integer, so the raw bits.
    uint32_t materialCoefficients[3] = {};
    std::vector<SoftAnchor> anchors;
    std::vector<uint32_t> pins;  // vertex indices
};

struct Model {
    Header header;
    std::vector<Vertex> vertices;
    // One per vertex when any vertex is SDEF, else empty.
    std::vector<Sdef> sdef;
    // header.additionalUvCount x, x y z w each, per vertex in vertex order.
    std::vector<float> additionalUvs;
    std::vector<uint32_t> indices;  // face indices, three per triangle
    std::vector<std::string> textures;
    std::vector<Material> materials;
    std::vector<Bone> bones;
    std::vector<Morph> morphs;
    std::vector<DisplayFrame> frames;
    std::vector<RigidBody> rigidBodies;
    std::vector<Joint> joints;
    std::vector<SoftBody> softBodies;
    // A 2.1 file may end after the joints; the section is written for 2.1
    // when this is set or there are soft bodies.
    bool softBodySection = true;
    // Bytes after the last section, kept so they come back.
    std::vector<uint8_t> trailing;
};

// The offsets of the morph's type.
std::size_t OffsetCount(const Morph &morph);

// Additional UV which (0..count-1) of a vertex: four floats.
inline const float *AdditionalUv(const Model &m, std::size_t vertex, unsigned which) {
    return &m.additionalUvs[(vertex * m.header.additionalUvCount + which) * 4];
}

// True when the model holds what only 2.1 can say: QDEF, material flags
// 0x20-0x80, flip or impulse morphs, joint types 1-5, soft bodies.
bool UsesVersion21(const Model &model);

// Index sizes as readers take best: the smallest that holds each count
// (vertex 1 up to 255, 2 up to 65535; the signed kinds 1 up to 127, 2 up to
// 32767; else 4).
uint8_t VertexIndexSize(std::size_t count);
uint8_t SignedIndexSize(std::size_t count);

// The header for a model made from scratch: 2.0 unless it uses 2.1, UTF-16LE,
// the smallest index sizes, eight globals. Names and comments stay.
void StandardLayout(Model *model);

}  // namespace pmx

#endif
