// PMD_Bn_Info: the PMD data of the first selected skelegon, read-only.
#ifndef BONETOOLS_BONE_INFO_H
#define BONETOOLS_BONE_INFO_H

#include <cstdint>

#include "host/lwhost.h"
#include "module/alloc.h"
#include "pmd/pmd_model.h"

namespace pmd {

struct BoneInfo {
    OwnedText chainText;  // decimal chain, or null
    PmdBone bone;
    PmdIkChainHead ik;
    int oldIndex;  // "PMDX"; -100 without the tag
    int newIndex;
};

// The "PMDI" list in decimal ("%04u" joined by spaces) into *text; no text,
// with the chain length set to 0, when the list is missing, empty or longer
// than it. False when out of memory.
bool FormatChainText(const MeshEditOp *edit, LWPolID polygon, uint8_t *chainLength,
                     OwnedText *text);
int ShowBoneInfo(GlobalFunc *global, const BoneInfo *info);

}  // namespace pmd

#endif
