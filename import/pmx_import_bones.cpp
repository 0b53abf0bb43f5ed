// Layer 2: one skelegon per PMX bone with the PMD tags of its PMD view, the
// PMX fields beside them, then the IK tags of the IK bones.
#include "import/pmx_import.h"
#include "import/single_float.h"
#include "objconv/bone_tags.h"
#include "objconv/object_layout.h"
#include "objconv/pmx_layout.h"

namespace pmd {

namespace {

// The skelegon's second point: the tip bone's head; else the tail offset
// when it has a length; else as a PMD bone without tip has it.
LWPntID TipPoint(const PmxImport &ctx, std::size_t i) {
    const pmx::Bone &bone = ctx.model->bones[i];
    const PmdBoneView &view = ctx.views[i];
    if (view.tip != 0) return ctx.heads[view.tip];
    const float *head = bone.position;
    if (!(bone.flags & pmx::kTailIsBone)) {
        const float *o = bone.tailOffset;
        if (o[0] != 0 || o[1] != 0 || o[2] != 0) {
            const float end[3] = {Single(head[0] + o[0]), Single(head[1] + o[1]), Single(head[2] + o[2])};
            return ctx.Point(end);
        }
    }
    float end[3] = {head[0], head[1], Single(head[2] + 0.5)};
    if (view.parent >= 0) {
        const float *from = ctx.model->bones[view.parent].position;
        for (int k = 0; k < 3; ++k) end[k] = Single(head[k] + Single(head[k] - from[k]) * 0.5);
    }
    return ctx.Point(end);
}

void TagSkelegon(const PmxImport &ctx, std::size_t i, LWPolID skelegon) {
    const pmx::Bone &bone = ctx.model->bones[i];
    const PmdBoneView &view = ctx.views[i];
    const std::string &name = ctx.boneNames[i];
    ctx.Tag(skelegon, LWPTAG_SURF, kSurfaceBone);
    ctx.Tag(skelegon, LWPTAG_PART, name);
    ctx.Tag(skelegon, kTagBONE, name);
    if (ctx.boneUsed[i]) ctx.Tag(skelegon, kTagBNWT, name);
    ctx.Tag(skelegon, kTagBNUP, kBoneUpText);
    if (ctx.colourTags) {
        if (view.type == 5) ctx.Tag(skelegon, kTagCOLR, kColourWhite);
        if (view.tip == 0) ctx.Tag(skelegon, kTagCOLR, kColourBlack);
    }
    char links[kBoneTagTextSize];
    FormatBoneTag(links, static_cast<int16_t>(view.parent), static_cast<uint16_t>(view.tip), view.type,
                  static_cast<uint16_t>(view.refer));
    ctx.Tag(skelegon, kTagPMDB, links);
    char index[kBoneIndexTextSize];
    FormatBoneIndexTag(index, static_cast<uint32_t>(i));
    ctx.Tag(skelegon, kTagPMDX, index);
    // The ancestors, for the day the parent is deleted (as a PMD bone has them).
    uint16_t path[kMaxAncestors];
    const std::size_t count = ctx.views.size();
    const std::size_t length = AncestorPath(path, i, count, [&](std::size_t b) { return ctx.views[b].parent; });
    if (length > 0) {
        char ancestors[kAncestorTextSize + 1];
        FormatChainTag(ancestors, path, length);
        ctx.Tag(skelegon, kTagPMDP, ancestors);
    }
    ctx.Tag(skelegon, kTagPMXB, FormatPmxBone(bone, view.type));
    ctx.NameTags(skelegon, bone.name, bone.nameEnglish);
}

// An IK bone's record as the bone tools know it, its place among the IK
// bones in "PMDO", and the links' limits in "PMXL".
void TagIk(const PmxImport &ctx, std::size_t i, uint32_t order) {
    const pmx::Bone &bone = ctx.model->bones[i];
    const LWPolID controller = ctx.skelegons[i];
    const std::size_t count = ctx.model->bones.size();
    PmdIkView ik = PmdViewOfIk(bone);
    std::vector<uint16_t> chain;
    for (int32_t link : ik.chain)
        if (static_cast<std::size_t>(link) < count && chain.size() < 255) chain.push_back(static_cast<uint16_t>(link));
    if (ctx.colourTags) {
        ctx.Tag(controller, kTagCOLR, kColourBlue);
        for (uint16_t link : chain) ctx.Tag(ctx.skelegons[link], kTagCOLR, kColourOrange);
    }
    PmdIkChainHead head{};
    head.root = static_cast<uint16_t>(i);
    head.tip = static_cast<std::size_t>(ik.target) < count ? static_cast<uint16_t>(ik.target) : 0;
    head.chainLength = static_cast<uint8_t>(chain.size());
    head.param1 = static_cast<uint16_t>(ik.loopCount);
    head.param2 = ik.param2;
    char headText[kIkTagTextSize];
    FormatIkTag(headText, &head);
    ctx.Tag(controller, kTagPMDK, headText);
    std::vector<char> chainText(5 * chain.size() + 1);
    FormatChainTag(chainText.data(), chain.data(), chain.size());
    ctx.Tag(controller, kTagPMDI, chainText.data());
    char place[kIkOrderTextSize];
    FormatIkOrder(place, order);
    ctx.Tag(controller, kTagPMDO, place);
    ctx.Tag(controller, kTagPMXL, FormatIkLimits(bone));
}

}  // namespace

void BuildPmxBones(PmxImport &ctx) {
    LWObjectImport *req = ctx.request;
    const std::vector<pmx::Bone> &bones = ctx.model->bones;
    req->layer(req->data, kLayerBones, kLayerBonesName);
    for (std::size_t i = 0; i < bones.size(); ++i) ctx.heads[i] = ctx.Point(bones[i].position);
    for (std::size_t i = 0; i < bones.size(); ++i) {
        const LWPntID ends[2] = {ctx.heads[i], TipPoint(ctx, i)};
        ctx.skelegons[i] = req->polygon(req->data, LWPOLTYPE_BONE, 0, 2, ends);
        TagSkelegon(ctx, i, ctx.skelegons[i]);
    }
    uint32_t order = 0;
    for (std::size_t i = 0; i < bones.size(); ++i)
        if (bones[i].flags & pmx::kIk) TagIk(ctx, i, order++);
}

}  // namespace pmd
