// Bytes <-> a Modeler object in the simulated host, for the object harness
// and its seeds: host version, layers with points and polygons (any type,
// any tags), vertex maps, surfaces with colour textures, foreground layers,
// selection, then the commands to run with the user's panel answers.
//
// Every count is bounded and every index is taken modulo what it indexes,
// so any bytes decode; running out of bytes reads zeros.
#ifndef FUZZ_OBJECT_CODEC_H
#define FUZZ_OBJECT_CODEC_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"

namespace fuzzobject {

// The commands the harness runs, by step command number.
extern const char *const kCommands[];
constexpr int kCommandCount = 11;  // PMD_Exporter and the ten bone commands

struct Step {
    int command = 0;          // index into kCommands
    bool requesterOk = true;  // the exporter's file requester
    hostsim::PanelAnswer answer;
    // The user's selection before the command (commands that commit clear
    // it): when reselect is set, exactly these polygons of the foreground
    // layers, by scan position (taken modulo their number).
    bool reselect = false;
    std::vector<uint16_t> selection;
};

// Applies a step's selection to the current object of host.
void Reselect(hostsim::Host &host, const Step &step);

struct Decoded {
    int major = 9;
    int build = 2000;
    std::vector<Step> steps;
};

// Builds the object as the scene's current object of host and returns the
// rest of the input's instructions.
Decoded Decode(const uint8_t *data, std::size_t size, hostsim::Host &host);

// The bytes that Decode turns back into the current object of host (as far
// as the bounds allow), followed by the steps.
std::vector<uint8_t> Encode(const hostsim::Host &host, const Decoded &run);

}  // namespace fuzzobject

#endif
