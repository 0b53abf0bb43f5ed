/*
 * Builds one small model in memory from fixed numbers. MakeSampleModel clears the model and calls
 * Fill, which works section by section: set a count, take a zeroed array for it, write the
 * entries. Fill ends in FillExtensions, which reads the bone and bone group counts and so has to
 * come after them. A failed allocation returns false up the chain, and the half-built model is
 * freed in one place, MakeSampleModel.
 */
#include "pmd/pmd_sample.h"

#include <cstdio>
#include <cstring>

#include "module/alloc.h"
#include "pmd/pmd_file.h"

namespace pmd {
namespace {

// Text shorter than N gets a NUL and leaves 0xFD in the rest: "blink" in 8 bytes is five letters,
// a NUL and two 0xFD. Text of N bytes or more is cut at N with no NUL, so readers must stop at the
// field's end.
template <std::size_t N>
void SetName(char (&field)[N], const char *text) {
    std::memset(field, 0xFD, N);
    const std::size_t length = std::strlen(text);
    const std::size_t kept = length < N ? length : N;
    std::memcpy(field, text, kept);
    if (kept < N) field[kept] = '\0';
}

// Stores the pointer even when it is null, so a failed array is left null for the cleanup. Fields
// that the code below doesn't set stay zero.
template <class T>
bool Take(T **array, std::size_t count) {
    *array = static_cast<T *>(AllocZeroed(count, sizeof(T)));
    return *array != nullptr;
}

void SetVertex(PmdVertex &v, float x, float y, float z, float u, float w, uint16_t bone0,
               uint16_t bone1, uint8_t weight, uint8_t edge) {
    const float position[3] = {x, y, z};
    const float normal[3] = {0.0f, 0.0f, -1.0f};
    std::memcpy(v.position, position, sizeof position);
    std::memcpy(v.normal, normal, sizeof normal);
    v.uv[0] = u;
    v.uv[1] = w;
    v.boneIndex[0] = bone0;
    v.boneIndex[1] = bone1;
    v.boneWeight = weight;
    v.edgeFlag = edge;
}

void SetFloats(float *field, float a, float b, float c) {
    const float values[3] = {a, b, c};
    std::memcpy(field, values, sizeof values);
}

// English names for all but the second bone, toon textures with one of
// the model's own, a rigid body on the arm, one on no bone, a joint.
bool FillExtensions(PmdModel *m) {
    // Set to the last section, so PmdWriteFile writes the extension sections before it as well.
    m->extensionSections = kPmdJoints;
    m->englishFlag = 1;
    SetName(m->english.modelName, "Sample");
    SetName(m->english.comment, "Sample model\nin English");
    // Two skin names for three skins: the base skin gets none.
    if (!Take(&m->englishBoneNames, m->boneCount) || !Take(&m->englishSkinNames, 2) ||
        !Take(&m->englishGroupNames, m->boneGroupCount))
        return false;
    // Needs an entry for each bone, as the loop below runs to boneCount, which Fill sets to 3.
    const char *bones[] = {"center", "", "arm IK"};
    for (uint16_t i = 0; i < m->boneCount; ++i) SetName(m->englishBoneNames[i].name, bones[i]);
    SetName(m->englishSkinNames[0].name, "blink");
    SetName(m->englishSkinNames[1].name, "smile");
    SetName(m->englishGroupNames[0].name, "Face\n");
    SetName(m->englishGroupNames[1].name, "IK\n");
    for (int k = 0; k < kPmdToonCount; ++k) {
        char name[16];
        std::snprintf(name, sizeof name, "toon%02d.bmp", k + 1);
        SetName(m->toonNames[k].name, k == 1 ? "sample_toon.bmp" : name);
    }

    m->rigidBodyCount = 2;
    if (!Take(&m->rigidBodies, m->rigidBodyCount)) return false;
    PmdRigidBody &arm = m->rigidBodies[0];
    SetName(arm.name, "\x8D\xB6\x98\x72");  // 左腕
    arm.bone = 1;
    arm.group = 1;
    // 0xFFFD has all bits set but bit 1, the bit with the number of the body's own group.
    arm.mask = 0xFFFD;
    arm.shape = 2;
    SetFloats(arm.size, 0.25f, 1.0f, 0.0f);
    SetFloats(arm.position, 0.25f, 0.5f, 0.0f);
    SetFloats(arm.rotation, 0.0f, 0.0f, 1.5707964f);
    arm.mass = 1.0f;
    arm.linearDamping = arm.angularDamping = 0.5f;
    arm.friction = 0.5f;
    arm.mode = 1;
    PmdRigidBody &free = m->rigidBodies[1];
    SetName(free.name, "free");
    free.bone = 0xFFFF;
    free.mask = 0xFFFF;
    SetFloats(free.size, 0.5f, 0.5f, 0.5f);
    SetFloats(free.position, -1.0f, 2.0f, -0.0f);
    free.mass = 2.0f;

    m->jointCount = 1;
    if (!Take(&m->joints, m->jointCount)) return false;
    PmdJoint &joint = m->joints[0];
    SetName(joint.name, "arm joint");
    joint.bodyA = 0;
    joint.bodyB = 1;
    SetFloats(joint.position, 0.5f, 1.5f, 0.0f);
    SetFloats(joint.linearMin, -0.125f, -0.125f, -0.125f);
    SetFloats(joint.linearMax, 0.125f, 0.125f, 0.125f);
    SetFloats(joint.angularMin, -0.5f, -0.25f, -1.0f);
    SetFloats(joint.angularMax, 0.5f, 0.25f, 1.0f);
    SetFloats(joint.springAngular, 10.0f, 0.0f, 0.0f);
    return true;
}

// Stops at the first failed allocation and leaves the counts and arrays made so far in the model,
// so the caller has to free it.
bool Fill(PmdHeader *header, PmdModel *m) {
    *header = PMD_HEADER_TEMPLATE;
    SetName(header->modelName, "\x83\x54\x83\x93\x83\x76\x83\x8B");  // サンプル
    SetName(header->comment, "Sample model\nline two\twith a tab");

    m->vertexCount = 5;
    if (!Take(&m->vertices, m->vertexCount)) return false;
    SetVertex(m->vertices[0], 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0, 1, 100, 0);
    SetVertex(m->vertices[1], 1.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0, 1, 80, 0);
    SetVertex(m->vertices[2], 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 1, 2, 50, 1);
    SetVertex(m->vertices[3], 1.0f, 1.0f, 0.0f, 1.0f, 0.0f, 2, 1, 30, 1);
    SetVertex(m->vertices[4], 0.5f, 2.0f, 0.25f, 0.5f, -0.5f, 2, 2, 0, 0);

    // Two triangles, 0 2 1 and 2 3 4, with each index below the vertexCount of 5. The copy takes
    // its size from this array, so indexCount must stay equal to its length.
    const uint16_t indices[] = {0, 2, 1, 2, 3, 4};
    m->indexCount = 6;
    if (!Take(&m->indices, m->indexCount)) return false;
    std::memcpy(m->indices, indices, sizeof indices);

    m->surfaceCount = 2;
    if (!Take(&m->surfaces, m->surfaceCount)) return false;
    for (uint32_t i = 0; i < m->surfaceCount; ++i) {
        PmdSurface &s = m->surfaces[i];
        s.diffuse[0] = 0.8f;
        s.diffuse[1] = 0.5f - 0.25f * static_cast<float>(i);
        s.diffuse[2] = 0.25f;
        s.alpha = i == 0 ? 1.0f : 0.5f;
        s.specularity = 5.0f;
        s.specular[0] = s.specular[1] = s.specular[2] = 0.125f;
        s.ambient[0] = s.ambient[1] = s.ambient[2] = 0.375f;
        s.toonIndex = static_cast<uint8_t>(i == 0 ? 0 : 0xFF);
        s.edgeFlag = static_cast<uint8_t>(i);
        // Two surfaces of 3 add up to the indexCount of 6.
        s.faceVertexCount = 3;
        SetName(s.textureName, i == 0 ? "face.bmp" : "");
    }

    m->boneCount = 3;
    if (!Take(&m->bones, m->boneCount)) return false;
    SetName(m->bones[0].name, "\x83\x5A\x83\x93\x83\x5E\x81\x5B");  // センター
    m->bones[0].parent = -1;
    m->bones[0].tip = 1;
    m->bones[0].type = 1;
    SetName(m->bones[1].name, "\x8D\xB6\x98\x72");  // 左腕
    m->bones[1].parent = 0;
    m->bones[1].tip = 2;
    m->bones[1].type = 0;
    SetName(m->bones[2].name, "arm IK");
    m->bones[2].parent = 1;
    m->bones[2].type = 2;
    m->bones[2].refer = 1;
    for (uint16_t i = 0; i < m->boneCount; ++i) {
        m->bones[i].head[0] = 0.5f * i;
        m->bones[i].head[1] = 1.0f + i;
        m->bones[i].head[2] = -0.25f;
    }

    m->ikCount = 2;
    if (!Take(&m->ikChains, m->ikCount)) return false;
    // The chain length is 0 here, so the chain pointer stays null and PmdWriteFile, given a count
    // of 0, writes nothing for it.
    m->ikChains[0].head = PmdIkChainHead{2, 1, 0, 3, 0.5f};
    m->ikChains[1].head = PmdIkChainHead{2, 0, 2, 15, 1.25f};
    if (!Take(&m->ikChains[1].chain, 2)) return false;
    m->ikChains[1].chain[0] = 1;
    m->ikChains[1].chain[1] = 0;

    m->skinCount = 3;
    if (!Take(&m->skins, m->skinCount)) return false;
    const char *skinNames[] = {"base", "\x82\xDC\x82\xCE\x82\xBD\x82\xAB", "smile"};  // まばたき
    const uint32_t pointCounts[] = {3, 2, 1};
    for (uint16_t i = 0; i < m->skinCount; ++i) {
        PmdSkin &skin = m->skins[i];
        SetName(skin.head.name, skinNames[i]);
        skin.head.pointCount = pointCounts[i];
        skin.head.type = static_cast<uint8_t>(i);
        if (!Take(&skin.points, skin.head.pointCount)) return false;
        // The base lists vertices 2, 3 and 4, so entry 0 of a morph means vertex 2. The morphs
        // have 2 points and 1, within the base's 3 entries.
        for (uint32_t p = 0; p < skin.head.pointCount; ++p) {
            // The base skin lists vertices and positions; the others its
            // entries and displacements.
            skin.points[p].index = i == 0 ? p + 2 : p;
            skin.points[p].offset[0] = 0.125f * (p + 1);
            skin.points[p].offset[1] = i == 0 ? 1.0f : -0.0625f * i;
            skin.points[p].offset[2] = 0.0f;
        }
    }

    m->skinDisplayCount = 2;
    if (!Take(&m->skinDisplay, m->skinDisplayCount)) return false;
    // Skins 2 and 1 are the morphs; the base, 0, is not listed.
    m->skinDisplay[0] = 2;
    m->skinDisplay[1] = 1;

    m->boneGroupCount = 2;
    if (!Take(&m->boneGroups, m->boneGroupCount)) return false;
    SetName(m->boneGroups[0].name, "\x95\x5C\x8F\xEE\n");  // 表情
    SetName(m->boneGroups[1].name, "IK\n");

    m->boneDisplayCount = 3;
    if (!Take(&m->boneDisplay, m->boneDisplayCount)) return false;
    m->boneDisplay[0] = PmdBoneDisplay{1, 1};
    m->boneDisplay[1] = PmdBoneDisplay{2, 2};
    m->boneDisplay[2] = PmdBoneDisplay{0, 1};
    return FillExtensions(m);
}

}  // namespace

// The model is overwritten without being freed, so it must not own arrays on entry. It is cleared
// first because PmdFreeModel would otherwise meet leftover pointers after an early failure. The
// header may already be filled when the result is false.
bool MakeSampleModel(PmdHeader *header, PmdModel *model) {
    if (!header || !model) return false;
    *model = PmdModel{};
    if (Fill(header, model)) return true;
    PmdFreeModel(model);
    return false;
}

}  // namespace pmd
