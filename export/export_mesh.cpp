// Faces, surfaces and vertices of layer 1.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <utility>

#include "export/export_context.h"
#include "export/point_index.h"
#include "export/point_normals.h"
#include "module/services.h"
#include "objconv/texture_fields.h"
#include "platform/files.h"

namespace pmd {
namespace {

// Room for one vertex-map value; maps of more dimensions are not read.
constexpr int kMaxMapDim = 16;
const char kNoSurface[] = "";
// The float nearest 1/255, the step of the loader's alpha encoding.
constexpr float kAlphaStep = 0.003921569f;
// The loader stores (toon * 10 + edge) mod 256; toon 255 arrives as 246 + edge.
constexpr uint32_t kNoToonCode = 246;

struct FaceCollector {
    LWMeshInfo *mesh;
    Table<FaceEntry> *faces;
    std::size_t capacity;
    std::size_t count;
};

size_t CollectFace(void *data, LWPolID polygon) {
    auto *c = static_cast<FaceCollector *>(data);
    if (c->count >= c->capacity) return 1;
    const char *surface = c->mesh->polTag(c->mesh, polygon, LWPTAG_SURF);
    (*c->faces)[c->count++] = FaceEntry{surface ? surface : kNoSurface, polygon};
    return 0;
}

struct PointCollector {
    Table<PointEntry> *points;
    std::size_t capacity;
    std::size_t count;
};

size_t CollectPoint(void *data, LWPntID point) {
    auto *c = static_cast<PointCollector *>(data);
    if (c->count >= c->capacity) return 1;
    (*c->points)[c->count] = PointEntry{point, static_cast<uint32_t>(c->count)};
    ++c->count;
    return 0;
}

bool SelectMap(LWMeshInfo *mesh, void *map, int needed) {
    if (!map) return false;
    const int dim = mesh->pntVSelect(mesh, map);
    return dim >= needed && dim <= kMaxMapDim;
}

// "AlphaValue" back to toon index and edge flag.
void DecodeToonEdge(double value, PmdSurface *surface) {
    // Rounded to single precision here, also where the FPU holds more.
    volatile float steps = static_cast<float>(value) / kAlphaStep;
    uint32_t v = 0;
    const double quotient = steps;
    if (quotient == quotient) {  // not NaN
        const double clamped = std::max(-2147483648.0, std::min(4294967295.0, quotient));
        v = static_cast<uint32_t>(static_cast<int64_t>(clamped));
    }
    if (v >= kNoToonCode) {
        surface->toonIndex = 255;
        surface->edgeFlag = static_cast<uint8_t>(v - kNoToonCode);
    } else {
        surface->toonIndex = static_cast<uint8_t>(v / 10);
        surface->edgeFlag = static_cast<uint8_t>(v % 10);
    }
}

// The image's file relative to the exported file's directory when it lies
// there or below and fits the field; otherwise the image's name.
void TextureName(const ExportContext *ctx, const LWImageList *images, LWImageID image,
                 char *field, int width) {
    const char *file = images->filename ? images->filename(image, 0) : nullptr;
    char relative[kNameWidth + 1];
    if (platform::PathBelowDirectoryOf(file, ctx->exportPath, relative, sizeof relative) &&
        std::strlen(relative) < static_cast<std::size_t>(width)) {
        CopyFixedName(field, width, relative);
        return;
    }
    CopyFixedName(field, width, images->name(image));
}

// The shading sample with the room a newer host may read past its members.
struct SampleRoom {
    LWMicropol sample;
    unsigned char newer[LWMICROPOL_ROOM - sizeof(LWMicropol)];
};
static_assert(sizeof(SampleRoom) >= LWMICROPOL_ROOM, "room for the newest sample");

// The host evaluates a layer at a point of the surface: the sample is the
// first corner of one of the surface's triangles, with the triangle's
// normal and its longest edge as the spot, object space taken as world space.
void FillSample(LWMeshInfo *mesh, LWPolID face, LWMicropol *mp) {
    std::memset(mp, 0, sizeof *mp);
    double corner[3][3] = {};
    const int corners = mesh && face ? mesh->polSize(mesh, face) : 0;
    for (int k = 0; k < 3 && k < corners; ++k) {
        LWFVector v = {0, 0, 0};
        mesh->pntBasePos(mesh, mesh->polVertex(mesh, face, k), v);
        for (int a = 0; a < 3; ++a) corner[k][a] = v[a];
    }
    double e1[3], e2[3], e3[3];
    for (int a = 0; a < 3; ++a) {
        e1[a] = corner[1][a] - corner[0][a];
        e2[a] = corner[2][a] - corner[0][a];
        e3[a] = corner[2][a] - corner[1][a];
    }
    double n[3] = {e1[1] * e2[2] - e1[2] * e2[1], e1[2] * e2[0] - e1[0] * e2[2],
                   e1[0] * e2[1] - e1[1] * e2[0]};
    const double length = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
    if (length > 0 && std::isfinite(length)) {
        for (double &c : n) c /= length;
    } else {
        n[0] = n[2] = 0;  // a degenerate triangle faces up
        n[1] = 1;
    }
    double spot = 0;
    for (const double *e : {e1, e2, e3})
        spot = std::max(spot, std::sqrt(e[0] * e[0] + e[1] * e[1] + e[2] * e[2]));
    mp->spotSize = spot > 0 && std::isfinite(spot) ? spot : 1.0;
    for (int a = 0; a < 3; ++a) {
        mp->oPos[a] = mp->wPos[a] = std::isfinite(corner[0][a]) ? corner[0][a] : 0.0;
        mp->gNorm[a] = mp->wNorm[a] = n[a];
        mp->ray[a] = -n[a];
        mp->oScl[a] = 1.0;
        mp->oXfrm[4 * a] = mp->wXfrm[4 * a] = 1.0;
    }
    mp->cosine = 1.0;
    mp->polygon = face;
}

// Specular and ambient from the first two layers of the colour texture;
// the image of its last image layer, or null. (A PMD object has the image
// third; an object made otherwise, as by the X import, may have it first.)
LWImageID FillTextureLayers(const LWTextureFuncs *tex, LWTextureID texture, LWMicropol *sample,
                            PmdSurface *out) {
    LWTLayerID first = tex->firstLayer(texture);
    if (!first) return nullptr;
    // A host that never ends the list stops being asked at this many.
    constexpr int kMaxLayers = 1 << 16;
    int layers = 1;
    LWTLayerID second = tex->nextLayer(texture, first);
    LWTLayerID lastImage = tex->layerType(first) == TLT_IMAGE ? first : nullptr;
    for (LWTLayerID l = second; l && layers < kMaxLayers; l = tex->nextLayer(texture, l)) {
        ++layers;
        if (tex->layerType(l) == TLT_IMAGE) lastImage = l;
    }

    double colour[3];
    if (tex->layerType(first) == TLT_PROC) {
        colour[0] = colour[1] = colour[2] = 0.0;
        tex->layerEvaluate(first, sample, colour);
        for (int k = 0; k < 3; ++k) out->specular[k] = static_cast<float>(colour[k]);
    }
    if (layers >= 2 && tex->layerType(second) == TLT_PROC) {
        colour[0] = colour[1] = colour[2] = 0.0;
        tex->layerEvaluate(second, sample, colour);
        for (int k = 0; k < 3; ++k) out->ambient[k] = static_cast<float>(colour[k]);
    }
    LWImageID image = nullptr;
    if (lastImage) tex->getParam(lastImage, TXTAG_IMAGE, &image);
    return image;
}

// The field as the file had it, while the surface is as the loader left
// it: with the image the loader attached for it, or without image when the
// loader attached none (the field may name only a sphere map, or files
// that were not there).
bool KeepsRecordedField(const LWImageList *images, LWImageID image, const TextureRecord &record) {
    if (!image) return !record.attached;
    std::size_t start = 0, length = 0;
    if (!record.attached || !TextureBasePart(record.field, record.length, &start, &length)) return false;
    const char *file = images->filename ? images->filename(image, 0) : nullptr;
    return PathEndsWithName(file, record.field + start, length);
}

void FillSurface(const ExportContext *ctx, const LWSurfaceFuncs *surf, const LWTextureFuncs *tex,
                 const LWImageList *images, LWSurfaceID id, const char *surfaceName,
                 const char *records, LWMicropol *sample, PmdSurface *out) {
    if (const double *colour = surf->getFlt(id, SURF_COLR))
        for (int k = 0; k < 3; ++k) out->diffuse[k] = static_cast<float>(colour[k]);
    if (const double *transparency = surf->getFlt(id, SURF_TRAN))
        out->alpha = 1.0f - static_cast<float>(transparency[0]);
    if (const double *gloss = surf->getFlt(id, SURF_GLOS))
        out->specularity = static_cast<float>(gloss[0] * 128.0);
    if (surf->getInt(id, SURF_ALPH) == 1)
        if (const double *alpha = surf->getFlt(id, SURF_AVAL)) DecodeToonEdge(alpha[0], out);

    LWTextureID texture = surf->getTex(id, SURF_COLR);
    const LWImageID image = texture ? FillTextureLayers(tex, texture, sample, out) : nullptr;
    TextureRecord record{};
    if (FindTextureRecord(records, surfaceName, &record) && KeepsRecordedField(images, image, record)) {
        CopyWholeField(out->textureName, sizeof out->textureName, record.field, record.length);
        return;
    }
    if (image) TextureName(ctx, images, image, out->textureName, sizeof out->textureName);
}

size_t StopAtTextureRecord(void *data, LWPolID polygon) {
    auto *found = static_cast<std::pair<LWMeshInfo *, const char *> *>(data);
    found->second = found->first->polTag(found->first, polygon, kTagPMDF);
    return found->second ? 1 : 0;
}

// A copy of the texture record on layer 0, or none. False when out of memory.
bool ReadTextureRecords(const ExportContext *ctx, OwnedText *records) {
    LayerMesh mesh(ctx, kLayerHeader);
    if (!mesh) return true;
    std::pair<LWMeshInfo *, const char *> found{mesh.get(), nullptr};
    mesh->scanPolys(mesh.get(), StopAtTextureRecord, &found);
    if (!found.second) return true;
    records->Reset(CopyText(found.second));
    return static_cast<bool>(*records);
}

uint8_t RoundPercent(float weight) {
    float percent = weight * 100.0f;
    if (percent != percent) return 0;
    percent = std::max(-1e9f, std::min(1e9f, percent));
    // Nearest, not truncated: 0.53 must stay 53 across a round trip.
    return static_cast<uint8_t>(std::lround(percent));
}

struct BoneMap {
    uint16_t bone;
    void *map;
    uint32_t nextUser;  // the next entry with the same map; kNoUser: none
    bool single;        // of dimension 1, as PMX_Exporter takes weights
};
constexpr uint32_t kNoUser = UINT32_MAX;

// The two lowest bones offered so far, lowest first.
struct PointWeights {
    float value[2];
    uint16_t bone[2];
    uint8_t found;

