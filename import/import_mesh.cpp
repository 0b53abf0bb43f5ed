// Layer 1 (points, their maps, bone weights, triangles and their surfaces)
// and the closing layer 0.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "import/import_context.h"
#include "import/single_float.h"
#include "objconv/extension_layout.h"
#include "objconv/morph_record.h"
#include "objconv/texture_fields.h"

namespace pmd {

// Bones of one name would share one map, and an export would then give
// every vertex of either both bones: each later bone of a name (and a bone
// named as the edge map) gets "<name>#<n>", with the first n from 2 that no
// bone is named.
bool ImportContext::NameWeightMaps() {
    const std::size_t count = model->boneCount;
    Table<NameKey> keys;
    if (!weightMaps.Allocate(count) || !keys.Allocate(count)) return false;
    for (std::size_t b = 0; b < count; ++b)
        keys[b] = NameKey{boneNames[b].text, static_cast<uint32_t>(std::strlen(boneNames[b].text)), 0,
                          static_cast<uint32_t>(b)};
    RankNameKeys(keys.data(), count);
    const std::size_t edgeLength = std::strlen(kMapEdgeLine);
    unsigned next = 2;
    for (std::size_t k = 0; k < count; ++k) {
        const NameKey &key = keys[k];
        char *out = weightMaps[key.index].text;
        const char *name = boneNames[key.index].text;
        if (key.occurrence == 0) next = 2;
        const bool edge = key.length == edgeLength && std::memcmp(name, kMapEdgeLine, edgeLength) == 0;
        if (key.occurrence == 0 && !edge) {
            std::memcpy(out, name, key.length + 1);
            continue;
        }
        do {
            std::snprintf(out, sizeof weightMaps[0].text, "%s#%u", name, next++);
        } while (FindNameKey(keys.data(), count, out, std::strlen(out), 0));
    }
    return true;
}

namespace {

void AddVertices(ImportContext &ctx) {
    LWObjectImport *req = ctx.request;
    const PmdModel &model = *ctx.model;
    req->vmap(req->data, LWVMAP_TXUV, 2, kMapTexture);
    for (uint32_t i = 0; i < model.vertexCount; ++i) {
        const PmdVertex &v = model.vertices[i];
        const float position[3] = {v.position[0], v.position[1], v.position[2]};
        ctx.points[i] = ctx.Point(position);
        // V is flipped, so 0.25 in the file becomes 0.75 in the host's map.
        const float uv[2] = {v.uv[0], Single(1.0f - v.uv[1])};
        req->vmapVal(req->data, ctx.points[i], uv);
    }
    req->vmap(req->data, LWVMAP_WGHT, 1, kMapEdgeLine);
    for (uint32_t i = 0; i < model.vertexCount; ++i) {
        const float edge = model.vertices[i].edgeFlag ? 1.0f : 0.0f;
        req->vmapVal(req->data, ctx.points[i], &edge);
    }
    req->vmap(req->data, LWVMAP_NORM, 3, kMapNormal);
    for (uint32_t i = 0; i < model.vertexCount; ++i) {
        const PmdVertex &v = model.vertices[i];
        const float normal[3] = {v.normal[0], v.normal[1], v.normal[2]};
        req->vmapVal(req->data, ctx.points[i], normal);
    }
}

// The weight map each bone writes to: one per bone (see NameWeightMaps).
const char *WeightMapName(const ImportContext &ctx, uint16_t bone) { return ctx.weightMaps[bone].text; }

// Every bone's share of its vertices, each map selected once: a map is
// taken when a vertex first names it and then given all its values in
// vertex order, so the object is the one writing vertex by vertex would
// make, with a fraction of the selections.
void AddBoneWeights(ImportContext &ctx) {
    const PmdModel &model = *ctx.model;
    const uint16_t bones = model.boneCount;
    // The first bone of each name stands for the map of that name.
    Table<uint16_t> &mapOf = ctx.weightMapOf;
    for (uint16_t b = 0; b < bones; ++b) mapOf[b] = b;
    {
        Table<uint16_t> &byName = ctx.weightOrder;  // scratch here
        for (uint16_t b = 0; b < bones; ++b) byName[b] = b;
        std::sort(byName.begin(), byName.begin() + bones, [&ctx](uint16_t x, uint16_t y) {
            const int c = std::strcmp(WeightMapName(ctx, x), WeightMapName(ctx, y));
            return c != 0 ? c < 0 : x < y;
        });
        for (uint16_t k = 1; k < bones; ++k)
            if (std::strcmp(WeightMapName(ctx, byName[k]), WeightMapName(ctx, byName[k - 1])) == 0)
                mapOf[byName[k]] = mapOf[byName[k - 1]];
    }

    // The shares, vertex by vertex as a PMD viewer reads them.
    auto shares = [&](uint32_t i, auto &&take) {
        const PmdVertex &v = model.vertices[i];
        uint16_t first = v.boneIndex[0], second = v.boneIndex[1];
        if (first >= bones) first = 0;
        if (second >= bones) second = 0;
        // Both shares of one bone are all of the vertex's weight.
        if (first == second) return take(first, 100);
        take(first, v.boneWeight);
        if (v.boneWeight != 100) take(second, 100 - v.boneWeight);
    };
    // Maps in the order vertices first name them; values counted per map.
    Table<uint32_t> &start = ctx.weightStart;  // by map, then where its next share goes
    Table<uint16_t> &order = ctx.weightOrder;
    uint16_t maps = 0;
    for (uint32_t i = 0; i < model.vertexCount; ++i)
        shares(i, [&](uint16_t bone, int) {
            ctx.boneUsed[bone] = 1;
            const uint16_t map = mapOf[bone];
            if (start[map]++ == 0) order[maps++] = map;
        });
    uint32_t at = 0;
    for (uint16_t k = 0; k < maps; ++k) {
        const uint32_t count = start[order[k]];
        start[order[k]] = at;
        at += count;
    }
    Table<ImportContext::WeightShare> &placed = ctx.weightShares;
    for (uint32_t i = 0; i < model.vertexCount; ++i)
        shares(i, [&](uint16_t bone, int percent) {
            placed[start[mapOf[bone]]++] = ImportContext::WeightShare{i, percent};
        });

    LWObjectImport *req = ctx.request;
    uint32_t next = 0;
    for (uint16_t k = 0; k < maps; ++k) {
        req->vmap(req->data, LWVMAP_WGHT, 1, WeightMapName(ctx, order[k]));
        for (const uint32_t end = start[order[k]]; next < end; ++next) {
            const float weight = Single(placed[next].percent * 0.01);
            req->vmapVal(req->data, ctx.points[placed[next].vertex], &weight);
        }
    }
}

void AddTriangles(ImportContext &ctx) {
    LWObjectImport *req = ctx.request;
    const PmdModel &model = *ctx.model;
    const std::size_t triangles = ctx.faces.size();
    for (std::size_t t = 0; t < triangles; ++t) {
        const uint16_t *index = model.indices + 3 * t;
        // A triangle naming no vertex is left out; its slot stays null.
        if (index[0] >= model.vertexCount || index[1] >= model.vertexCount ||
            index[2] >= model.vertexCount)
            continue;
        const LWPntID corners[3] = {ctx.points[index[0]], ctx.points[index[1]],
                                    ctx.points[index[2]]};
        ctx.faces[t] = req->polygon(req->data, LWPOLTYPE_FACE, 0, 3, corners);
    }

    // Surfaces take consecutive runs; runs past the last triangle end there.
    std::size_t next = 0;
    char name[kSurfaceNameSize];
    for (uint32_t i = 0; i < model.surfaceCount && next < triangles; ++i) {
        const uint32_t run = model.surfaces[i].faceVertexCount / 3;
        if (run == 0) continue;
        FormatSurfaceName(name, i);
        // Comparing the run with what remains avoids adding a huge run to next. With 10 triangles,
        // next at 8 and a run of 5, only 2 remain, so end is 10.
        const std::size_t end = triangles - next < run ? triangles : next + run;
        // A skipped triangle still uses up its place in the run, so the later ones keep their
        // surfaces. Tag ignores its null polygon.
        for (; next < end; ++next) ctx.Tag(ctx.faces[next], LWPTAG_SURF, name);
    }
}

}  // namespace

void BuildMeshLayer(ImportContext &ctx) {
    LWObjectImport *req = ctx.request;
    req->layer(req->data, kLayerMesh, kLayerMeshName);
    if (ctx.model->vertexCount > 0) AddVertices(ctx);
    // The fallback to bone 0 needs at least one bone, so a model without bones gets no weights.
    if (ctx.model->boneCount > 0) AddBoneWeights(ctx);
    AddTriangles(ctx);
}

void BuildHeaderLayer(const ImportContext &ctx) {
    LWObjectImport *req = ctx.request;
    const NameText modelName = FieldName(ctx.header->modelName);
    req->layer(req->data, kLayerHeader, modelName.text);
    const float origin[3] = {0, 0, 0};
    const LWPntID point = ctx.Point(origin);
    const LWPolID polygon = req->polygon(req->data, LWPOLTYPE_FACE, 0, 1, &point);
    char comment[kEscapedCommentSize];
    EscapeComment(comment, ctx.header->comment);
    ctx.Tag(polygon, LWPTAG_SURF, kSurfaceDefault);
    ctx.Tag(polygon, LWPTAG_PART, comment);
    if (!ctx.textureRecord.empty() && ctx.textureRecord[0])
        ctx.Tag(polygon, kTagPMDF, ctx.textureRecord.data());
    if (!ctx.morphRecord.empty()) ctx.Tag(polygon, kTagPMDM, ctx.morphRecord.data());
    if (!ctx.groupRecord.empty()) ctx.Tag(polygon, kTagPMDG, ctx.groupRecord.data());
    if (!ctx.displayRecord.empty()) ctx.Tag(polygon, kTagPMDD, ctx.displayRecord.data());
}

}  // namespace pmd
