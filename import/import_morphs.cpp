// Morph maps on the mesh points, and the marker layers that carry the skin
// display list and the bone groups.
#include "import/import_context.h"
#include "objconv/morph_record.h"

namespace pmd {

void BuildMorphMaps(ImportContext &ctx) {
    LWObjectImport *req = ctx.request;
    const PmdModel &model = *ctx.model;
    if (model.skinCount == 0) return;
    // Entries of the base skin name vertices; one naming none stays null.
    const PmdSkin &base = model.skins[0];
    for (std::size_t j = 0; j < ctx.baseSkin.size(); ++j) {
        const uint32_t vertex = base.points[j].index;
        if (vertex < model.vertexCount) ctx.baseSkin[j] = ctx.points[vertex];
    }
    char name[kSkinNameSize];
    // The maps in the file's order for layer 0's "PMDM"; those that move no
    // point are marked, as an object file keeps no map of theirs.
    char *const record = ctx.morphRecord.data();
    char *at = record;
    for (uint16_t s = 1; s < model.skinCount; ++s) {
        const PmdSkin &skin = model.skins[s];
        FormatSkinName(name, skin.head);
        req->vmap(req->data, LWVMAP_MORF, 3, name);
        bool moves = false;
        const uint32_t count = skin.points ? skin.head.pointCount : 0;
        for (uint32_t k = 0; k < count; ++k) {
            const PmdSkinPoint &p = skin.points[k];
            if (p.index >= ctx.baseSkin.size() || !ctx.baseSkin[p.index]) continue;
            const float offset[3] = {p.offset[0], p.offset[1], p.offset[2]};
            req->vmapVal(req->data, ctx.baseSkin[p.index], offset);
            moves = true;
        }
        if (record) at += AppendMorphRecord(at, at == record, !moves, name);
    }
}

long BuildMarkerLayers(const ImportContext &ctx) {
    LWObjectImport *req = ctx.request;
    const PmdModel &model = *ctx.model;
    req->layer(req->data, kLayerMorphs, kLayerMorphsName);
    ctx.MarkerPoint();

    // Entries naming no skin are dropped; the layers that follow close up.
    int next = kLayerFirstMarker;
    char name[kSkinNameSize];
    for (uint8_t j = 0; j < model.skinDisplayCount; ++j) {
        const uint16_t skin = model.skinDisplay[j];
        if (skin >= model.skinCount) continue;
        FormatSkinName(name, model.skins[skin].head);
        req->layer(req->data, static_cast<int16_t>(next++), name);
        ctx.MarkerPoint();
    }
    if (model.boneGroupCount == 0) return next;

    // Bone entries count only when they name a bone and a group.
    auto listed = [&model](const PmdBoneDisplay &entry) {
        return entry.bone < model.boneCount && entry.group >= 1 &&
               entry.group <= model.boneGroupCount;
    };
    uint32_t members[256] = {};
    for (uint32_t e = 0; e < model.boneDisplayCount; ++e)
        if (listed(model.boneDisplay[e])) ++members[model.boneDisplay[e].group];

    // Layer indices are 16-bit; marker layers past the last one are not made.
    long firstFree[256] = {};
    long at = next;
    char groupName[kGroupLayerNameSize];
    for (unsigned g = 1; g <= model.boneGroupCount; ++g) {
        if (at <= INT16_MAX) {
            FormatGroupLayerName(groupName, model.boneGroups[g - 1]);
            req->layer(req->data, static_cast<int16_t>(at), groupName);
            ctx.MarkerPoint();
        }
        firstFree[g] = at + 1;
        at += static_cast<long>(members[g]) + 1;
    }
    for (uint32_t e = 0; e < model.boneDisplayCount; ++e) {
        const PmdBoneDisplay &entry = model.boneDisplay[e];
        if (!listed(entry)) continue;
        const long index = firstFree[entry.group]++;
        if (index > INT16_MAX) continue;
        req->layer(req->data, static_cast<int16_t>(index), ctx.boneNames[entry.bone].text);
        ctx.MarkerPoint();
    }
    return at;
}

}  // namespace pmd
