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
    if (ctx.boneUsed[i]) ctx.Tag(skelegon, pmd::kTagBNWT, name);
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

void WriteIkTags(const ImportContext &ctx) {
    const PmdModel &model = *ctx.model;
    for (uint16_t r = 0; r < model.ikCount; ++r) {
        const PmdIkChain &ik = model.ikChains[r];
        // A record whose controller is no bone has no skelegon to carry it.
        if (ik.head.root >= model.boneCount) continue;
        const LWPolID controller = ctx.skelegons[ik.head.root];
        if (ctx.colourTags) ctx.Tag(controller, kTagCOLR, kColourBlue);

        // Entries naming no bone are left out of the chain; the head then
        // counts the entries kept, so that both tags agree.
        uint16_t kept[256];
        uint8_t count = 0;
        const uint8_t length = ik.chain ? ik.head.chainLength : 0;
        for (uint8_t k = 0; k < length; ++k) {
            const uint16_t bone = ik.chain[k];
            if (bone >= model.boneCount) continue;
            kept[count++] = bone;
        }
        PmdIkChainHead head = ik.head;
        head.chainLength = count;
        char headText[kIkTagTextSize];
        FormatIkTag(headText, &head);
        ctx.Tag(controller, kTagPMDK, headText);
        for (uint8_t k = 0; k < count; ++k)
            if (ctx.colourTags) ctx.Tag(ctx.skelegons[kept[k]], kTagCOLR, kColourOrange);
        char chainText[5 * 256];
        FormatChainTag(chainText, kept, count);
        ctx.Tag(controller, kTagPMDI, chainText);
    }
}

}  // namespace pmd
