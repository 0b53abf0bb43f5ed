// The PMD data kept on skelegons as polygon tags, and the codec the bone
// tools use to read and write it inside a mesh edit.
#ifndef OBJCONV_BONE_TAGS_H
#define OBJCONV_BONE_TAGS_H

#include <cstdint>

#include "host/lwhost.h"
#include "pmd/pmd_model.h"

namespace pmd {

constexpr LWID kTagPMDB = LWID_('P', 'M', 'D', 'B');  // parent, tip, type, refer
constexpr LWID kTagPMDK = LWID_('P', 'M', 'D', 'K');  // IK record head
constexpr LWID kTagPMDI = LWID_('P', 'M', 'D', 'I');  // IK chain list
constexpr LWID kTagPMDX = LWID_('P', 'M', 'D', 'X');  // bone index at the last numbering
constexpr LWID kTagCOLR = LWID_('C', 'O', 'L', 'R');  // skelegon colour

// Skelegon colours.
extern const char kColourBlue[];   // "Blue"
extern const char kColourOrange[]; // "Orang"
extern const char kColourBlack[];  // "Black"
extern const char kColourWhite[];  // "White"

// Bone-type labels, Shift-JIS, null-ended: the popup position is the type.
extern const char *const kBoneTypeLabels[9];

// 0: tag read; 1: absent (defaults parent -1, tip 0, type 0, refer 0).
int ReadBoneTag(const MeshEditOp *edit, PmdBone *bone, LWPolID polygon);
// 0: tag read; 1: absent (all five fields 0).
int ReadIkTag(const MeshEditOp *edit, PmdIkChainHead *ik, LWPolID polygon);
// Number of entries stored; -1 without tag; -2 when more than capacity.
int ReadChainTag(const MeshEditOp *edit, uint16_t *out, LWPolID polygon, uint8_t capacity);
void WriteBoneTag(const MeshEditOp *edit, const PmdBone *bone, LWPolID polygon);
void WriteIkTag(const MeshEditOp *edit, const PmdIkChainHead *ik, LWPolID polygon);
// values[first .. end-1]; requires first < end.
void WriteChainTag(const MeshEditOp *edit, const uint16_t *values, LWPolID polygon, int first,
                   int end);

}  // namespace pmd

#endif
