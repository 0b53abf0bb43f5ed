// The command record handed to CommandSequence servers.
#include "hostsim/impl.h"

namespace hostsim {
LWModCommand MakeModCommand(Host::Impl &) { return LWModCommand{}; }
}  // namespace hostsim
