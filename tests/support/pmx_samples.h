// Small PMX models made by the tests: every kind of field a loader and an
// exporter must carry.
#ifndef TESTS_SUPPORT_PMX_SAMPLES_H
#define TESTS_SUPPORT_PMX_SAMPLES_H

#include "pmx/pmx_model.h"

namespace pmxsamples {

// Four vertices (BDEF1, BDEF2, BDEF4 and SDEF), two triangles of two
// materials, four bones (root, a leg with a knee, its IK), one morph of each
// common kind, the two special frames and one bone frame, two rigid bodies
// and a joint; 2.0, UTF-16, one additional UV.
pmx::Model SmallModel();
// The same with what only 2.1 has: a QDEF vertex, flip and impulse morphs,
// a material morph, a cone-twist joint and a soft body.
pmx::Model Version21Model();

}  // namespace pmxsamples

#endif
