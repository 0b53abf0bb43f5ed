// PMD_Exporter of an object a PMX file was opened into: the two heaviest
// weights of every vertex (renormalised), and counts of what PMD cannot
// hold, per kind, for the closing message.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "export/export_context.h"
#include "objconv/extension_layout.h"
#include "objconv/pmx_layout.h"
#include "objconv/pmx_rules.h"

namespace pmd {
namespace {

// Tallies what PMD cannot hold of an object that came from a PMX file, and fits its vertices to
// PMD's two bones. ExportPmxOrigin looks for the header record in the extension layers; without
// one it clears the tally and leaves the model as it was. With one, scans of polygon tags and
// vertex maps add to ctx->pmxLost, and vertices weighted by more than two bones are rewritten in
// the model. AppendPmxLosses turns the same array into one sentence, so it has to run after the
// export. The PMX path adds to the counters without resetting them, so they must be zero on entry.
struct TagCounts {
    LWMeshInfo *mesh;
    uint32_t *lost;
    bool pmx;
};

// Finds the header record and tallies the others in one scan. A polygon can carry several of the
// tags, so each is tested by itself; returning 0 keeps the scan going.
size_t CountRecord(void *data, LWPolID polygon) {
    auto *c = static_cast<TagCounts *>(data);
    LWMeshInfo *m = c->mesh;
    if (m->polTag(m, polygon, kTagPMXH)) c->pmx = true;
    if (const char *text = m->polTag(m, polygon, kTagPMXO)) {
        RecordReader in(text);
        if (in.Unsigned() != pmx::kVertexMorph) ++c->lost[kLostMorphs];
    }
    if (m->polTag(m, polygon, kTagPMXY)) ++c->lost[kLostSoftBodies];
    if (const char *text = m->polTag(m, polygon, kTagPMXJ)) {
        RecordReader in(text);
        if (in.Unsigned() != 0) ++c->lost[kLostJoints];
    }
    return 0;
}

size_t CountBone(void *data, LWPolID polygon) {
    auto *c = static_cast<TagCounts *>(data);
    LWMeshInfo *m = c->mesh;
    if (m->polType(m, polygon) != LWPOLTYPE_BONE) return 0;
    const char *text = m->polTag(m, polygon, kTagPMXB);
    pmx::Bone bone;
    uint8_t type = 0;
    // A bone with no record, or with one that does not parse, is no loss.
    if (!text || !ParsePmxBone(text, &bone, &type)) return 0;
    // What no PMD bone type says.
    const uint16_t beyond = pmx::kInheritTranslation | pmx::kLocalInherit | pmx::kLocalAxes |
                            pmx::kAfterPhysics | pmx::kExternalParent;
    // A bone adds one at most, however many of these bits it has. A fixed axis is let through when
    // the type is 8.
    if ((bone.flags & beyond) || ((bone.flags & pmx::kFixedAxis) && type != 8))
        ++c->lost[kLostBones];
    return 0;
}

size_t FirstPolygon(void *data, LWPolID polygon) {
    *static_cast<LWPolID *>(data) = polygon;
    // Non-zero ends the scan at the first polygon; in a layer without polygons the caller's null
    // stays.
    return 1;
}

void CountMaterials(const ExportContext *ctx, uint32_t *lost) {
    LayerMesh mesh(ctx, kLayerHeader);
    if (!mesh) return;
    LWPolID polygon = nullptr;
    mesh->scanPolys(mesh.get(), FirstPolygon, &polygon);
    const char *text = polygon ? mesh->polTag(mesh.get(), polygon, kTagPMXM) : nullptr;
    if (!text) return;
    RecordReader in(text);
    const uint32_t n = in.Unsigned();
    for (uint32_t k = 0; k < n && in.ok(); ++k) {
        // The record is read strictly forward, so even fields the count has no use for must be
        // consumed in order.
        in.Text();
        in.Text();
        const uint32_t flags = in.Unsigned();
        float edge[4];
        in.Floats(edge, 4);
        const float edgeSize = in.Float();
        in.Signed();
        in.Signed();
        const uint32_t sphereMode = in.Unsigned();
        const uint32_t toonKind = in.Unsigned();
        const int32_t toon = in.Signed();
        const std::string memo = in.Text();
        float values[11];
        in.Floats(values, 11);
        // An entry cut short is not judged on half-read values.
        if (!in.ok()) break;
        const bool own = toonKind != 1 && toon >= 0;
        // A plain edge is opaque black of size 1; the same colour at size 1.5 already counts.
        const bool plainEdge = edge[0] == 0 && edge[1] == 0 && edge[2] == 0 && edge[3] == 1 && edgeSize == 1;
        if (own || sphereMode == 3 || !plainEdge || (flags & 0xE0) || !memo.empty()) ++lost[kLostMaterials];
    }
}

}  // namespace

ExportStatus ExportPmxOrigin(ExportContext *ctx, PmdModel *model) {
    uint32_t *lost = ctx->pmxLost;
    // An object of a PMX file has the header record in its extension layer.
    bool pmx = false;
    for (int layer = kLayerFirstMarker; layer < ctx->layerCount && !pmx; ++layer) {
        if (!ctx->objects->layerExists(ctx->objectIndex, layer) ||
            !IsExtensionLayerName(ctx->objects->layerName(ctx->objectIndex, layer)))
            continue;
        LayerMesh mesh(ctx, layer);
        if (!mesh) break;
        TagCounts counts{mesh.get(), lost, false};
        mesh->scanPolys(mesh.get(), CountRecord, &counts);
        pmx = counts.pmx;
    }
    if (!pmx) {
        // Records may have been tallied before it was clear that no layer has the header, so the
        // tally is wiped.
        std::fill(lost, lost + kLostKinds, 0u);
        return kExportOk;
    }
    {
        LayerMesh bones(ctx, kLayerBones);
        TagCounts counts{bones.get(), lost, true};
        if (bones) bones->scanPolys(bones.get(), CountBone, &counts);
    }
    CountMaterials(ctx, lost);

    const uint32_t count = model->vertexCount;
    LayerMesh mesh(ctx, kLayerMesh);
    if (!mesh || count == 0) return kExportOk;
    LWMeshInfo *m = mesh.get();
    float v[16];
    if (void *map = m->pntVLookup(m, LWVMAP_WGHT, kMapEdgeScale)) {
        // A select result of 1 means one value per point. The comparison adds 1 for a point that
        // has a value and 0 for the others.
        if (m->pntVSelect(m, map) == 1)
            for (uint32_t i = 0; i < count; ++i) lost[kLostEdgeScales] += m->pntVGet(m, ctx->pointList[i].id, v) != 0;
    }
    char name[kAdditionalUvNameSize];
    for (unsigned which = 1; which <= 4; ++which) {
        FormatAdditionalUvName(name, which);
        if (m->pntVLookup(m, kMapTypePMXV, name)) ++lost[kLostAdditionalUvs];
    }
    if (void *map = m->pntVLookup(m, LWVMAP_WGHT, kMapDeform)) {
        if (m->pntVSelect(m, map) == 1)
            for (uint32_t i = 0; i < count; ++i)
                if (m->pntVGet(m, ctx->pointList[i].id, v) && v[0] >= pmx::kSdef) ++lost[kLostDeforms];
    }
    // The two heaviest bones of each vertex, their shares renormalised.
    struct Two {
        float w[2] = {0, 0};
        uint16_t bone[2] = {0, 0};
        uint8_t found = 0;
        uint8_t more = 0;
    };
    std::vector<Two> two(count);
    for (uint16_t b = 0; b < model->boneCount && b < ctx->boneWeightMaps.size(); ++b) {
        void *map = ctx->boneWeightMaps[b].id;
        if (!map || m->pntVSelect(m, map) != 1) continue;
        for (uint32_t i = 0; i < count; ++i) {
            // Written as a negation so that a NaN weight is refused too.
            if (!m->pntVIDGet(m, ctx->pointList[i].id, v, map) || !(v[0] > 0)) continue;
            Two &t = two[i];
            // Must come before the store below, or the second bone would itself set the mark.
            if (t.found == 2) t.more = 1;
            if (t.found < 2) {
                t.w[t.found] = v[0], t.bone[t.found++] = b;
            } else if (v[0] > std::min(t.w[0], t.w[1])) {
                // The lighter slot gives way. With 0.2 for bone 1, 0.5 for bone 4 and then 0.3 for
                // bone 6, bone 6 takes the first slot and the swap below restores the order 4, 6.
                const int low = t.w[0] < t.w[1] ? 0 : 1;
                t.w[low] = v[0], t.bone[low] = b;
            }
            if (t.found == 2 && t.bone[1] < t.bone[0]) {
                std::swap(t.bone[0], t.bone[1]);
                std::swap(t.w[0], t.w[1]);
            }
        }
    }
    for (uint32_t i = 0; i < count; ++i) {
        const Two &t = two[i];
        if (!t.more) continue;  // two bones or fewer: as the exporter took them
        ++lost[kLostWeights];
        PmdVertex &vertex = model->vertices[i];
        const float sum = t.w[0] + t.w[1];
        vertex.boneIndex[0] = t.bone[0];
        vertex.boneIndex[1] = t.bone[1];
        const float share = sum > 0 ? t.w[0] / sum * 100.0f : 0.0f;
        // PMD stores the first bone's percentage and the second has the rest. Weights 0.6 and 0.2
        // give 75 + 0.5, cut to 75; the upper bound stops 100.5.
        vertex.boneWeight = static_cast<uint8_t>(std::min(100.0f, std::max(0.0f, share + 0.5f)));
    }
    return kExportOk;
}

// Returns the number of characters put at text, with room counting the terminator. One soft body
// and three joints give " Not kept in PMD: 1 soft body, 3 joints of 2.1 types." With nothing lost,
// text is not touched.
std::size_t AppendPmxLosses(const ExportContext &ctx, char *text, std::size_t room) {
    static const char *const kKinds[kLostKinds][2] = {
        {"morph of another kind than vertex", "morphs of other kinds than vertex"},
        {"vertex weighted by more than two bones", "vertices weighted by more than two bones"},
        {"SDEF or QDEF vertex", "SDEF or QDEF vertices"},
        {"additional UV", "additional UVs"},
        {"edge scale other than 0 and 1", "edge scales other than 0 and 1"},
        {"bone with PMX bone features", "bones with PMX bone features"},
        {"material with PMX material fields", "materials with PMX material fields"},
        {"soft body", "soft bodies"},
        {"joint of a 2.1 type", "joints of 2.1 types"},
    };
    std::size_t at = 0;
    bool first = true;
    for (int k = 0; k < kLostKinds; ++k) {
        const uint32_t n = ctx.pmxLost[k];
        if (n == 0 || at + 1 >= room) continue;
        const int written = std::snprintf(text + at, room - at, "%s %u %s", first ? " Not kept in PMD:" : ",",
                                          static_cast<unsigned>(n), kKinds[k][n == 1 ? 0 : 1]);
        // snprintf returns the length it wanted, so a cut text is capped to leave at on the
        // terminator.
        if (written > 0) at += std::min(static_cast<std::size_t>(written), room - at - 1);
        first = false;
    }
    if (!first && at + 1 < room) {
        text[at++] = '.';
        text[at] = '\0';
    }
    return at;
}

}  // namespace pmd
