// Pictures of the module's panels: each panel as the module builds it in the
// simulated Modeler (title, size, controls with their labels, values,
// positions and widths), drawn as an SVG file.
#ifndef TOOLS_PMDLAB_PANELS_H
#define TOOLS_PMDLAB_PANELS_H

#include <string>
#include <vector>

#include "hostsim/hostsim.h"

namespace pmdlab {

struct ShownPanel {
    std::string command;  // the command that shows it, "PMD_Bn_Param"
    hostsim::PanelRecord panel;
};

// Runs every command of the module that has a panel, on the sample model
// loaded from samplePath, and cancels each panel: nothing is changed. The
// host must have the module loaded. Empty with a reason when a command
// showed no panel.
std::vector<ShownPanel> ShowEveryPanel(hostsim::Host &host, const std::string &samplePath,
                                       std::string *error);

// The panel as an SVG picture. Its root carries data-title, data-width and
// data-height (the panel's size as set), each control a group of class
// "control" with data-type, data-label, data-x, data-y (as set; "host" where
// the module leaves the place to the host) and data-width (as described).
std::string PanelSvg(const hostsim::PanelRecord &panel);

}  // namespace pmdlab

#endif
