// Putting Modeler into a selection mode, on both host generations.
#ifndef BONETOOLS_SELECT_COMMON_H
#define BONETOOLS_SELECT_COMMON_H

#include "host/lwhost.h"

namespace pmd {

// Selection modes as mode(LWM_MODE_SELECTION) reports them and the mode
// commands take them (the host documents no names for the values).
constexpr int kSelectPoints = 0;
constexpr int kSelectPolygons = 1;
constexpr int kSelectEdges = 2;

// Runs the Modeler command for the mode; its result is not tested.
void SwitchSelectionMode(GlobalFunc *global, LWModCommand *command, int mode);

}  // namespace pmd

#endif
