// PMD_Bn_Refine: renumbers the bones of the layer after skelegons were
// deleted, added or copied. What the tags say is kept, renumbered; the
// geometry links only new skelegons. A bone whose parent is gone hangs from
// the nearest ancestor that is left ("PMDP").
#ifndef BONETOOLS_BONE_REFINE_H
#define BONETOOLS_BONE_REFINE_H

#include <cstdint>

#include "host/lwhost.h"
#include "objconv/bone_tags.h"
#include "pmd/pmd_model.h"

namespace pmd {

// Old index of an entry that takes part in no remapping (no "PMDX", or one
// below its position, or one out of the 16-bit range).
constexpr int kNewEntry = 0xFFFF;

struct RefineEntry {
    LWPolID polygon;
    PmdBone bone;
    PmdIkChainHead ik;
    uint16_t *chain;  // chainLength entries, owned; null without chain
    bool hasIk;
    bool hasBoneTag;
    bool chainEmptied;   // every chain entry named a removed bone
    bool parentCleared;  // the parent named a removed bone
    bool parentInherited;  // the parent is an ancestor of a removed one
    bool tipCleared;     // the tip bone was removed
    uint16_t readTip;    // tip and type as the tag held them
    uint8_t readType;
    IkListRecord *extras;  // the further records of "PMDL", owned; null without
    int extraCount;
    uint16_t ancestors[kMaxAncestors];  // old indices, parent first, from "PMDP"
    int ancestorCount;  // 0 without one, or when it does not start at the parent
    int oldIndex;
    int newIndex;
};

// An entry whose tags come from the last numbering: its links are kept.
inline bool IsNumbered(const RefineEntry &entry) {
    return entry.oldIndex != kNewEntry && entry.hasBoneTag;
}

struct RefineScan {
    const MeshEditOp *edit;
    RefineEntry *entries;
    int largestOld;  // -1 while no "PMDX" was read
    int filled;
    int capacity;
    bool outOfMemory;
};

void ReadRefineEntry(RefineScan *scan, RefineEntry *entry, LWPolID polygon);
EDError AddRefineEntry(void *scan, const EDPolygonInfo *polygon);
EDError AddRefineEntryFast(void *scan, LWPolID polygon);
// False when out of memory (nothing changed then).
bool RenumberBones(RefineEntry *entries, int m, int largestOld);

}  // namespace pmd

#endif
