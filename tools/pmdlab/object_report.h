// The workbench's view of a Modeler object: what a user checks after an
// import, as UTF-8 text or as JSON.
#ifndef TOOLS_PMDLAB_OBJECT_REPORT_H
#define TOOLS_PMDLAB_OBJECT_REPORT_H

#include <nlohmann/json.hpp>
#include <ostream>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "hostsim/scene.h"

namespace pmdlab {

// Four-character code as text ("PMDB").
std::string FourCC(LWID id);

// Layers, counts, surfaces and their texture layers, vertex maps and the
// tags of every skelegon, with texts shown in UTF-8.
nlohmann::json ObjectJson(const hostsim::Object &object);
nlohmann::json MessagesJson(const std::vector<hostsim::Message> &messages);

void PrintObject(std::ostream &out, const hostsim::Object &object);
void PrintMessages(std::ostream &out, const std::vector<hostsim::Message> &messages);

}  // namespace pmdlab

#endif
