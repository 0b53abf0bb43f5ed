/*
 * Maps PMX bones and IK onto PMD's bone types and joins the two again at export. PmdViewOfBones
 * and PmdViewOfIk derive the PMD form; FormatPmxBone saves the type shown along with the PMX
 * fields, and ParsePmxBone reads them back. ResolveBone starts from that kept bone and compares
 * its type now with the one shown then: if they agree the PMX fields largely stay, if not
 * ApplyType sets them from the type. ApplyIk then settles the IK part. The share and slot helpers
 * sort vertex weights and compare their slots.
 */
#include "objconv/pmx_rules.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "objconv/extension_layout.h"
#include "objconv/pmx_layout.h"

namespace pmd {

namespace {

using pmx::Bone;

constexpr uint16_t kTypeBits = pmx::kMovable | pmx::kVisible | pmx::kIk | pmx::kInheritRotation |
                               pmx::kFixedAxis;

bool Names(int32_t index, std::size_t count) { return index >= 0 && static_cast<std::size_t>(index) < count; }

}  // namespace

std::vector<PmdBoneView> PmdViewOfBones(const pmx::Model &model) {
    const std::size_t n = model.bones.size();
    // For each bone the first IK bone that has it as a link or target, or -1. This takes a pass of
    // its own because an IK bone may stand after its links.
    std::vector<int32_t> linkOwner(n, -1), targetOwner(n, -1);
    for (std::size_t b = 0; b < n; ++b) {
        const Bone &bone = model.bones[b];
        if (!(bone.flags & pmx::kIk)) continue;
        for (const pmx::IkLink &link : bone.ikLinks)
            if (Names(link.bone, n) && linkOwner[link.bone] < 0) linkOwner[link.bone] = static_cast<int32_t>(b);
        if (Names(bone.ikTarget, n) && targetOwner[bone.ikTarget] < 0)
            targetOwner[bone.ikTarget] = static_cast<int32_t>(b);
    }
    std::vector<PmdBoneView> views(n);
    for (std::size_t b = 0; b < n; ++b) {
        const Bone &bone = model.bones[b];
        PmdBoneView &v = views[b];
        v.parent = Names(bone.parent, n) ? bone.parent : -1;
        // 0 means no tip, so a tail on bone 0 looks like none; ResolveBone allows for that.
        v.tip = (bone.flags & pmx::kTailIsBone) && bone.tailBone > 0 && Names(bone.tailBone, n)
                    ? bone.tailBone : 0;
        // The order of the tests decides when several fit: a link of IK bone 5 that is also the
        // target of IK bone 8 becomes type 4 with refer 5.
        if (bone.flags & pmx::kIk) {
            v.type = 2;
        } else if (linkOwner[b] >= 0) {
            v.type = 4, v.refer = linkOwner[b];
        } else if (targetOwner[b] >= 0) {
            v.type = 6, v.refer = targetOwner[b];
        } else if ((bone.flags & pmx::kInheritRotation) &&
                   (!(bone.flags & pmx::kVisible) || bone.inheritRatio != 1.0f) &&
                   Names(bone.inheritParent, n) && bone.inheritRatio >= 0.0f && bone.inheritRatio <= 655.35f) {
            // PMD's rotation-linked bone: the linked bone in the tip field,
            // the share in hundredths in the refer field.
            v.type = 9, v.tip = bone.inheritParent;
            // 0.5 gives 50, and the upper bound 655.35 gives 65535, the most that sixteen bits
            // hold.
            v.refer = static_cast<int32_t>(std::lround(bone.inheritRatio * 100.0f));
        } else if (bone.flags & (pmx::kInheritRotation | pmx::kInheritTranslation)) {
            // Also takes rotation-linked bones that the test for type 9 turned away, such as a
            // visible one with ratio 1 or one with a negative ratio.
            v.type = 5, v.refer = Names(bone.inheritParent, n) ? bone.inheritParent : 0;
        } else if (bone.flags & pmx::kFixedAxis) {
            v.type = 8;
        } else if (!(bone.flags & pmx::kVisible)) {
            v.type = 7;
        } else {
            v.type = (bone.flags & pmx::kMovable) ? 1 : 0;
        }
    }
    return views;
}

PmdIkView PmdViewOfIk(const Bone &bone) {
    PmdIkView ik;
    ik.present = (bone.flags & pmx::kIk) != 0;
    if (!ik.present) return ik;
    ik.target = bone.ikTarget > 0 ? bone.ikTarget : 0;
    ik.loopCount = bone.ikLoopCount < 0 ? 0u : bone.ikLoopCount > 65535 ? 65535u
                                                : static_cast<uint32_t>(bone.ikLoopCount);
    // ApplyIk multiplies by 4 again: a limit of 2.0 shows as 0.5.
    ik.param2 = bone.ikLimitAngle / 4.0f;
    for (const pmx::IkLink &link : bone.ikLinks)
        if (link.bone >= 0) ik.chain.push_back(link.bone);
    return ik;
}

std::string FormatPmxBone(const Bone &bone, uint8_t shownType) {
    RecordWriter out;
    // Order and kind of the fields must match ParsePmxBone. Parent and IK target are not among
    // them, since export takes those from the PMD side.
    out.Unsigned(shownType).Unsigned(bone.flags).Signed(bone.layer);
    out.Signed(bone.tailBone).Floats(bone.tailOffset, 3);
    out.Signed(bone.inheritParent).Float(bone.inheritRatio);
    out.Floats(bone.fixedAxis, 3).Floats(bone.localX, 3).Floats(bone.localZ, 3);
    out.Signed(bone.externalKey).Signed(bone.ikLoopCount).Float(bone.ikLimitAngle);
    return out.text();
}

bool ParsePmxBone(const char *text, Bone *bone, uint8_t *shownType) {
    RecordReader in(text);
    // Read into a copy, so a record that fails leaves bone and shownType untouched. What the
    // record does not hold comes from the bone passed in.
    Bone b = *bone;
    const uint32_t type = in.Unsigned();
    const uint32_t flags = in.Unsigned();
    b.layer = in.Signed();
    b.tailBone = in.Signed();
    in.Floats(b.tailOffset, 3);
    b.inheritParent = in.Signed();
    b.inheritRatio = in.Float();
    in.Floats(b.fixedAxis, 3);
    in.Floats(b.localX, 3);
    in.Floats(b.localZ, 3);
    b.externalKey = in.Signed();
    b.ikLoopCount = in.Signed();
    b.ikLimitAngle = in.Float();
    // AtEnd also turns down text left over after the last field, and the ranges are tested before
    // the values are narrowed.
    if (!in.AtEnd() || type > 255 || flags > 0xFFFF) return false;
    b.flags = static_cast<uint16_t>(flags);
    *bone = b;
    *shownType = static_cast<uint8_t>(type);
    return true;
}

std::string FormatIkLimits(const Bone &bone) {
    RecordWriter out;
    for (const pmx::IkLink &link : bone.ikLinks) {
        if (link.bone < 0) continue;  // as the chain leaves it out
        out.Signed(link.bone).Unsigned(link.hasLimits).Floats(link.min, 3).Floats(link.max, 3);
    }
    return out.text();
}

// The links must already hold the chain's bones. They are filled as entries are read, so after a
// false the ones before the bad entry have theirs already. An empty text is no error and changes
// nothing.
bool ParseIkLimits(const char *text, std::vector<pmx::IkLink> *links) {
    RecordReader in(text);
    std::size_t next = 0;
    while (!in.AtEnd()) {
        pmx::IkLink entry;
        entry.bone = in.Signed();
        const uint32_t has = in.Unsigned();
        in.Floats(entry.min, 3);
        in.Floats(entry.max, 3);
        if (!in.ok() || has > 255) return false;
        entry.hasLimits = static_cast<uint8_t>(has);
        // In order; a link the chain no longer holds is passed over.
        for (std::size_t k = next; k < links->size(); ++k) {
            // With links 3, 4, 5 and entries 3, 9, 5, the first fills link 3, 9 finds none and
            // leaves next at 1, and 5 fills the last. A bone listed twice gets its entries in
            // turn.
            if ((*links)[k].bone != entry.bone) continue;
            (*links)[k] = entry;
            next = k + 1;
            break;
        }
    }
    return true;
}

void SortShares(std::vector<BoneShare> *shares) { SortShares(shares->data(), shares->size()); }
void SortShares(BoneShare *shares, std::size_t count) {
    std::sort(shares, shares + count, [](const BoneShare &a, const BoneShare &b) { return a.first < b.first; });
}

void DefaultSlots(const std::vector<BoneShare> &sorted, uint8_t deform, int32_t fallbackBone, pmx::Vertex *out) {
    DefaultSlots(sorted.data(), sorted.size(), deform, fallbackBone, out);
}
void DefaultSlots(const BoneShare *sorted, std::size_t count, uint8_t deform, int32_t fallbackBone,
                  pmx::Vertex *out) {
    // Only bones and weights are filled; deform is not set in out, though SameSlots compares it.
    FillDefaultSlots(sorted, count, deform, fallbackBone, out->bones, out->weights);
}
bool SameSlots(const pmx::Vertex &a, const pmx::Vertex &b) {
    return a.deform == b.deform && SameSlotValues(a.deform, a.bones, a.weights, b.bones, b.weights);
}

namespace {

// The flags and fields the PMD to PMX table gives a type; bits it does not
// speak of stay as they were.
void ApplyType(const BoneOnExport &now, Bone *out) {
    const PmdBoneView &v = now.links;
    // The base for all types: the switch below adds flags to it or takes kVisible away.
    uint16_t flags = static_cast<uint16_t>((out->flags & ~kTypeBits) | pmx::kRotatable | pmx::kVisible |
                                           pmx::kOperable);
    out->inheritParent = -1;
    out->inheritRatio = 0;
    switch (v.type) {
    case 1:
        flags |= pmx::kMovable;
        break;
    case 2:
        flags |= pmx::kIk;
        // Raises a low layer and keeps a higher one: 0 becomes 1, 3 stays.
        if (out->layer < 1) out->layer = 1;
        break;
    case 5:
        flags |= pmx::kInheritRotation;
        out->inheritParent = v.refer;
        out->inheritRatio = 1.0f;
        if (out->layer < 2) out->layer = 2;
        break;
    case 6:
    case 7:
        flags &= static_cast<uint16_t>(~pmx::kVisible);
        break;
    case 8: {
        flags |= pmx::kFixedAxis;
        float axis[3], length = 0;
        for (int k = 0; k < 3; ++k) {
            axis[k] = now.tipHead[k] - now.head[k];
            length += axis[k] * axis[k];
        }
        length = std::sqrt(length);
        // Head (0, 0, 0) and tip (3, 0, 4) give length 5 and axis (0.6, 0, 0.8). Without a tip, or
        // with both at one point, the axis is zero and nothing is divided.
        for (int k = 0; k < 3; ++k) out->fixedAxis[k] = v.tip != 0 && length > 0 ? axis[k] / length : 0;
        break;
    }
    case 9:
        flags |= pmx::kInheritRotation;
        flags &= static_cast<uint16_t>(~pmx::kVisible);
        // The reverse of PmdViewOfBones: the tip field is the linked bone, and a refer of 50 gives
        // 0.5.
        out->inheritParent = v.tip;
        out->inheritRatio = static_cast<float>(v.refer) / 100.0f;
        break;
    default:
        break;
    }
    // The tip of a twist bone is a real bone, kept so that PMD gets it back;
    // a rotation-linked bone's tip field names the linked bone instead.
    if (v.type == 9) {
        flags &= static_cast<uint16_t>(~pmx::kTailIsBone);
        out->tailBone = -1;
        for (float &c : out->tailOffset) c = 0;
    }
    out->flags = flags;
}

// "PMDK" holds param2 with six decimals: a value read back from it is the
// same value when it prints the same.
bool SameAsText(float now, float shown) {
    char a[64], b[64];
    std::snprintf(a, sizeof a, "%f", static_cast<double>(now));
    std::snprintf(b, sizeof b, "%f", static_cast<double>(shown));
    return std::strcmp(a, b) == 0;
}

// The flags in out must be final by now, as kIk among them decides whether any IK data stays.
void ApplyIk(const BoneOnExport &now, bool typeChanged, const std::vector<bool> &kneeOf, Bone *out) {
    if (!(out->flags & pmx::kIk)) {
        out->ikTarget = -1;
        out->ikLoopCount = 0;
        out->ikLimitAngle = 0;
        out->ikLinks.clear();
        return;
    }
    const PmdIkView &ik = now.ik;
    const PmdIkView shown = PmdViewOfIk(now.pmx);
    // Kept values may say more than PMD shows: a loop count of 70000 shows as 65535, and while the
    // PMD side still says 65535 the 70000 stays in out.
    const bool same = now.kept && !typeChanged && (now.pmx.flags & pmx::kIk) &&
                      ik.loopCount == shown.loopCount && SameAsText(ik.param2, shown.param2);
    if (!same) {
        out->ikLoopCount = static_cast<int32_t>(ik.loopCount);
        out->ikLimitAngle = ik.param2 * 4.0f;
    }
    out->ikTarget = ik.present ? ik.target : -1;
    // Kept links are found by bone index, so they must use the same numbering as the chain. The
    // chain alone decides which links there are and their order.
    const std::vector<pmx::IkLink> kept = now.kept ? now.pmx.ikLinks : std::vector<pmx::IkLink>();
    out->ikLinks.clear();
    for (int32_t bone : ik.chain) {
        pmx::IkLink link;
        link.bone = bone;
        bool found = false;
        for (const pmx::IkLink &k : kept) {
            if (k.bone != bone) continue;
            link = k;
            found = true;
            break;
        }
        // Only a link that was not kept gets this default, so a kept knee without limits stays
        // free. The range is about -3.1416 to -0.0087 radians on the first axis.
        if (!found && bone >= 0 && static_cast<std::size_t>(bone) < kneeOf.size() && kneeOf[bone]) {
            // The knee bends one way only.
            const float degree = 3.14159265358979f / 180.0f;
            link.hasLimits = 1;
            link.min[0] = -180.0f * degree;
            link.max[0] = -0.5f * degree;
        }
        out->ikLinks.push_back(link);
    }
}

}  // namespace

// The order matters: the tail is settled before ApplyType, which clears it for type 9, and ApplyIk
// comes last because it tests the flags ApplyType sets.
void ResolveBone(const BoneOnExport &now, const std::vector<bool> &kneeOf, Bone *out) {
    Bone b = now.kept ? now.pmx : Bone();
    const PmdBoneView &v = now.links;
    b.parent = v.parent;
    // Tail: a tip bone is the tail in index form; without one a kept offset
    // stays, and a bone that had an index tail keeps the form with none.
    if (v.type == 9) {
        // Its tip field names the linked bone, not a tail.
    } else if (v.tip != 0) {
        b.flags |= pmx::kTailIsBone;
        b.tailBone = v.tip;
    } else if (b.flags & pmx::kTailIsBone) {
        // The view shows a tail on bone 0 as no tip, so a kept 0 stays; any other index tail that
        // has lost its tip becomes -1.
        if (!(now.kept && now.pmx.tailBone == 0)) b.tailBone = -1;
    }
    // A bone with no kept record counts as changed, so that its flags are set from the type.
    const bool typeChanged = !now.kept || v.type != now.shownType;
    if (typeChanged) {
        ApplyType(now, &b);
    } else if (v.type == 5) {
        b.inheritParent = v.refer;  // renumbered with the rest
    } else if (v.type == 9) {
        b.inheritParent = v.tip;
    }
    ApplyIk(now, typeChanged, kneeOf, &b);
    *out = std::move(b);
}

std::string ResolveEnglishName(const std::string &kept, const char *record) {
    if (!record) return kept;
    // The record holds what fits of the shown name.
    if (Shown(kept).substr(0, kEnglishNameKept) == record) return kept;
    return Unshown(record);
}

}  // namespace pmd
