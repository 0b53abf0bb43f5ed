// What in a PMX model would break a viewer or one of the common readers.
#ifndef TOOLS_PMDLAB_PMX_CHECK_H
#define TOOLS_PMDLAB_PMX_CHECK_H

#include <functional>
#include <string>
#include <vector>

#include "pmx/pmx_model.h"
#include "tools/pmdlab/pmd_check.h"

namespace pmdlab {

// Tells whether a texture path of the model (as the file holds it,
// relative to the model's folder) names a file.
using TextureExists = std::function<bool(const std::string &path)>;

// Indices naming nothing, bone parent loops, weights that do not add up to
// 1, SDEF without two bones, face counts that do not add up, values the
// readers disagree on, texts the readers cannot take whole, and texture
// files that are not there.
std::vector<PmdProblem> CheckPmx(const pmx::Model &model, const TextureExists &exists);

// TextureExists for a model read from modelPath.
TextureExists TexturesBeside(const std::string &modelPath);

}  // namespace pmdlab

#endif
