// A small model with every section filled: for tests, benchmarks and the
// workbench's sample file. Not part of the module.
#ifndef PMD_PMD_SAMPLE_H
#define PMD_PMD_SAMPLE_H

#include "pmd/pmd_model.h"

namespace pmd {

// Fills header and model with a Shift-JIS named model: 5 vertices, 2
// triangles, 2 surfaces, 3 bones, 2 IK records (one with an empty chain),
// 3 skins (the base and two morphs), 2 skin-display entries, 2 bone groups
// and 3 bone-display entries; English names (one bone's empty), toon
// textures (one not the standard one), 2 rigid bodies (one on no bone) and
// a joint between them. Names are NUL-ended and 0xFD-filled as the
// exporter writes them. Arrays come from AllocZeroed; release the model with
// PmdFreeModel. False when memory runs out (the model is then empty).
bool MakeSampleModel(PmdHeader *header, PmdModel *model);

}  // namespace pmd

#endif
