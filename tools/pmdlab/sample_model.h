// The bundled sample: a small but complete model written by our own code.
#ifndef TOOLS_PMDLAB_SAMPLE_MODEL_H
#define TOOLS_PMDLAB_SAMPLE_MODEL_H

#include <string>

namespace pmdlab {

// Writes the model to pmdPath and its texture image beside it. False with a
// reason on failure.
bool WriteSampleModel(const std::string &pmdPath, std::string *error);

// The texture the sample's head material names.
extern const char kSampleTextureName[];

}  // namespace pmdlab

#endif
