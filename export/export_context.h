// State shared by the steps of one PMD_Exporter activation.
#ifndef EXPORT_EXPORT_CONTEXT_H
#define EXPORT_EXPORT_CONTEXT_H

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "host/lwhost.h"
#include "module/alloc.h"
#include "objconv/object_layout.h"
#include "pmd/pmd_model.h"

namespace pmd {

// A bone count is 16 bits in the file.
constexpr std::size_t kMaxBones = 65535;

struct PointEntry {
    LWPntID id;
    uint32_t vertexIndex;  // position in scan order
};

struct FaceEntry {
    const char *surface;  // host-owned "SURF" text; "" when the face has none
    LWPolID id;
};

struct MapRef {
    const char *name;  // host-owned
    void *id;
    std::size_t points = 0;  // morph maps: points of the mesh layer with a value
    std::size_t firstMove = 0;  // morph maps: where its displacements are kept
};

// What PMD cannot hold of a PMX model, per kind, for the closing message.
enum PmxLossKind {
    kLostMorphs,         // morphs of other kinds than vertex
    kLostWeights,        // vertices weighted by more than two bones
    kLostDeforms,        // SDEF and QDEF vertices
    kLostAdditionalUvs,
    kLostEdgeScales,     // other than 0 and 1
    kLostBones,          // bones with features no PMD type has
    kLostMaterials,      // materials with PMX-only fields
    kLostSoftBodies,
    kLostJoints,         // joints of the 2.1 types
    kLostKinds
};

// A bone's weight of a point, as its map holds it.
struct BoneWeight {
    uint32_t vertex;
    uint16_t bone;
    float value;
};

struct ExportContext {
    GlobalFunc *global;
    LWStateQueryFuncs *query;
    LWObjectFuncs *objects;
    Table<PointEntry> pointList;      // layer 1 points in scan order, one spare entry
    Table<FaceEntry> faceList;        // layer 1 polygons sorted by surface, one spare entry
    // PMX: face corners as whole vertex indices, here instead of the model's
    // 16-bit list (left empty then). PMD's point check keeps its indices in 16 bits.
    bool wideIndices;
    Table<uint32_t> faceIndices;
    Table<MapRef> boneWeightMaps;     // one per bone and one spare
    Table<MapRef> morphMaps;          // accepted morph maps, in the file's order
    OwnedText morphRecord;            // layer 0's "PMDM", its names NUL-ended
    int objectIndex;
    int layerCount;
    uint32_t faceCount;
    int hostNormals;
    const char *exportPath;           // the file being written
    // What the extension sections could not keep, for the closing message.
    uint32_t unattachedBodies;        // rigid bodies whose bone is gone, and no bone above it
    uint32_t followedBodies;          // rigid bodies moved to the nearest bone above theirs
    uint32_t droppedJoints;           // joints whose rigid body is gone
    uint32_t pmxLost[kLostKinds];     // PMD_Exporter of a PMX model: what it could not keep
    // What the PMD lists have no room for (255 entries each), for the closing message.
    uint32_t unlistedMorphs;          // morph display layers past the 255th
    uint32_t unlistedGroups;          // bone groups past the 255th
    uint32_t unlistedGroupBones;      // the bone layers of those groups
    // PMX_Exporter: every bone's weight above 0 of every point, by the maps
    // of dimension 1, besides the two lowest bones PMD keeps.
    bool allWeights;
    Table<BoneWeight> weights;
    std::size_t weightCount;
};

// What a step leaves the driver with.
enum ExportStatus {
    kExportOk = 0,
    kExportStop = 1,       // end without writing and without a message
    kExportNoMemory = -1,  // end without writing, with the allocation error box
    kExportTooManyMorphs = 2,  // end without writing, with the morph-count warning
};

// Bones and IK chains from layer 2, or the two default bones.
ExportStatus ExportCollectBones(ExportContext *ctx, PmdModel *model);
ExportStatus ExportMakeDefaultBones(ExportContext *ctx, PmdModel *model);

// Faces, surfaces and vertices of layer 1.
ExportStatus ExportCollectFaces(ExportContext *ctx, PmdModel *model);
ExportStatus ExportCollectSurfaces(ExportContext *ctx, PmdModel *model);
ExportStatus ExportCollectVertices(ExportContext *ctx, PmdModel *model);

// Skins from the morph maps, and the two display lists from the layer names.
ExportStatus ExportCollectMorphs(ExportContext *ctx, PmdModel *model);
ExportStatus ExportCollectSkinDisplay(ExportContext *ctx, PmdModel *model);
ExportStatus ExportCollectBoneGroups(ExportContext *ctx, PmdModel *model);

// English names, toon textures, rigid bodies and joints from the extension
// layer, or the standard ones; after every other step.
ExportStatus ExportCollectExtensions(ExportContext *ctx, PmdModel *model);

// PMD_Exporter of an object opened from a PMX file: each vertex's two
// heaviest bones, renormalised, and the counts of what PMD cannot hold.
// Nothing changes for other objects.
ExportStatus ExportPmxOrigin(ExportContext *ctx, PmdModel *model);
// " Not kept in PMD: 3 morphs of other kinds than vertex, ..." into text
// (room bytes, NUL-ended); returns the bytes written (0 when nothing was lost).
std::size_t AppendPmxLosses(const ExportContext &ctx, char *text, std::size_t room);

// PMX_Exporter's file: the collected model as PMX, with what the object
// keeps of a PMX model beside it. 0 written, 1 the write failed, -1 out of
// memory.
int ExportWritePmx(ExportContext *ctx, const PmdHeader &header, const PmdModel &model, const char *path);

// A fixed-width name: the field filled with 0xFD, then at most width - 1
// bytes of text (whole characters) and a terminator.
void CopyFixedName(char *field, int width, const char *text);
// A field as a file had it: length bytes (at most width), and a terminator
// and 0xFD when shorter.
void CopyWholeField(char *field, int width, const char *text, std::size_t length);

// The host writes whole floats: fields of the packed file records are not
// aligned for that, so its answers go through a vector of its own.
inline void BasePosition(LWMeshInfo *mesh, LWPntID point, void *out) {
    LWFVector v = {0, 0, 0};
    mesh->pntBasePos(mesh, point, v);
    std::memcpy(out, v, sizeof v);
}
// A point the host has no normal for (0) gets (0, 0, 0), as the computed
// normals give it; the vector is not to be read then.
inline void HostNormal(LWMeshInfo *mesh, LWPntID point, void *out) {
    LWFVector v = {0, 0, 0};
    if (!mesh->pntBaseNormal(mesh, nullptr, point, v)) v[0] = v[1] = v[2] = 0;
    std::memcpy(out, v, sizeof v);
}

// Points asked per run: where every map is asked about a run of points
// before the next run, the run's share of the host's point records and of
// the point list (some 40 KiB) stays in the cache across the maps.
constexpr std::size_t kPointRun = 1024;

// The first of points[from] ... points[end - 1] that has a value in the
// mesh's selected map (left in values), or end.
std::size_t NextWithValue(LWMeshInfo *mesh, const PointEntry *points, std::size_t from,
                          std::size_t end, float *values);

// The layer mesh of the current object, released by its own destroy.
class LayerMesh {
public:
    LayerMesh(const ExportContext *ctx, int layer) {
        if (ctx->objects->layerExists(ctx->objectIndex, layer))
            mesh_ = ctx->objects->layerMesh(ctx->objectIndex, layer);
    }
    explicit LayerMesh(LWMeshInfo *mesh) : mesh_(mesh) {}
    LayerMesh(const LayerMesh &) = delete;
    LayerMesh &operator=(const LayerMesh &) = delete;
    ~LayerMesh() {
        if (mesh_ && mesh_->destroy) mesh_->destroy(mesh_);
    }
    LWMeshInfo *get() const { return mesh_; }
    LWMeshInfo *operator->() const { return mesh_; }
    explicit operator bool() const { return mesh_ != nullptr; }

private:
    LWMeshInfo *mesh_ = nullptr;
};

}  // namespace pmd

#endif
