// Pictures of an object without the host: the front and the side view side
// by side, flat-shaded triangles and the skelegons as lines.
#ifndef TOOLS_PMDLAB_RENDER_H
#define TOOLS_PMDLAB_RENDER_H

#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/scene.h"

namespace pmdlab {

struct Rgb {
    uint8_t r, g, b;
};

// The colours of a picture. Mesh pixels are the mesh colour times the light
// a face gets, from kMeshShadeMin to 1.
constexpr Rgb kBackground = {244, 244, 240};
constexpr Rgb kMeshColour = {96, 150, 214};
constexpr double kMeshShadeMin = 0.35;
constexpr Rgb kBoneColour = {20, 150, 60};
// IK controllers and IK goals (bone types 2 and 6).
constexpr Rgb kIkBoneColour = {235, 90, 20};

// What a picture shows of an object: every polygon of three or more points
// in every layer as triangles, every skelegon as a line from its head to
// its tip.
struct DrawnModel {
    struct Triangle {
        float p[3][3];
    };
    struct Bone {
        float head[3], tip[3];
        bool ik;  // its "PMDB" tag names type 2 or 6
    };
    std::vector<Triangle> triangles;
    std::vector<Bone> bones;
};

DrawnModel ModelOf(const hostsim::Object &object);

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel
};

// Two views of viewSize x viewSize pixels, the front (x to the right, y up,
// seen from -z) on the left and the right side (z to the right, seen from
// +x) on the right. One scale for both: the largest extent of the mesh
// along x, y or z fills 90% of a view, each view centred on the mesh (on
// the bones when there is no mesh).
Picture Render(const DrawnModel &model, int viewSize);

// The picture as PNG bytes.
std::string EncodePng(const Picture &picture);

}  // namespace pmdlab

#endif
