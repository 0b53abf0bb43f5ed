/*
 * Derives layout facts from a model's contents: offset counts, need for version 2.1, and index
 * widths. StandardLayout combines the last two into the header, so call it once the tables are
 * final; later additions can outgrow its choices. No state is kept between calls.
 */
#include "pmx/pmx_model.h"

namespace pmx {

std::size_t OffsetCount(const Morph &morph) {
    switch (morph.type) {
        case kGroupMorph:
        case kFlipMorph: return morph.groups.size();
        case kVertexMorph: return morph.vertices.size();
        case kBoneMorph: return morph.bones.size();
        case kMaterialMorph: return morph.materials.size();
        case kImpulseMorph: return morph.impulses.size();
        // The range also takes in types 5 and 6, which have no enumerator; unknown types count as
        // 0.
        default: return morph.type >= kUvMorph && morph.type <= kUv4Morph ? morph.uvs.size() : 0;
    }
}

bool UsesVersion21(const Model &model) {
    if (!model.softBodies.empty()) return true;
    for (const Vertex &v : model.vertices) {
        if (v.deform == kQdef) return true;
    }
    for (const Material &m : model.materials) {
        if (m.flags & (kVertexColour | kPointDraw | kLineDraw)) return true;
    }
    for (const Morph &m : model.morphs) {
        if (m.type == kFlipMorph || m.type == kImpulseMorph) return true;
    }
    for (const Joint &j : model.joints) {
        if (j.type != 0) return true;
    }
    return false;
}

uint8_t VertexIndexSize(std::size_t count) {
    if (count <= 0xFF) return 1;
    if (count <= 0xFFFF) return 2;
    return 4;
}

// Signed, so -1 stays available for none: 127 entries take one byte, 128 take two, although index
// 127 would still fit.
uint8_t SignedIndexSize(std::size_t count) {
    if (count <= 0x7F) return 1;
    if (count <= 0x7FFF) return 2;
    return 4;
}

void StandardLayout(Model *model) {
    Header &h = model->header;
    h.magic4 = ' ';
    h.version = UsesVersion21(*model) ? kVersion21 : kVersion20;
    h.encoding = kUtf16;
    h.extraGlobals.clear();
    h.vertexIndexSize = VertexIndexSize(model->vertices.size());
    h.textureIndexSize = SignedIndexSize(model->textures.size());
    h.materialIndexSize = SignedIndexSize(model->materials.size());
    h.boneIndexSize = SignedIndexSize(model->bones.size());
    h.morphIndexSize = SignedIndexSize(model->morphs.size());
    h.rigidBodyIndexSize = SignedIndexSize(model->rigidBodies.size());
    // Only ever turned on; for 2.0 the flag keeps its earlier value.
    if (h.version == kVersion21) model->softBodySection = true;
    model->trailing.clear();
}

}  // namespace pmx
