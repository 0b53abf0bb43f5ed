// PMD files for the loader tests, laid out byte by byte here so that the
// tests do not depend on the module's own writer.
#ifndef TESTS_IMPORT_PMD_BYTES_H
#define TESTS_IMPORT_PMD_BYTES_H

#include <string>
#include <vector>

#include "pmd/pmd_model.h"

namespace testpmd {

struct IkRecord {
    pmd::PmdIkChainHead head;
    std::vector<uint16_t> chain;  // head.chainLength is taken from here
};

struct Skin {
    std::string name;
    uint8_t type = 0;
    std::vector<pmd::PmdSkinPoint> points;
};

// The sections after the bone display list, as far as sections says (0:
// none, 1: English, 2: toon textures, 3: rigid bodies, 4: joints).
struct Extension {
    int sections = 0;
    uint8_t englishFlag = 0;
    std::string englishName, englishComment;
    // One per bone, skin after the base and group; missing ones are empty.
    std::vector<std::string> englishBones, englishSkins, englishGroups;
    std::vector<std::string> toons;  // missing slots: toon01.bmp ...
    std::vector<pmd::PmdRigidBody> rigidBodies;
    std::vector<pmd::PmdJoint> joints;
};

struct Model {
    std::string name = "model";
    std::string comment;
    std::vector<pmd::PmdVertex> vertices;
    std::vector<uint16_t> indices;
    std::vector<pmd::PmdSurface> surfaces;
    std::vector<pmd::PmdBone> bones;
    std::vector<IkRecord> ik;
    std::vector<Skin> skins;
    std::vector<uint16_t> skinDisplay;
    std::vector<std::string> groups;
    std::vector<pmd::PmdBoneDisplay> boneDisplay;
    Extension extension;
};

std::vector<unsigned char> Bytes(const Model &model);

// Fixed-width name: NUL-ended and 0xFD-filled when shorter, whole otherwise.
void SetName(char *field, std::size_t width, const std::string &name);

pmd::PmdVertex Vertex(float x, float y, float z, uint16_t bone0 = 0, uint16_t bone1 = 0,
                      uint8_t weight = 100);
pmd::PmdBone Bone(const std::string &name, int16_t parent, uint16_t tip, uint8_t type, float x,
                  float y, float z, uint16_t refer = 0);
pmd::PmdSurface Surface(uint32_t faceVertexCount, const std::string &texture = "");
// A rigid body on bone (0xFFFF: none) whose floats count up from seed.
pmd::PmdRigidBody RigidBody(const std::string &name, uint16_t bone, float seed);
pmd::PmdJoint Joint(const std::string &name, uint32_t bodyA, uint32_t bodyB, float seed);

}  // namespace testpmd

#endif
