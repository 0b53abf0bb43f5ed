// What the X reader fills from one ".x" text file: one mesh and its materials.
#ifndef XLOAD_X_MODEL_H
#define XLOAD_X_MODEL_H

#include <cstdint>

#include "module/alloc.h"

namespace pmd {

struct XVertex {
    float x, y, z;
    float nx, ny, nz;  // read, not used by the import
    float u, v;
    float r, g, b, a;
};

struct XFace {
    uint32_t corners[4];  // beyond cornerCount they stay 0
    uint32_t cornerCount;
    uint32_t materialIndex;
};

// Texts are owned by the XModel the material belongs to.
struct XMaterial {
    char *name;         // null when the file gives none
    char *textureFile;  // null when the file gives none
    float faceColor[4];
    float power;
    float specular[3];  // read, not used by the import
    float emissive[3];  // read, not used by the import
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

constexpr int32_t kXNamedGrowth = 10;

// Owns every table, named material and text in it; all released with it.
class XModel {
public:
    XModel();
    ~XModel();
    XModel(const XModel &) = delete;
    XModel &operator=(const XModel &) = delete;

    int32_t vertexCount;
    Table<XVertex> vertices;
    int32_t faceCount;
    Table<XFace> faces;
    int32_t materialCount;  // as the MeshMaterialList declares it
    Table<XMaterial> materials;
    Table<XMaterial *> named;  // top-level named Materials, file order
    int32_t namedCount;
    int32_t namedCapacity;
    uint32_t flags;
    XLoadOptions options;
};

// Releases the texts of a material (the record itself stays).
void XReleaseMaterialTexts(XMaterial *material);

// Faces index the named list when the file has top-level named Materials,
// the MeshMaterialList's table otherwise.
bool XUsesNamedMaterials(const XModel &model);
int32_t XMaterialsInUse(const XModel &model);
// Entry i of the table in use; null when i is outside it.
const XMaterial *XMaterialInUse(const XModel &model, int32_t index);
// How many surfaces the import makes: the declared count, but never more
// than the table in use holds.
int32_t XSurfaceCount(const XModel &model);
// Surface name for a face. An index outside the table in use takes the
// first material's name, or "Default" when the table is empty.
const char *XFaceSurfaceName(const XModel &model, const XFace &face);

// Without top-level named Materials the list's materials are called
// "surf000", "surf001", ... whatever the file named them. 0 or -2.
int32_t XGenerateMaterialNames(XModel *model);

}  // namespace pmd

#endif
