// Modeler commands the module runs by name.
#include "hostsim/impl.h"

namespace hostsim {
void InstallModelerCommands(Host::Impl &) {}
}  // namespace hostsim
