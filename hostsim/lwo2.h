// LightWave object files (LWO2): the simulated Modeler saves and loads its
// objects in the format real Modeler uses.
#ifndef HOSTSIM_LWO2_H
#define HOSTSIM_LWO2_H

#include <cstdint>
#include <string>

#include "hostsim/scene.h"

namespace hostsim {

// Writes the object with the images its surfaces use, named relative to the
// file's folder where they lie in it. An empty tag text is written last in
// TAGS (readers that drop empty TAGS strings shift the ones after it). The
// file replaces an existing one only once it is written whole. False with a reason
// when the object holds what the format cannot (a polygon of more than 1023
// points or with a point of another layer, a sub-chunk beyond 65535 bytes).
bool SaveLwo2(const Scene &scene, const Object &object, const std::string &path,
              std::string *error);

// What a file may decode to: kLwo2DecodedMultiple times its own size, and
// kLwo2DecodedSlack bytes more. A tag text counts once per polygon that
// carries it (it is held once), points and polygons at their size in memory.
constexpr uint64_t kLwo2DecodedMultiple = 64;
constexpr uint64_t kLwo2DecodedSlack = 1u << 20;

// Reads a file into a new object of the scene, which becomes current with
// its lowest layer in the foreground, as a loaded object does. Image names
// relative to the file are taken from its folder. Each text of the file's
// tag list is held once, shared by the polygons that carry it. A file that
// would decode to more than its share is refused. False with a reason; the
// scene is then unchanged.
bool LoadLwo2(Scene &scene, const std::string &path, std::string *error);

}  // namespace hostsim

#endif
