// LightWave object files (LWO2): the simulated Modeler saves and loads its
// objects in the format real Modeler uses.
#ifndef HOSTSIM_LWO2_H
#define HOSTSIM_LWO2_H

#include <string>

#include "hostsim/scene.h"

namespace hostsim {

// Writes the object with the images its surfaces use. Empty tag texts are
// not written (readers drop empty TAGS strings and shift the rest).
bool SaveLwo2(const Scene &scene, const Object &object, const std::string &path,
              std::string *error);

// Reads a file into a new object of the scene, which becomes current with
// every layer in the foreground. False with a reason; the scene is then unchanged.
bool LoadLwo2(Scene &scene, const std::string &path, std::string *error);

}  // namespace hostsim

#endif
