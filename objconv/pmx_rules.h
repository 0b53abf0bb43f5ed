// PMX bones and the PMD tags beside them: the PMD view the loader shows (the
// type the flags imply), and the one rule that brings them together again on
// export: what the user edits wins. The PMD-level values (type, parent, tip,
// IK parameters) are what the commands and the user change; a PMX field that
// follows from one of them follows a changed value as the PMD to PMX table
// gives it, and is kept exactly while that value is unchanged.
#ifndef OBJCONV_PMX_RULES_H
#define OBJCONV_PMX_RULES_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "pmx/pmx_model.h"

namespace pmd {

// The PMD tags of a bone, by bone index: parent -1 for none, tip 0 for none.
struct PmdBoneView {
    int32_t parent = -1;
    int32_t tip = 0;
    uint8_t type = 0;
    int32_t refer = 0;
};

struct PmdIkView {
    bool present = false;  // "PMDK" there
    int32_t target = 0;
    uint32_t loopCount = 0;  // param1
    float param2 = 0;
    std::vector<int32_t> chain;  // "PMDI", nearest the target first
};

// The PMD view of every bone of a model: type and refer from the flags (IK
// bone 2; its links 4 and its target 6, referring to it; inheriting 5,
// referring to the inherited bone; fixed axis 8; hidden 7; movable 1; else
// 0), tip from the tail bone.
std::vector<PmdBoneView> PmdViewOfBones(const pmx::Model &model);
// The IK parameters PMD shows for an IK bone: loop count (at most 65535)
// and a quarter of the limit angle.
PmdIkView PmdViewOfIk(const pmx::Bone &bone);
// "PMXB": the PMD type shown at loading, then the fields PMD lacks.
std::string FormatPmxBone(const pmx::Bone &bone, uint8_t shownType);
// False when the text is not of that form; the bone is then untouched.
bool ParsePmxBone(const char *text, pmx::Bone *bone, uint8_t *shownType);
// "PMXL": the IK links' limits, one entry per link in "PMDI" order.
std::string FormatIkLimits(const pmx::Bone &bone);
// Into links already holding their bones; entries for other bones are
// passed over.
bool ParseIkLimits(const char *text, std::vector<pmx::IkLink> *links);

// The weight rule. A vertex's bones and weights as the exporter sets them
// when the object keeps no slot order: the weighted bones (each once,
// weight above 0) in bone order, as PMD_Exporter takes them, the empty slots on
// fallbackBone with weight 0; BDEF1 weighs 1, BDEF2 and SDEF give the second
// bone what the first leaves. The loader keeps the file's slot order only
// where this would not give it back.
using BoneShare = std::pair<int32_t, float>;
void SortShares(std::vector<BoneShare> *shares);
void SortShares(BoneShare *shares, std::size_t count);
inline int SlotCount(uint8_t deform) {
    return deform == pmx::kBdef1 ? 1 : deform == pmx::kBdef2 || deform == pmx::kSdef ? 2 : 4;
}
void DefaultSlots(const std::vector<BoneShare> &sorted, uint8_t deform, int32_t fallbackBone, pmx::Vertex *out);
void DefaultSlots(const BoneShare *sorted, std::size_t count, uint8_t deform, int32_t fallbackBone,
                  pmx::Vertex *out);
// Whether two vertices hold the same slots as the file writes them.
bool SameSlots(const pmx::Vertex &a, const pmx::Vertex &b);

// The two above on bare slots, inline: the loader asks of every vertex.
inline void FillDefaultSlots(const BoneShare *sorted, std::size_t count, uint8_t deform, int32_t fallbackBone,
                             int32_t (&bones)[4], float (&weights)[4]) {
    const int slots = SlotCount(deform);
    const int n = count < static_cast<std::size_t>(slots) ? static_cast<int>(count) : slots;
    for (int k = 0; k < 4; ++k) {
        bones[k] = -1;
        weights[k] = 0;
    }
    for (int k = 0; k < n; ++k) {
        bones[k] = sorted[k].first;
        weights[k] = sorted[k].second;
    }
    for (int k = n; k < slots; ++k) bones[k] = fallbackBone;
    if (deform == pmx::kBdef1) weights[0] = 1.0f;
    if (slots == 2) weights[1] = 1.0f - weights[0];
}
inline bool SameSlotValues(uint8_t deform, const int32_t *bonesA, const float *weightsA, const int32_t *bonesB,
                           const float *weightsB) {
    const int slots = SlotCount(deform);
    for (int k = 0; k < slots; ++k)
        if (bonesA[k] != bonesB[k]) return false;
    // BDEF1 writes no weight, BDEF2 and SDEF the first only.
    const int weights = deform == pmx::kBdef1 ? 0 : slots == 2 ? 1 : 4;
    return std::memcmp(weightsA, weightsB, static_cast<std::size_t>(weights) * sizeof(float)) == 0;
}
// Whether DefaultSlots of these shares, for the vertex's deform type, gives
// its slots back.
inline bool DefaultSlotsGiveBack(const BoneShare *sorted, std::size_t count, int32_t fallbackBone,
                                 const pmx::Vertex &v) {
    int32_t bones[4];
    float weights[4];
    FillDefaultSlots(sorted, count, v.deform, fallbackBone, bones, weights);
    return SameSlotValues(v.deform, bones, weights, v.bones, v.weights);
}

// What a bone carries now, and what it carried from the PMX file (absent
// for a PMD-origin skelegon or one made in Modeler).
struct BoneOnExport {
    PmdBoneView links;
    PmdIkView ik;
    bool kept = false;
    uint8_t shownType = 0;  // "PMXB"'s type at loading
    pmx::Bone pmx;          // the PMX fields as kept, references renumbered
    float head[3] = {0, 0, 0};
    float tipHead[3] = {0, 0, 0};  // the tip bone's head, when there is a tip
    bool knee = false;             // its name ends in "ひざ"
};

// The rule. Name, position and English name are the caller's; every other
// field comes from the PMD tags and the kept fields. kneeOf tells, by bone
// index, which links get the knee limits of the conversion table.
void ResolveBone(const BoneOnExport &now, const std::vector<bool> &kneeOf, pmx::Bone *out);

// An English name the object keeps exactly (a "PMXE" text, a material's
// record) against the "PMDE" record the user edits: the kept one while the
// record (null: none) still shows it, else the record's.
std::string ResolveEnglishName(const std::string &kept, const char *record);

}  // namespace pmd

#endif
