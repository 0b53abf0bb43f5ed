#include "tests/support/pmx_samples.h"

#include <algorithm>

namespace pmxsamples {

namespace {

pmx::Bone NewBone(const char *name, float y, int32_t parent, uint16_t flags) {
    pmx::Bone b;
    b.name = name;
    b.position[1] = y;
    b.parent = parent;
    b.flags = flags;
    return b;
}

pmx::Vertex NewVertex(float x, float y, uint8_t deform) {
    pmx::Vertex v;
    v.position[0] = x;
    v.position[1] = y;
    v.uv[0] = 0.25f;
    v.uv[1] = 0.75f;
    v.normal[2] = 1.0f;
    v.deform = deform;
    return v;
}

}  // namespace

pmx::Model SmallModel() {
    using namespace pmx;
    Model m;
    m.header.name = "小さな";
    m.header.nameEnglish = "Small";
    m.header.comment = "line one\r\nline two";
    m.header.additionalUvCount = 1;
    const uint16_t shown = kRotatable | kVisible | kOperable;
    m.bones.push_back(NewBone("センター", 0, -1, shown | kMovable));
    m.bones.push_back(NewBone("左ひざ", 5, 0, shown | kTailIsBone));
    m.bones[1].tailBone = 2;
    m.bones.push_back(NewBone("左足首", 1, 1, shown));
    m.bones[2].tailOffset[2] = -1.0f;
    m.bones.push_back(NewBone("左足ＩＫ", 1, 0, shown | kMovable | kIk));
    m.bones[3].nameEnglish = "leg IK_L";
    m.bones[3].ikTarget = 2;
    m.bones[3].ikLoopCount = 40;
    m.bones[3].ikLimitAngle = 2.0f;
    m.bones[3].ikLinks.resize(1);
    m.bones[3].ikLinks[0].bone = 1;
    m.bones[3].ikLinks[0].hasLimits = 1;
    m.bones[3].ikLinks[0].min[0] = -3.0f;

    m.vertices.push_back(NewVertex(0, 0, kBdef1));
    m.vertices[0].bones[0] = 0;
    m.vertices[0].edgeScale = 0.0f;
    m.vertices.push_back(NewVertex(1, 0, kBdef2));
    m.vertices[1].bones[0] = 2;  // the file's slot order: the higher bone first
    m.vertices[1].bones[1] = 1;
    m.vertices[1].weights[0] = 0.25f;
    m.vertices[1].weights[1] = 0.75f;
    m.vertices[1].edgeScale = 0.5f;
    m.vertices.push_back(NewVertex(0, 1, kBdef4));
    const int32_t four[4] = {0, 1, 2, 0};
    const float shares[4] = {0.5f, 0.25f, 0.25f, 0.0f};
    std::copy(four, four + 4, m.vertices[2].bones);
    std::copy(shares, shares + 4, m.vertices[2].weights);
    m.vertices.push_back(NewVertex(1, 1, kSdef));
    m.vertices[3].bones[0] = 1;
    m.vertices[3].bones[1] = 2;
    m.vertices[3].weights[0] = 1.0f;
    m.vertices[3].weights[1] = 0.0f;
    m.sdef.resize(4);
    m.sdef[3].c[1] = 3.0f;
    m.sdef[3].r1[0] = 7.0f;
    m.additionalUvs.assign(16, 0.0f);
    m.additionalUvs[4 * 2 + 3] = 0.5f;  // vertex 2, w
    m.indices = {0, 1, 2, 1, 3, 2};

    m.textures = {"tex\\skin.png", "toon_own.bmp"};
    Material a;
    a.name = "肌";
    a.diffuse[3] = 0.5f;
    a.specularPower = 64;
    a.flags = kEdge | kDoubleSided;
    a.texture = 0;
    a.toonKind = 1;
    a.toon = 2;
    a.indexCount = 3;
    Material b = a;
    b.name = "服";
    b.flags = 0;
    b.texture = -1;
    b.toonKind = 0;
    b.toon = 1;
    b.memo = "memo\r\n";
    m.materials = {a, b};

    Morph smile;
    smile.name = "笑い";
    smile.panel = 3;
    smile.type = kVertexMorph;
    smile.vertices.resize(1);
    smile.vertices[0].vertex = 2;
    smile.vertices[0].offset[1] = 0.125f;
    Morph uv = smile;
    uv.name = "uv";
    uv.panel = 4;
    uv.type = kUvMorph;
    uv.vertices.clear();
    uv.uvs.resize(1);
    uv.uvs[0].vertex = 1;
    uv.uvs[0].offset[0] = 0.5f;
    Morph bone = uv;
    bone.name = "bend";
    bone.type = kBoneMorph;
    bone.uvs.clear();
    bone.bones.resize(1);
    bone.bones[0].bone = 2;
    bone.bones[0].translation[0] = 1.0f;
    Morph group = bone;
    group.name = "all";
    group.type = kGroupMorph;
    group.bones.clear();
    group.groups.resize(1);
    group.groups[0].morph = 0;
    group.groups[0].ratio = 0.5f;
    m.morphs = {smile, uv, bone, group};

    DisplayFrame root;
    root.name = "Root";
    root.special = 1;
    root.elements.push_back({0, 0});
    DisplayFrame faces;
    faces.name = "表情";
    faces.special = 1;
    faces.elements = {{1, 0}, {1, 2}};
    DisplayFrame legs;
    legs.name = "足";
    legs.elements = {{0, 3}, {0, 1}};
    m.frames = {root, faces, legs};

    RigidBody body;
    body.name = "足";
    body.bone = 1;
    body.position[1] = 6.0f;
    body.mass = 2.0f;
    m.rigidBodies = {body, body};
    m.rigidBodies[1].bone = -1;
    Joint joint;
    joint.name = "j";
    joint.bodyA = 0;
    joint.bodyB = 1;
    m.joints = {joint};
    pmx::StandardLayout(&m);
    return m;
}

pmx::Model Version21Model() {
    using namespace pmx;
    Model m = SmallModel();
    m.vertices[2].deform = kQdef;
    Morph flip;
    flip.name = "flip";
    flip.type = kFlipMorph;
    flip.groups.resize(1);
    flip.groups[0].morph = 3;
    flip.groups[0].ratio = 1.0f;
    Morph impulse;
    impulse.name = "push";
    impulse.type = kImpulseMorph;
    impulse.impulses.resize(1);
    impulse.impulses[0].rigidBody = 1;
    impulse.impulses[0].local = 1;
    impulse.impulses[0].velocity[2] = 3.0f;
    Morph material;
    material.name = "pale";
    material.type = kMaterialMorph;
    material.materials.resize(2);
    material.materials[0].material = -1;
    material.materials[0].diffuse[3] = 0.5f;
    material.materials[1].material = 1;
    material.materials[1].operation = 1;
    material.materials[1].toonTint[2] = 0.25f;
    m.morphs.push_back(flip);
    m.morphs.push_back(impulse);
    m.morphs.push_back(material);
    m.joints[0].type = 3;
    SoftBody soft;
    soft.name = "skirt";
    soft.material = 1;
    soft.mask = 0x00FF;
    soft.config[4] = 0.5f;
    soft.materialCoefficients[1] = 0x3F800000u;
    soft.anchors.push_back({0, 2, 1});
    soft.pins = {0, 3};
    m.softBodies.push_back(soft);
    m.materials[0].flags |= kVertexColour;
    StandardLayout(&m);
    return m;
}

}  // namespace pmxsamples