    void Offer(uint16_t b, float v) {
        if (found == 2 && b >= bone[1]) return;
        int at = found < 2 ? found++ : 1;
        for (; at > 0 && bone[at - 1] > b; --at) {
            bone[at] = bone[at - 1];
            value[at] = value[at - 1];
        }
        bone[at] = b;
        value[at] = v;
    }
};

// PMX_Exporter's list of every weight; false when out of memory.
bool KeepWeight(ExportContext *ctx, const BoneWeight &weight) {
    Table<BoneWeight> &list = ctx->weights;
    if (ctx->weightCount == list.size() && !list.Resize(list.size() < 4096 ? 4096 : 2 * list.size()))
        return false;
    list[ctx->weightCount++] = weight;
    return true;
}

// PMX_Exporter keeps every weight: each map is asked of every point, once
// whichever bones share it, and the two lowest bones for PMD follow.
// False when out of memory.
bool AskEveryWeight(ExportContext *ctx, LWMeshInfo *m, const PointEntry *points, std::size_t count,
                    const BoneMap *boneMaps, std::size_t boneMapCount, const uint8_t *leaders,
                    const uint8_t *edgeFound, const float *edgeValue, void *edgeMap, PointWeights *weights) {
    float values[kMaxMapDim];
    for (std::size_t k = 0; k < boneMapCount; ++k) {
        if (!leaders[k]) continue;
        // The edge map's answers are at hand when a bone's map is that map.
        const bool fromEdge = edgeFound && boneMaps[k].map == edgeMap;
        if (!fromEdge) m->pntVSelect(m, boneMaps[k].map);
        for (std::size_t j = 0; j < count; ++j) {
            if (fromEdge) {
                if (!edgeFound[points[j].vertexIndex]) continue;
                values[0] = edgeValue[points[j].vertexIndex];
            } else if ((j = NextWithValue(m, points, j, count, values)) == count) {
                break;
            }
            const uint32_t at = points[j].vertexIndex;
            for (uint32_t u = static_cast<uint32_t>(k); u != kNoUser; u = boneMaps[u].nextUser) {
                weights[at].Offer(boneMaps[u].bone, values[0]);
                const BoneWeight kept{at, boneMaps[u].bone, values[0]};
                if (boneMaps[u].single && values[0] > 0 && !KeepWeight(ctx, kept)) return false;
            }
        }
    }
    return true;
}

// Links the entries that share a map (two bones may name one), so that each
// map is asked once per point; the first entry of a map keeps the chain.
// Returns false when out of memory; leaders[k] is then undefined.
bool LinkSharedMaps(BoneMap *maps, std::size_t count, Table<uint8_t> *leaders) {
    Table<uint32_t> order(count);
    if (!leaders->Allocate(count) || (count > 0 && order.empty())) return false;
    for (std::size_t k = 0; k < count; ++k) order[k] = static_cast<uint32_t>(k);
    std::sort(order.begin(), order.end(), [maps](uint32_t a, uint32_t b) {
        const uintptr_t ma = reinterpret_cast<uintptr_t>(maps[a].map);
        const uintptr_t mb = reinterpret_cast<uintptr_t>(maps[b].map);
        return ma != mb ? ma < mb : a < b;
    });
    for (std::size_t j = 0; j < count; ++j) {
        const uint32_t k = order[j];
        const bool first = j == 0 || maps[order[j - 1]].map != maps[k].map;
        (*leaders)[k] = first ? 1 : 0;
        const bool more = j + 1 < count && maps[order[j + 1]].map == maps[k].map;
        maps[k].nextUser = more ? order[j + 1] : kNoUser;
    }
    return true;
}

// Faces by surface name, stable: faces of one surface keep their scan
// order, the drawing order. A model has few surfaces and its faces come in
// runs of one surface, so each run's name is ranked once among the names
// and the faces are then placed by rank, without comparing faces.
bool SortFacesBySurface(FaceEntry *faces, std::size_t count) {
    if (count < 2) return true;
    Table<const char *> names(count);
    Table<uint32_t> rank(count);  // first 1 where a run starts, then the run's rank
    Table<FaceEntry> sorted(count);
    if (names.empty() || rank.empty() || sorted.empty()) return false;
    std::size_t nameCount = 0;
    for (std::size_t f = 0; f < count; ++f)
        if (f == 0 || std::strcmp(faces[f].surface, faces[f - 1].surface) != 0) {
            names[nameCount++] = faces[f].surface;
            rank[f] = 1;
        }
    auto less = [](const char *a, const char *b) { return std::strcmp(a, b) < 0; };
    auto same = [](const char *a, const char *b) { return std::strcmp(a, b) == 0; };
    std::sort(names.begin(), names.begin() + nameCount, less);
    nameCount = static_cast<std::size_t>(std::unique(names.begin(), names.begin() + nameCount, same) -
                                         names.begin());
    Table<std::size_t> next(nameCount + 1);  // where the next face of each rank goes
    if (next.empty()) return false;
    for (std::size_t f = 0; f < count; ++f) {
        if (rank[f])
            rank[f] = static_cast<uint32_t>(
                std::lower_bound(names.begin(), names.begin() + nameCount, faces[f].surface, less) -
                names.begin());
        else
            rank[f] = rank[f - 1];
        ++next[rank[f] + 1];
    }
    for (std::size_t r = 1; r <= nameCount; ++r) next[r] += next[r - 1];
    for (std::size_t f = 0; f < count; ++f) sorted[next[rank[f]]++] = faces[f];
    std::memcpy(faces, sorted.data(), count * sizeof(FaceEntry));
    return true;
}

}  // namespace

ExportStatus ExportCollectFaces(ExportContext *ctx, PmdModel *model) {
    LayerMesh mesh(ctx, kLayerMesh);
    if (!mesh) return kExportStop;
    const int polygons = mesh->numPolygons(mesh.get());
    if (polygons <= 0) return kExportOk;
    const std::size_t capacity = static_cast<std::size_t>(polygons);
    if (!ctx->faceList.Allocate(capacity + 1)) return kExportNoMemory;
    FaceCollector collector{mesh.get(), &ctx->faceList, capacity, 0};
    mesh->scanPolys(mesh.get(), CollectFace, &collector);
    if (!SortFacesBySurface(ctx->faceList.data(), collector.count)) return kExportNoMemory;
    ctx->faceCount = static_cast<uint32_t>(collector.count);
    model->indexCount = 3 * ctx->faceCount;
    return kExportOk;
}

ExportStatus ExportCollectSurfaces(ExportContext *ctx, PmdModel *model) {
    LWTextureFuncs *tex = GetTextureFuncs(ctx->global);
    LWSurfaceFuncs *surf = GetSurfaceFuncs(ctx->global);
    LWImageList *images = GetImageList(ctx->global);
    if (!tex || !surf || !images) return kExportStop;
    const char *objectName = ctx->query->object();
    LWSurfaceID *objectSurfaces = objectName ? surf->byObject(objectName) : nullptr;
    OwnedText records;
    if (!ReadTextureRecords(ctx, &records)) return kExportNoMemory;

    const FaceEntry *faces = ctx->faceList.data();
    const std::size_t faceCount = ctx->faceCount;
    std::size_t runs = 0;
    for (std::size_t f = 0; f < faceCount; ++f)
        if (f == 0 || std::strcmp(faces[f].surface, faces[f - 1].surface) != 0) ++runs;
    if (runs == 0) return kExportOk;

    Table<PmdSurface> surfaces(runs);
    Table<SampleRoom> sample(1);
    if (surfaces.empty() || sample.empty()) return kExportNoMemory;
    LayerMesh mesh(ctx, kLayerMesh);
    std::size_t run = 0;
    for (std::size_t f = 0; f < faceCount; ++run) {
        std::size_t end = f + 1;
        while (end < faceCount && std::strcmp(faces[end].surface, faces[f].surface) == 0) ++end;
        PmdSurface *out = &surfaces[run];
        // Always the run's size, so later surfaces keep their own triangles.
        out->faceVertexCount = static_cast<uint32_t>(3 * (end - f));
        LWSurfaceID id = nullptr;
        for (LWSurfaceID *s = objectSurfaces; s && *s; ++s) {
            const char *name = surf->name(*s);
            if (name && std::strcmp(name, faces[f].surface) == 0) {
                id = *s;
                break;
            }
        }
        if (id) {
            FillSample(mesh.get(), faces[f].id, &sample[0].sample);
            FillSurface(ctx, surf, tex, images, id, faces[f].surface, records.get(),
                        &sample[0].sample, out);
        }
        f = end;
    }
    model->surfaceCount = static_cast<uint32_t>(runs);
    model->surfaces = surfaces.Detach();
    return kExportOk;
}

ExportStatus ExportCollectVertices(ExportContext *ctx, PmdModel *model) {
    LayerMesh mesh(ctx, kLayerMesh);
    if (!mesh) return kExportStop;
    LWMeshInfo *m = mesh.get();
    const int announced = m->numPoints(m);
    const std::size_t capacity = announced > 0 ? static_cast<std::size_t>(announced) : 0;
    if (!ctx->pointList.Allocate(capacity + 1)) return kExportNoMemory;
    PointCollector collector{&ctx->pointList, capacity, 0};
    m->scanPoints(m, CollectPoint, &collector);
    const std::size_t count = collector.count;
    const PointEntry *points = ctx->pointList.data();

    Table<PmdVertex> vertices(count);
    if (count > 0 && vertices.empty()) return kExportNoMemory;
    for (std::size_t i = 0; i < count; ++i) BasePosition(m, points[i].id, vertices[i].position);

    float values[kMaxMapDim];
    if (SelectMap(m, m->pntVLookup(m, LWVMAP_TXUV, kMapTexture), 2)) {
        for (std::size_t i = 0; i < count; ++i)
            if (m->pntVGet(m, points[i].id, values)) {
                vertices[i].uv[0] = values[0];
                vertices[i].uv[1] = 1.0f - values[1];
            }
    }

    // The normal map first: only the points without a value there need the
    // host's normal or one from the faces (an imported model has none such).
    Table<uint32_t> unset(count);
    if (count > 0 && unset.empty()) return kExportNoMemory;
    std::size_t unsetCount = 0;
    const bool normalMap = SelectMap(m, m->pntVLookup(m, LWVMAP_NORM, kMapNormal), 3);
    for (std::size_t i = 0; i < count; ++i) {
        if (normalMap && m->pntVGet(m, points[i].id, values))
            std::memcpy(vertices[i].normal, values, sizeof vertices[i].normal);
        else
            unset[unsetCount++] = static_cast<uint32_t>(i);
    }
    // Without the host's normals (or its query), the faces give them.
    if (ctx->hostNormals && m->pntBaseNormal) {
        for (std::size_t k = 0; k < unsetCount; ++k)
            HostNormal(m, points[unset[k]].id, vertices[unset[k]].normal);
    } else if (unsetCount > 0) {
        Table<LWPntID> ids(unsetCount);
        if (ids.empty()) return kExportNoMemory;
        for (std::size_t k = 0; k < unsetCount; ++k) ids[k] = points[unset[k]].id;
        float *normals = ComputePointNormals(m, ids.data(), static_cast<int>(unsetCount));
        if (!normals) return kExportNoMemory;
        for (std::size_t k = 0; k < unsetCount; ++k)
            std::memcpy(vertices[unset[k]].normal, normals + 3 * k, sizeof vertices[unset[k]].normal);
        Release(normals);
    }
    unset.Reset();

    // The bones that have a usable weight map, in index order.
    Table<BoneMap> boneMaps;
    std::size_t boneMapCount = 0;
    if (model->boneCount > 0) {
        if (!boneMaps.Allocate(model->boneCount)) return kExportNoMemory;
        for (uint16_t b = 0; b < model->boneCount && b < ctx->boneWeightMaps.size(); ++b) {
            void *const map = ctx->boneWeightMaps[b].id;
            const int dim = map ? m->pntVSelect(m, map) : 0;
            if (dim >= 1 && dim <= kMaxMapDim) boneMaps[boneMapCount++] = BoneMap{b, map, kNoUser, dim == 1};
        }
    }
    Table<uint8_t> leaders;
    if (!LinkSharedMaps(boneMaps.data(), boneMapCount, &leaders)) return kExportNoMemory;

    // The edge map's answers are kept when a bone's map is the same map.
    void *const edgeMap = m->pntVLookup(m, LWVMAP_WGHT, kMapEdgeLine);
    bool edgeIsBoneMap = false;
    for (std::size_t k = 0; k < boneMapCount && edgeMap; ++k) edgeIsBoneMap |= boneMaps[k].map == edgeMap;
    Table<float> edgeValue;
    Table<uint8_t> edgeFound;
    if (edgeIsBoneMap && (!edgeValue.Allocate(count) || !edgeFound.Allocate(count)))
        return kExportNoMemory;
    if (SelectMap(m, edgeMap, 1)) {
        for (std::size_t i = 0; i < count; ++i)
            if (m->pntVGet(m, points[i].id, values)) {
                vertices[i].edgeFlag = values[0] == 0.0f ? 0 : 1;
                if (edgeIsBoneMap) {
                    edgeValue[i] = values[0];
                    edgeFound[i] = 1;
                }
            }
    }

    // Each point takes the first two bones, in index order, whose maps hold
    // a value for it. Asking map by map (rather than point by point) keeps
    // one map's values at hand at a time, and a run of points at a time
    // keeps the run's points in the cache across the maps; the points that
    // cannot take a lower bone from the maps still to come leave the list,
    // so a pass costs no more than its questions.
    Table<PointWeights> weights(count);
    Table<PointEntry> open(std::min(count, kPointRun));
    if (count > 0 && boneMapCount > 0 && (weights.empty() || open.empty())) return kExportNoMemory;
    // PMX_Exporter keeps every weight: every map is asked about every point.
    const bool everyWeight = ctx->allWeights && count > 0 && boneMapCount > 0;
    if (everyWeight && !AskEveryWeight(ctx, m, points, count, boneMaps.data(), boneMapCount, leaders.data(),
                                       edgeIsBoneMap ? edgeFound.data() : nullptr, edgeValue.data(), edgeMap,
                                       weights.data()))
        return kExportNoMemory;
    bool shared = false;
    for (std::size_t k = 0; k < boneMapCount; ++k) shared |= !leaders[k];
    for (std::size_t start = 0; start < count && boneMapCount > 0 && !everyWeight; start += kPointRun) {
        std::size_t openCount = std::min(count, start + kPointRun) - start;
        std::memcpy(open.data(), points + start, openCount * sizeof(PointEntry));
        for (std::size_t k = 0; k < boneMapCount && openCount > 0; ++k) {
            if (!leaders[k]) continue;
            std::size_t next = k + 1;
            while (next < boneMapCount && !leaders[next]) ++next;
            const uint32_t lowestToCome = next < boneMapCount ? boneMaps[next].bone : UINT32_MAX;
            const bool fromEdge = boneMaps[k].map == edgeMap && edgeIsBoneMap;
            if (!fromEdge) m->pntVSelect(m, boneMaps[k].map);
            // Offers the map's value to the point's bones; true when the point
            // is done: no map to come can give it a lower bone.
            auto take = [&](const PointEntry &o, bool found) {
                PointWeights &w = weights[o.vertexIndex];
                if (found)
                    for (uint32_t u = static_cast<uint32_t>(k); u != kNoUser; u = boneMaps[u].nextUser)
                        w.Offer(boneMaps[u].bone, values[0]);
                return w.found == 2 && w.bone[1] < lowestToCome;
            };
            if (fromEdge || shared) {
                // Point by point: with shared maps a point can be done without
                // a value here.
                std::size_t kept = 0;
                for (std::size_t j = 0; j < openCount; ++j) {
                    const PointEntry o = open[j];
                    bool found;
                    if (fromEdge) {
                        found = edgeFound[o.vertexIndex] != 0;
                        values[0] = edgeValue[o.vertexIndex];
                    } else {
                        found = m->pntVGet(m, o.id, values) != 0;
                    }
                    if (!take(o, found)) open[kept++] = o;
                }
                openCount = kept;
            } else {
                // Run by run: only a value can make a point done, and a done
                // point's place goes to the last point, not asked yet.
                for (std::size_t j = 0; (j = NextWithValue(m, open.data(), j, openCount, values)) < openCount;) {
                    if (take(open[j], true))
                        open[j] = open[--openCount];
                    else
                        ++j;
                }
            }
        }
    }
    for (std::size_t i = 0; i < count && boneMapCount > 0; ++i) {
        const PointWeights &w = weights[i];
        float w0 = w.value[0];
        if (w.found == 2) {
            const float sum = w.value[0] + w.value[1];
            w0 = sum != 0.0f ? w.value[0] / sum : 0.0f;
        }
        for (int k = 0; k < w.found; ++k) vertices[i].boneIndex[k] = w.bone[k];
        if (w.found > 0) vertices[i].boneWeight = RoundPercent(w0);
    }

    // Face corners to vertex indices through a hash index of the points.
    const std::size_t indexCount = model->indexCount;
    PointIndex byId;
    Table<uint16_t> indices;
    const bool allocated =
        ctx->wideIndices ? ctx->faceIndices.Allocate(indexCount) : indices.Allocate(indexCount);
    if (!allocated || !byId.Build(points, count, [](const PointEntry &p) { return p.id; }))
        return kExportNoMemory;
    std::size_t written = 0;
    for (std::size_t f = 0; f < ctx->faceCount && written + 3 <= indexCount; ++f) {
        for (int c = 0; c < 3; ++c) {
            const LWPntID id = m->polVertex(m, ctx->faceList[f].id, c);
            if (!id) continue;
            const int32_t at = byId.Lookup(id);
            if (at < 0) continue;
            if (ctx->wideIndices)
                ctx->faceIndices[written++] = points[at].vertexIndex;
            else
                indices[written++] = static_cast<uint16_t>(points[at].vertexIndex);
        }
    }

    model->vertexCount = static_cast<uint32_t>(count);
    model->vertices = vertices.Detach();
    model->indices = indices.Detach();
    return kExportOk;
}

}  // namespace pmd
