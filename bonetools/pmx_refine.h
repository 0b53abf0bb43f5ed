// PMD_Bn_Refine's part for PMX-origin skelegons: the bone references in
// "PMXB" (inherit parent, tail bone) and "PMXL" (IK links) follow the
// renumbering; a reference to a removed bone is cleared.
#ifndef BONETOOLS_PMX_REFINE_H
#define BONETOOLS_PMX_REFINE_H

#include "bonetools/bone_refine.h"

namespace pmd {

// After RenumberBones, inside the same edit. Skelegons without the tags are
// left alone; a layer without any takes no memory.
void RenumberPmxReferences(const MeshEditOp *op, const RefineEntry *entries, int m, int largestOld);

}  // namespace pmd

#endif
