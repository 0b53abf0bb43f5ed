// Layer 2: one skelegon per bone with its tags, then the IK tags.
#include "import/import_context.h"
#include "import/single_float.h"
#include "objconv/bone_tags.h"

namespace pmd {

namespace {

// The second point of bone i's skelegon. A tip or parent naming no bone is
// taken as none for the geometry; the tags keep the file's values.
LWPntID TipPoint(const ImportContext &ctx, uint16_t i) {
    const PmdModel &model = *ctx.model;
    const PmdBone &bone = model.bones[i];
    const uint16_t tip = bone.tip;
    if (tip != 0 && tip < model.boneCount) return ctx.heads[tip];
    const float head[3] = {bone.head[0], bone.head[1], bone.head[2]};
    float end[3] = {head[0], head[1], Single(head[2] + 0.5)};
    const int parent = bone.parent;
    if (parent >= 0 && parent < model.boneCount) {
        const PmdBone &up = model.bones[parent];
        const float from[3] = {up.head[0], up.head[1], up.head[2]};
        for (int k = 0; k < 3; ++k) {
            const float difference = Single(head[k] - from[k]);
            end[k] = Single(head[k] + difference * 0.5);
        }
    }
    return ctx.Point(end);
}

void TagSkelegon(const ImportContext &ctx, uint16_t i, LWPolID skelegon) {
    const PmdBone &bone = ctx.model->bones[i];
    const char *name = ctx.boneNames[i].text;
    ctx.Tag(skelegon, LWPTAG_SURF, kSurfaceBone);
    ctx.Tag(skelegon, LWPTAG_PART, name);
    ctx.Tag(skelegon, pmd::kTagBONE, name);
    if (ctx.boneUsed[i]) ctx.Tag(skelegon, pmd::kTagBNWT, ctx.weightMaps[i].text);
    ctx.Tag(skelegon, pmd::kTagBNUP, kBoneUpText);
    if (ctx.colourTags) {
        if (bone.type == 5) ctx.Tag(skelegon, kTagCOLR, kColourWhite);
        if (bone.tip == 0) ctx.Tag(skelegon, kTagCOLR, kColourBlack);
    }
    char links[kBoneTagTextSize];
    FormatBoneTag(links, bone.parent, bone.tip, bone.type, bone.refer);
    ctx.Tag(skelegon, kTagPMDB, links);
    char index[kBoneIndexTextSize];
    FormatBoneIndexTag(index, i);
    ctx.Tag(skelegon, kTagPMDX, index);
    const PmdModel &model = *ctx.model;
    uint16_t path[kMaxAncestors];
    const std::size_t length = AncestorPath(path, i, model.boneCount,
                                            [&](std::size_t b) { return model.bones[b].parent; });
    if (length == 0) return;
    char ancestors[kAncestorTextSize + 1];
    FormatChainTag(ancestors, path, length);
    ctx.Tag(skelegon, kTagPMDP, ancestors);
}

}  // namespace

void BuildBoneLayer(ImportContext &ctx) {
    LWObjectImport *req = ctx.request;
    const PmdModel &model = *ctx.model;
    req->layer(req->data, kLayerBones, kLayerBonesName);
    for (uint16_t i = 0; i < model.boneCount; ++i) {
        const PmdBone &bone = model.bones[i];
        const float head[3] = {bone.head[0], bone.head[1], bone.head[2]};
        ctx.heads[i] = ctx.Point(head);
    }
    for (uint16_t i = 0; i < model.boneCount; ++i) {
        const LWPntID ends[2] = {ctx.heads[i], TipPoint(ctx, i)};
        ctx.skelegons[i] = req->polygon(req->data, LWPOLTYPE_BONE, 0, 2, ends);
        TagSkelegon(ctx, i, ctx.skelegons[i]);
    }
}

namespace {

// The chain entries that name a bone; entries naming none are left out and
// the record counts the entries kept, so that head and chain agree.
uint8_t KeptChain(const PmdModel &model, const PmdIkChain &ik, uint16_t (&kept)[256]) {
    uint8_t count = 0;
    const uint8_t length = ik.chain ? ik.head.chainLength : 0;
    for (uint8_t k = 0; k < length; ++k)
        if (ik.chain[k] < model.boneCount) kept[count++] = ik.chain[k];
    return count;
}

}  // namespace

bool ImportContext::AllocateIkTables() {
    const PmdModel &m = *model;
    if (!ikFirst.Allocate(m.boneCount) || !ikNext.Allocate(m.ikCount)) return false;
    Table<uint16_t> last;
    Table<std::size_t> listSize;
    if (!last.Allocate(m.boneCount) || !listSize.Allocate(m.boneCount)) return false;
    std::size_t largest = 0;
    for (uint16_t r = 0; r < m.ikCount; ++r) {
        const uint16_t root = m.ikChains[r].head.root;
        if (root >= m.boneCount) continue;
        const uint16_t linked = static_cast<uint16_t>(r + 1);
        if (!ikFirst[root]) {
            ikFirst[root] = linked;
        } else {
            ikNext[last[root] - 1] = linked;
            // A line and its line feed, the chain at its longest.
            const std::size_t chain = m.ikChains[r].chain ? m.ikChains[r].head.chainLength : 0;
            listSize[root] += kIkListLineSize - 5 * (255 - chain) + 1;
            if (listSize[root] > largest) largest = listSize[root];
        }
        last[root] = linked;
    }
    return ikList.Allocate(largest);
}

// Each record's "PMDK" and "PMDI" on its controller, as the bone tools know
// them, and "PMDO" with its place in the file. A controller keeps its first
// record there and the later ones in "PMDL", so none is lost and the
// exporter can put them back in file order.
void WriteIkTags(ImportContext &ctx) {
    const PmdModel &model = *ctx.model;
    for (uint16_t r = 0; r < model.ikCount; ++r) {
        const PmdIkChain &ik = model.ikChains[r];
        // A record whose controller is no bone has no skelegon to carry it.
        if (ik.head.root >= model.boneCount) continue;
        const LWPolID controller = ctx.skelegons[ik.head.root];
        if (ctx.colourTags) ctx.Tag(controller, kTagCOLR, kColourBlue);
        uint16_t kept[256];
        const uint8_t count = KeptChain(model, ik, kept);
        for (uint8_t k = 0; k < count; ++k)
            if (ctx.colourTags) ctx.Tag(ctx.skelegons[kept[k]], kTagCOLR, kColourOrange);
        if (ctx.ikFirst[ik.head.root] != r + 1) continue;
        PmdIkChainHead head = ik.head;
        head.chainLength = count;
        char headText[kIkTagTextSize];
        FormatIkTag(headText, &head);
        ctx.Tag(controller, kTagPMDK, headText);
        char chainText[5 * 256];
        FormatChainTag(chainText, kept, count);
        ctx.Tag(controller, kTagPMDI, chainText);
        char order[kIkOrderTextSize];
        FormatIkOrder(order, r);
        ctx.Tag(controller, kTagPMDO, order);
    }

    for (uint16_t b = 0; b < model.boneCount && !ctx.ikList.empty(); ++b) {
        if (!ctx.ikFirst[b] || !ctx.ikNext[ctx.ikFirst[b] - 1]) continue;
        char *text = ctx.ikList.data();
        std::size_t length = 0;
        for (uint16_t r = ctx.ikNext[ctx.ikFirst[b] - 1]; r; r = ctx.ikNext[r - 1]) {
            const PmdIkChain &ik = model.ikChains[r - 1];
            uint16_t kept[256];
            const uint8_t count = KeptChain(model, ik, kept);
            if (length) text[length++] = '\n';
            length += FormatIkListLine(text + length, static_cast<uint32_t>(r - 1), &ik.head, kept, count);
        }
        ctx.Tag(ctx.skelegons[b], kTagPMDL, text);
    }
}

}  // namespace pmd
