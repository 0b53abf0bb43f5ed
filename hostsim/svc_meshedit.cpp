// Mesh edits of the simulated Modeler (both scan generations).
#include "hostsim/impl.h"
