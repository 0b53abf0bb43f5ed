// What in a PMX model would break a viewer or one of the common readers.
#ifndef TOOLS_PMDLAB_PMX_CHECK_H
#define TOOLS_PMDLAB_PMX_CHECK_H

#include <functional>
#include <string>
#include <vector>

#include "pmx/pmx_model.h"
#include "tools/pmdlab/pmd_check.h"

namespace pmdlab {

// Kinds of finding only PMX has, beside those of pmd_check.h.
extern const char kReaderLimit[];  // what one of the common readers cannot take as it is
extern const char kSdefBones[];    // an SDEF vertex without two bones

// Tells whether a texture path of the model (as the file holds it,
// relative to the model's folder) names a file.
using TextureExists = std::function<bool(const std::string &path)>;

// Indices naming nothing, bone parent loops, weights that do not add up to
// 1, SDEF without two bones, face counts that do not add up, values out of
// range or that the readers disagree on, texts and headers the readers
// cannot take, bones and morphs of one name, materials with no faces, and
// texture files that are not there.
std::vector<PmdProblem> CheckPmx(const pmx::Model &model, const TextureExists &exists);

// TextureExists for a model read from modelPath: beside it, or in
// imagesFolder when that is not empty (it ends in a separator).
TextureExists TexturesBeside(const std::string &modelPath, const std::string &imagesFolder);

}  // namespace pmdlab

#endif
