// What the X reader fills from one ".x" text file: its meshes and materials.
#ifndef XLOAD_X_MODEL_H
#define XLOAD_X_MODEL_H

#include <cstddef>
#include <cstdint>

#include "module/alloc.h"

namespace pmd {

struct XVertex {
    float x, y, z;     // placed by the frames that hold the mesh
    float nx, ny, nz;  // as in the file; read, not used by the import
    float u, v;
    float r, g, b, a;
};

// One polygon; its corners are vertex indices in XModel::corners.
struct XFace {
    uint32_t firstCorner;
    uint32_t cornerCount;    // as the face line declares it
    uint32_t cornersRead;    // indices the line holds, at most cornerCount
    uint32_t materialIndex;  // entry of XModel::materials, or kXNoMaterial
};

// A corner that names no vertex of its mesh.
constexpr uint32_t kXNoVertex = 0xFFFFFFFFu;
constexpr uint32_t kXNoMaterial = 0xFFFFFFFFu;
// The most corners a Modeler polygon holds.
constexpr uint32_t kXMaxCorners = 1023;

// Texts are owned by the XModel the material belongs to.
struct XMaterial {
    char *name;         // null when the file gives none
    char *textureFile;  // null when the file gives none
    float faceColor[4];
    float power;
    float specular[3];  // read, not used by the import
    float emissive[3];  // read, not used by the import
    // A "{name}" entry of a material list: 1 + the index of the top-level
    // material it names; 0 for inline entries and names no material has.
    int32_t reference;
    // Top-level materials: 1 + the first list entry that names it; 0 for none.
    int32_t firstUse;
};

// One Mesh block: its share of the model's tables.
struct XMesh {
    int32_t firstVertex, vertexCount;
    int32_t firstFace, faceCount;
    int32_t firstMaterial, materialCount;  // its material list's entries
    int32_t frame;   // the innermost frame that holds it; -1 for none
    uint32_t flags;  // kXNormalsRead, kXTexCoordsRead, kXVertexColorsRead
};

// A Frame block; its matrix maps row vectors, DirectX style.
struct XFrame {
    int32_t parent;  // -1 at the top
    float matrix[16];
};

constexpr int kXMapNameSize = 64;

struct XLoadOptions {
    char uvMapName[kXMapNameSize];
    char vcolMapName[kXMapNameSize];
};

// XModel flags: what the reader found, and the options of the panel.
constexpr uint32_t kXNormalsRead = 0x01;
constexpr uint32_t kXTexCoordsRead = 0x02;
constexpr uint32_t kXVertexColorsRead = 0x04;
constexpr uint32_t kXFlipV = 0x08;
constexpr uint32_t kXUseVertexColors = 0x10;

// Reader status.
constexpr int32_t kXOk = 0;
constexpr int32_t kXEndInBlock = -1;
constexpr int32_t kXNoMemory = -2;
constexpr int32_t kXMalformed = -6;
constexpr int32_t kXNoFaceCount = -7;
constexpr int32_t kXNoVertexCount = -8;
constexpr int32_t kXNotTextX = -9;
constexpr int32_t kXBinary = -10;      // "xof 03xxbin ": a binary DirectX file
constexpr int32_t kXCompressed = -11;  // "tzip" or "bzip": a compressed one

constexpr int32_t kXNamedGrowth = 10;

// Owns every table, named material and text in it; all released with it.
class XModel {
public:
    XModel();
    ~XModel();
    XModel(const XModel &) = delete;
    XModel &operator=(const XModel &) = delete;

    int32_t vertexCount;  // of all meshes
    Table<XVertex> vertices;
    int32_t faceCount;
    Table<XFace> faces;
    uint32_t cornerCount;
    Table<uint32_t> corners;
    int32_t materialCount;  // entries of all material lists, as they declare them
    Table<XMaterial> materials;
    Table<XMaterial *> named;  // top-level named Materials, file order
    int32_t namedCount;
    int32_t namedCapacity;
    int32_t meshCount;
    Table<XMesh> meshes;
    int32_t frameCount;
    Table<XFrame> frames;
    uint32_t flags;       // the reader bits of every mesh together
    int32_t version;      // 302 or 303, from the header
    int32_t floatBits;    // 32 or 64; 0 when the header names no size
    XLoadOptions options;
};

// Releases the texts of a material (the record itself stays).
void XReleaseMaterialTexts(XMaterial *material);

// The corner indices of a face (cornersRead of them).
const uint32_t *XFaceCorners(const XModel &model, const XFace &face);
// A face becomes a Modeler polygon when its line holds every corner it
// declares, each names a vertex, at least three of them differ, and the host
// holds that many.
bool XFaceBuildable(const XModel &model, const XFace &face);

// What an entry of the material lists stands for: the top-level material its
// reference names, or the entry itself.
const XMaterial &XEntryMaterial(const XModel &model, std::size_t entry);
// Whether the entry has a surface of its own: entries naming the same
// top-level material share the surface of the first.
bool XEntryMakesSurface(const XModel &model, std::size_t entry);
// Surface name of a face: its entry's; a face of a mesh without material
// list takes the first top-level material's name, or "Default".
const char *XFaceSurfaceName(const XModel &model, const XFace &face);

// Entries that name no top-level material are called "surf000", "surf001",
// ... by their place in the lists, whatever the file named them. 0 or -2.
int32_t XGenerateMaterialNames(XModel *model);

}  // namespace pmd

#endif
