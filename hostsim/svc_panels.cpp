// "LWPanelServices": panels answered from the script.
#include "hostsim/impl.h"

namespace hostsim {
void InstallPanelService(Host::Impl &) {}
}  // namespace hostsim
