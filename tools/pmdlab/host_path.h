// Paths as the simulated Modeler hands them to the module.
#ifndef TOOLS_PMDLAB_HOST_PATH_H
#define TOOLS_PMDLAB_HOST_PATH_H

#include <string>

namespace pmdlab {

// A path as Modeler hands it to the module: with backslashes on Windows,
// whatever the command line used; unchanged elsewhere. The loader looks for
// textures up to the last backslash there.
std::string HostPath(const std::string &path);

}  // namespace pmdlab

#endif
