// Pictures of an object without the host: one or two views of the mesh in
// its materials' colours and textures, lit simply, with the skelegons drawn
// over it in Modeler's colours and a legend of them.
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

// The colours of a picture. A face shows its colour times the light it
// gets, from kMeshShadeMin to 1.
constexpr Rgb kBackground = {118, 118, 122};  // Modeler's viewport grey
constexpr Rgb kTextColour = {250, 250, 250};
constexpr double kMeshShadeMin = 0.35;
// A face whose surface the object does not hold.
constexpr Rgb kMeshColour = {200, 200, 200};

// Skelegons as Modeler colours them: IK controllers blue, chain members
// orange, the others by their colour tag (black: no tip or hidden, white:
// follows another bone); a skelegon without one in Modeler's yellow.
enum class BoneKind { Controller, ChainMember, NoTip, Follows, Plain };
constexpr int kBoneKinds = 5;
Rgb BoneColour(BoneKind kind);
const char *BoneKindLabel(BoneKind kind);

// A texture image decoded once, rows from the top, three bytes a pixel.
struct TextureImage {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// What a picture shows of an object: every polygon of three or more points
// in every layer as triangles, every skelegon as a line from its head to
// its tip.
struct DrawnModel {
    struct Triangle {
        float p[3][3];
        float colour[3][3];  // per corner, 0..1: the surface's, or its vertex colours
        float uv[3][2];      // used when texture >= 0
        int texture = -1;    // index into textures
    };
    struct Bone {
        float head[3], tip[3];
        BoneKind kind = BoneKind::Plain;
    };
    std::vector<Triangle> triangles;
    std::vector<Bone> bones;
    std::vector<TextureImage> textures;
    // Images a surface names that could not be decoded, by path.
    std::vector<std::string> unreadTextures;
};

DrawnModel ModelOf(const hostsim::Object &object);

// An image file as RGB: PNG, BMP, TGA or JPEG, at most kMaxTextureSide on a
// side. False when it cannot be read or decoded.
constexpr int kMaxTextureSide = 8192;
bool DecodeTexture(const std::string &path, TextureImage *image);

enum class ViewKind { Front, Side, Top, ThreeQuarter };
const char *ViewLabel(ViewKind view);

struct Picture {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;  // rows from the top, three bytes a pixel
    // Drawing stopped at the work budget: triangles drawn of those asked.
    bool cut = false;
    std::size_t drawn = 0, asked = 0;
};

// The largest view side; larger sizes are drawn at this.
constexpr int kMaxViewSize = 4096;
// Pixel tests a picture may take (each triangle tests the pixels of its
// clipped box); past it drawing stops and the picture says so.
constexpr uint64_t kPixelBudget = uint64_t(1) << 28;

// The views side by side, each viewSize x viewSize pixels and labelled:
// front (x to the right, y up, seen from -z), side (z to the right, seen
// from +x), top (x to the right, z up, seen from +y), three-quarter (from
// the front right, above). One scale for all: the largest extent of the
// mesh and bones together fills 90% of a view, each view centred on what it
// shows. Coordinates that are not finite are skipped; everything is
// clipped in floating point before it becomes a pixel position.
Picture Render(const DrawnModel &model, int viewSize, const std::vector<ViewKind> &views,
               uint64_t budget = kPixelBudget);

// The front and the side view.
inline Picture Render(const DrawnModel &model, int viewSize) {
    return Render(model, viewSize, {ViewKind::Front, ViewKind::Side});
}

// The picture as PNG bytes.
std::string EncodePng(const Picture &picture);

}  // namespace pmdlab

#endif
