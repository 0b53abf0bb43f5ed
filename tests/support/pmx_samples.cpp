/*
 * Builds whole PMX models in memory out of fixed names and numbers. SmallModel is the base:
 * Version21Model calls it and adds to the result, while GrowVertices and GrowBones take a model by
 * value and extend that copy, leaving the caller's own model alone. Elements refer to each other
 * by list index, so the order in which they are pushed is part of the data. Each builder calls
 * StandardLayout as its last step, once its lists have their final contents.
 */
#include "tests/support/pmx_samples.h"

#include <algorithm>
#include <string>

namespace pmxsamples {

namespace {

// Fills only what the sample bones have in common; x, z, the tail and the IK fields keep their
// defaults until the caller sets them. A parent of -1 means none.
pmx::Bone NewBone(const char *name, float y, int32_t parent, uint16_t flags) {
    pmx::Bone b;
    b.name = name;
    b.position[1] = y;
    b.parent = parent;
    b.flags = flags;
    return b;
}

// Bone slots and weights are left to the caller, since deform decides how many of them count: one
// bone for BDEF1, two for BDEF2, four for BDEF4. u and v differ, so swapped coordinates would
// show.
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

// New elements belong at the end of their lists. Inserting one earlier shifts the indices used
// below and those other builders count on, such as vertex 2, morph 3 and rigid body 1 in
// Version21Model.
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
    // Points forward to a bone pushed on the next line. kTailIsBone makes tailBone the tail here;
    // bone 2 lacks the flag and so uses tailOffset.
    m.bones[1].tailBone = 2;
    m.bones.push_back(NewBone("左足首", 1, 1, shown));
    m.bones[2].tailOffset[2] = -1.0f;
    m.bones.push_back(NewBone("左足ＩＫ", 1, 0, shown | kMovable | kIk));
    m.bones[3].nameEnglish = "leg IK_L";
    // The chain runs from the target, bone 2, to its parent, bone 1, which is the single link.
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
    // Bone 0 fills the first and the last slot, the last with no weight; the shares sum to 0.5 +
    // 0.25 + 0.25 + 0 = 1.
    const int32_t four[4] = {0, 1, 2, 0};
    const float shares[4] = {0.5f, 0.25f, 0.25f, 0.0f};
    std::copy(four, four + 4, m.vertices[2].bones);
    std::copy(shares, shares + 4, m.vertices[2].weights);
    m.vertices.push_back(NewVertex(1, 1, kSdef));
    m.vertices[3].bones[0] = 1;
    m.vertices[3].bones[1] = 2;
    m.vertices[3].weights[0] = 1.0f;
    m.vertices[3].weights[1] = 0.0f;
    // One entry per vertex, though only vertex 3 is SDEF, so the list is indexed by vertex number.
    m.sdef.resize(4);
    m.sdef[3].c[1] = 3.0f;
    m.sdef[3].r1[0] = 7.0f;
    // Four floats per vertex and additional UV: 4 * 1 * 4 = 16, in step with additionalUvCount
    // above.
    m.additionalUvs.assign(16, 0.0f);
    m.additionalUvs[4 * 2 + 3] = 0.5f;  // vertex 2, w
    // Materials take indices in list order: the first owns 0, 1, 2 and the second 1, 3, 2. Their
    // index counts must sum to the six here.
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
    // With kind 0 the toon is an index into textures, so 1 means toon_own.bmp; with kind 1, as in
    // the first material, it picks a shared toon.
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
    // Each further morph starts as a copy of the one before, so the inherited offset list is
    // cleared before the list of its own type is filled. Fields not set again carry over: the bone
    // and group morphs keep panel 4.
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
    // The first number of an element is its kind, 0 for a bone and 1 for a morph; the second is
    // the index in that list. These are morphs 0 and 2.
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
    // Keeps the four bones and weights set for BDEF4, as QDEF uses the same slots.
    m.vertices[2].deform = kQdef;
    Morph flip;
    flip.name = "flip";
    flip.type = kFlipMorph;
    flip.groups.resize(1);
    // Morph 3 is the group morph of the small model; the flip morph itself lands at index 4.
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
    // In a PMX material morph, -1 addresses all materials at once; the second entry names material
    // 1 alone.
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
    // An anchor holds a rigid body index, then a vertex index: body 0 and vertex 2. Pins are
    // vertex indices.
    soft.anchors.push_back({0, 2, 1});
    soft.pins = {0, 3};
    m.softBodies.push_back(soft);
    m.materials[0].flags |= kVertexColour;
    StandardLayout(&m);
    return m;
}

// Needs count to be at least the current vertex count and at least 3, a non-empty material list
// and four bones, because the new vertices use bones 0 to 3.
pmx::Model GrowVertices(pmx::Model m, uint32_t count) {
    const uint32_t first = static_cast<uint32_t>(m.vertices.size());
    for (uint32_t i = first; i < count; ++i) {
        pmx::Vertex v;
        // Rows of 251 vertices: vertex 300 gets x = 49 * 0.25 = 12.25 and y = 1 * 0.125.
        v.position[0] = static_cast<float>(i % 251) * 0.25f;
        v.position[1] = static_cast<float>(i / 251) * 0.125f;
        v.position[2] = static_cast<float>(i % 7);
        v.normal[1] = 1.0f;
        v.uv[0] = static_cast<float>(i % 1024) / 1024.0f;
        v.uv[1] = static_cast<float>(i % 4096) / 4096.0f;
        v.edgeScale = i % 5 == 0 ? 0.0f : 1.0f;
        if (i % 3 == 0) {
            v.deform = pmx::kBdef1;
            v.bones[0] = static_cast<int32_t>(i % 4);
        } else {
            v.deform = pmx::kBdef2;
            v.bones[0] = 0;
            // i % 3 is 1 or 2 in this branch, so the second bone is 2 or 3. Vertex 4 gets bones 0
            // and 2 at 0.5 each, vertex 5 bones 0 and 3 at 0.75 and 0.25.
            v.bones[1] = 1 + static_cast<int32_t>(i % 3);
            v.weights[0] = 0.25f * static_cast<float>(1 + i % 3);
            v.weights[1] = 1.0f - v.weights[0];
        }
        m.vertices.push_back(v);
    }
    // An empty list stays empty; a filled one must keep one entry per vertex.
    if (!m.sdef.empty()) m.sdef.resize(count);
    m.additionalUvs.resize(static_cast<std::size_t>(count) * m.header.additionalUvCount * 4, 0.0f);
    for (uint32_t i = first; i < count && m.header.additionalUvCount > 0; ++i)
        m.additionalUvs[static_cast<std::size_t>(i) * m.header.additionalUvCount * 4] =
            static_cast<float>(i % 100) / 100.0f;
    uint32_t added = 0;
    // From 4 vertices to 11 this adds 4-5-6 and 7-8-9 and leaves vertex 10 over; the closing
    // triangle 8-9-10 takes it in.
    for (uint32_t i = first; i + 2 < count; i += 3, added += 3)
        m.indices.insert(m.indices.end(), {i, i + 1, i + 2});
    // The last corners reach the top vertex, whatever the count.
    m.indices.insert(m.indices.end(), {count - 3, count - 2, count - 1});
    added += 3;
    // The new indices sit at the end of the list, so they belong to the last material. In the
    // example above that is 9 more.
    m.materials.back().indexCount += static_cast<int32_t>(added);
    for (pmx::Morph &morph : m.morphs) {
        if (morph.type == pmx::kVertexMorph) morph.vertices.push_back({count - 1, {0.5f, 0.0f, -0.25f}});
        if (morph.type == pmx::kUvMorph) morph.uvs.push_back({count - 2, {0.0f, 0.125f, 0.0f, 0.0f}});
    }
    for (pmx::SoftBody &soft : m.softBodies) {
        soft.anchors.push_back({0, count - 1, 0});
        soft.pins.push_back(count - 2);
    }
    pmx::StandardLayout(&m);
    return m;
}

// Needs count to be at least 5, since top - 4 is used as a bone index, and a model with a vertex,
// a frame and two rigid bodies.
pmx::Model GrowBones(pmx::Model m, uint32_t count) {
    const uint32_t first = static_cast<uint32_t>(m.bones.size());
    for (uint32_t b = first; b < count; ++b) {
        pmx::Bone bone;
        bone.name = "b" + std::to_string(b);
        bone.position[0] = static_cast<float>(b % 100);
        bone.position[1] = static_cast<float>(b / 100);
        // The first new bone hangs on bone 0, the others on their predecessor.
        bone.parent = static_cast<int32_t>(b == first ? 0 : b - 1);
        bone.flags = pmx::kRotatable | pmx::kVisible | pmx::kOperable;
        // The last bone has no successor to name, so its tail is an offset.
        if (b + 1 < count) {
            bone.flags |= pmx::kTailIsBone;
            bone.tailBone = static_cast<int32_t>(b + 1);
        } else {
            bone.tailOffset[1] = 1.0f;
        }
        m.bones.push_back(bone);
    }
    const int32_t top = static_cast<int32_t>(count - 1);
    // An IK bone at the top of the chain on the two bones below it.
    pmx::Bone &ik = m.bones[top];
    // The reference is taken after the loop, because push_back may move the bones. With count 300,
    // the IK bone is 299, its target 298, its link 297, the morph entry 296 and the rigid body's
    // bone 295.
    ik.flags |= pmx::kIk | pmx::kMovable;
    ik.ikTarget = top - 1;
    ik.ikLoopCount = 12;
    ik.ikLimitAngle = 1.0f;
    ik.ikLinks.resize(1);
    ik.ikLinks[0].bone = top - 2;
    m.vertices[0].deform = pmx::kBdef2;
    m.vertices[0].bones[0] = 0;
    m.vertices[0].bones[1] = top - 1;
    m.vertices[0].weights[0] = 0.75f;
    m.vertices[0].weights[1] = 0.25f;
    for (pmx::Morph &morph : m.morphs)
        if (morph.type == pmx::kBoneMorph) morph.bones.push_back({top - 3, {0.0f, 1.0f, 0.0f}, {0, 0, 0, 1}});
    m.frames.back().elements.push_back({0, top});
    m.rigidBodies[1].bone = top - 4;
    pmx::StandardLayout(&m);
    return m;
}

}  // namespace pmxsamples
