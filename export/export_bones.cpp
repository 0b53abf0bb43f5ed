// Bones and IK chains from the skelegons of layer 2.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "export/export_context.h"
#include "objconv/bone_tags.h"

namespace pmd {
namespace {

// IK record counts are 16 bits in the file.
constexpr std::size_t kMaxIkRecords = 65535;

// Handed to CollectSkelegon as its scan data. The table must be allocated before the scan, since
// the callback stores no more than it has room for.
struct SkelegonList {
    LWMeshInfo *mesh;
    Table<LWPolID> ids;
    std::size_t count;
};

// Returning 0 lets the host go on with the scan, also for polygons that are passed over.
size_t CollectSkelegon(void *data, LWPolID polygon) {
    auto *list = static_cast<SkelegonList *>(data);
    if (list->mesh->polType(list->mesh, polygon) != LWPOLTYPE_BONE) return 0;
    // The second limit keeps the count within 16 bits, which the cast to boneCount in
    // ExportCollectBones relies on.
    if (list->count >= list->ids.size() || list->count >= kMaxBones) return 0;
    list->ids[list->count++] = polygon;
    return 0;
}

// Fills the record's chain from the "PMDI" text and sets chainLength to the number of entries
// stored, so the count and the array agree.
ExportStatus ReadChain(LWMeshInfo *mesh, LWPolID skelegon, uint32_t length, PmdIkChain *ik) {
    // Leaving here also keeps 5 * entries - 1 below from wrapping round at zero.
    if (length == 0) return kExportOk;
    const char *text = mesh->polTag(mesh, skelegon, kTagPMDI);
    if (!text) {
        ik->head.chainLength = 0;
        return kExportOk;
    }
    // The text decides when it disagrees with the announced length.
    const std::size_t textLength = std::strlen(text);
    // Entries start 5 characters apart and the last one needs no separator. A text of 14
    // characters holds (14 + 1) / 5 = 3 entries; an announced length of 3 agrees with it, and 4
    // would ask for 19 characters, so 3 is used.
    const std::size_t fitting = (textLength + 1) / 5;
    // 64 bits, because five times a large 32-bit length would overflow.
    uint64_t entries = length;
    if (5 * entries - 1 != textLength) entries = fitting;
    ik->head.chainLength = static_cast<uint8_t>(entries);
    // Only chainLength entries reach the file; entry h starts at 5h < textLength.
    std::size_t kept = ik->head.chainLength;
    if (kept > fitting) kept = fitting;
    ik->head.chainLength = static_cast<uint8_t>(kept);
    if (kept == 0) return kExportOk;
    Table<uint16_t> chain(kept);
    if (chain.empty()) return kExportNoMemory;
    for (std::size_t h = 0; h < kept; ++h)
        chain[h] = ParseChainEntry(text, h);
    // The record takes over the array; the local table no longer frees it.
    ik->chain = chain.Detach();
    return kExportOk;
}

// Records without a file position (made in Modeler) follow those with one.
constexpr uint32_t kNoPosition = UINT32_MAX;

// Gives a record its own copy of the entries, because the caller parses each further record into
// the same IkListRecord.
ExportStatus CopyChain(const uint16_t *entries, std::size_t count, PmdIkChain *ik) {
    if (count == 0) return kExportOk;
    Table<uint16_t> chain(count);
    if (chain.empty()) return kExportNoMemory;
    std::memcpy(chain.data(), entries, count * sizeof(uint16_t));
    ik->chain = chain.Detach();
    return kExportOk;
}

// Every IK record of the skelegons: each controller's "PMDK" / "PMDI" record
// and the further ones of its "PMDL", put in the order of the file they
// came from ("PMDO" and the positions in "PMDL").
ExportStatus CollectIkRecords(LWMeshInfo *mesh, const SkelegonList &skelegons, PmdModel *model) {
    // First pass: an upper bound for the records, one for each "PMDK" and one for each line of a
    // "PMDL". The tables are sized by it, and the second pass checks against it.
    std::size_t bound = 0;
    for (std::size_t i = 0; i < skelegons.count; ++i) {
        if (mesh->polTag(mesh, skelegons.ids[i], kTagPMDK)) ++bound;
        bound += CountIkListLines(mesh->polTag(mesh, skelegons.ids[i], kTagPMDL));
    }
    if (bound == 0) return kExportOk;
    if (bound > kMaxIkRecords) bound = kMaxIkRecords;
    Table<PmdIkChain> chains(bound), sorted(bound);
    Table<uint32_t> positions(bound), order(bound);
    if (chains.empty() || sorted.empty() || positions.empty() || order.empty()) return kExportNoMemory;
    // The model owns the records from here on, chains included.
    model->ikChains = chains.Detach();
    std::size_t next = 0;
    IkListRecord extra;
    for (std::size_t i = 0; i < skelegons.count && next < bound; ++i) {
        const LWPolID skelegon = skelegons.ids[i];
        if (const char *text = mesh->polTag(mesh, skelegon, kTagPMDK)) {
            PmdIkChain *ik = &model->ikChains[next];
            // The count goes up before the chain is read, so a failure further on leaves a model
            // whose count includes this record.
            model->ikCount = static_cast<uint16_t>(++next);
            // The chain length whole: the "PMDI" text is measured against it.
            const uint32_t length = ParseIkTag(text, &ik->head);
            const ExportStatus status = ReadChain(mesh, skelegon, length, ik);
            if (status != kExportOk) return status;
            uint32_t position = kNoPosition;
            // Set again on failure, so the position doesn't depend on what the parser left in it.
            if (!ParseIkOrder(mesh->polTag(mesh, skelegon, kTagPMDO), &position)) position = kNoPosition;
            positions[next - 1] = position;
        }
        const char *list = mesh->polTag(mesh, skelegon, kTagPMDL);
        // The bound is tested first, so no record is parsed that has no place to go.
        while (next < bound && NextIkListRecord(&list, &extra)) {
            PmdIkChain *ik = &model->ikChains[next];
            model->ikCount = static_cast<uint16_t>(++next);
            ik->head = extra.head;
            if (CopyChain(extra.chain, extra.head.chainLength, ik) != kExportOk) return kExportNoMemory;
            positions[next - 1] = extra.position;
        }
    }
    for (std::size_t r = 0; r < next; ++r) order[r] = static_cast<uint32_t>(r);
    // Sorts indices, not records. Positions 7, none, 2 give the order 2, 0, 1. Being stable, the
    // sort keeps equal positions and records without one in skelegon order.
    std::stable_sort(order.begin(), order.begin() + next,
                     [&positions](uint32_t a, uint32_t b) { return positions[a] < positions[b]; });
    // Copies the chain pointers along with the records. order names each record once, so after the
    // copy back every chain still belongs to exactly one record of the model.
    for (std::size_t r = 0; r < next; ++r) sorted[r] = model->ikChains[order[r]];
    std::memcpy(model->ikChains, sorted.data(), next * sizeof(PmdIkChain));
    return kExportOk;
}

void ReadBone(LWMeshInfo *mesh, LWPolID skelegon, PmdBone *bone) {
    // A bone without a name gets the layout CopyFixedName gives an empty one: a terminator, then
    // 0xFD to the end of the field.
    std::memset(bone->name + 1, 0xFD, sizeof bone->name - 1);
    bone->name[0] = 0;
    if (const char *name = mesh->polTag(mesh, skelegon, pmd::kTagBONE))
        CopyFixedName(bone->name, sizeof bone->name, name);
    // Set before the tag is parsed, so a skelegon without "PMDB" becomes a root.
    bone->parent = -1;
    // The codec's reading: the bone tools see the same fields.
    if (const char *text = mesh->polTag(mesh, skelegon, kTagPMDB)) ParseBoneTag(text, bone);
    if (LWPntID head = mesh->polVertex(mesh, skelegon, 0)) BasePosition(mesh, head, bone->head);
}

}  // namespace

// The fallback for a bone layer without polygons or without skelegons: a root and one child at the
// end of it.
ExportStatus ExportMakeDefaultBones(ExportContext *ctx, PmdModel *model) {
    Table<PmdBone> bones(2);
    // Two bones and the spare entry that boneWeightMaps carries.
    if (bones.empty() || !ctx->boneWeightMaps.Allocate(3)) return kExportNoMemory;
    CopyFixedName(bones[0].name, sizeof bones[0].name, "Center");
    bones[0].parent = -1;
    // The two bones refer to each other by index: the first has bone 1 as its tip, the second has
    // bone 0 as its parent.
    bones[0].tip = 1;
    bones[0].type = 1;
    CopyFixedName(bones[1].name, sizeof bones[1].name, "CenterTip");
    bones[1].parent = 0;
    bones[1].type = 7;
    bones[1].head[2] = 1.0f;
    model->boneCount = 2;
    model->bones = bones.Detach();
    return kExportOk;
}

ExportStatus ExportCollectBones(ExportContext *ctx, PmdModel *model) {
    LayerMesh mesh(ctx, kLayerBones);
    if (!mesh) return kExportStop;
    const int polygons = mesh->numPolygons(mesh.get());
    if (polygons <= 0) return ExportMakeDefaultBones(ctx, model);

    SkelegonList skelegons{mesh.get(), Table<LWPolID>(), 0};
    if (!skelegons.ids.Allocate(static_cast<std::size_t>(polygons) + 1)) return kExportNoMemory;
    mesh->scanPolys(mesh.get(), CollectSkelegon, &skelegons);
    // Polygons of other types alone don't count as a skeleton, so the default bones are used here
    // too.
    if (skelegons.count == 0) return ExportMakeDefaultBones(ctx, model);
    const std::size_t boneCount = skelegons.count;

    // Passes its status on as it is. Records stored before a failure already belong to the model.
    const ExportStatus ik = CollectIkRecords(mesh.get(), skelegons, model);
    if (ik != kExportOk) return ik;

    Table<PmdBone> bones(boneCount);
    if (bones.empty() || !ctx->boneWeightMaps.Allocate(boneCount + 1)) return kExportNoMemory;
    for (std::size_t i = 0; i < boneCount; ++i) {
        ReadBone(mesh.get(), skelegons.ids[i], &bones[i]);
        if (const char *map = mesh->polTag(mesh.get(), skelegons.ids[i], pmd::kTagBNWT)) {
            // The tag only names a weight map. When no such map exists, the bone's entry is left
            // unset and the index still matches the bone.
            if (void *id = mesh->pntVLookup(mesh.get(), LWVMAP_WGHT, map))
                ctx->boneWeightMaps[i] = MapRef{map, id};
        }
    }
    model->boneCount = static_cast<uint16_t>(boneCount);
    model->bones = bones.Detach();
    return kExportOk;
}

}  // namespace pmd
