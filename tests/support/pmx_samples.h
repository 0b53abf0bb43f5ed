// Small PMX models made by the tests: every kind of field a loader and an
// exporter must carry.
#ifndef TESTS_SUPPORT_PMX_SAMPLES_H
#define TESTS_SUPPORT_PMX_SAMPLES_H

#include <cstdint>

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

// A model grown to count vertices: a strip of triangles in its last
// material over the new vertices, weighted by its first bones, with morph
// offsets, additional UVs and soft-body references at the top vertices.
pmx::Model GrowVertices(pmx::Model m, uint32_t count);
// A model (the small one or its 2.1 twin) grown to count bones by a chain
// after its own, each the child of the one before, so that parents, tails,
// a weight, an IK bone and its link, a bone morph entry, a frame entry and
// a rigid body name the top bones.
pmx::Model GrowBones(pmx::Model m, uint32_t count);

}  // namespace pmxsamples

#endif
