// The point normal the simulated host gives, for tests that check what a
// command or the exporter wrote against the host's own answer.
#ifndef TESTS_SUPPORT_HOST_NORMAL_H
#define TESTS_SUPPORT_HOST_NORMAL_H

#include <vector>

#include "hostsim/hostsim.h"

namespace testsupport {

// The normal of a point of an object's layer, asked with no polygon; empty
// when the host gives none.
inline std::vector<float> HostPointNormal(int object, int layer, const hostsim::Point *point) {
    auto *objects = static_cast<LWObjectFuncs *>(hostsim::Host::Global()(LWOBJECTFUNCS_GLOBAL, 0));
    LWMeshInfo *mesh = objects ? objects->layerMesh(object, layer) : nullptr;
    if (!mesh) return {};
    LWFVector n = {0, 0, 0};
    const auto id = reinterpret_cast<LWPntID>(const_cast<hostsim::Point *>(point));
    const int given = mesh->pntBaseNormal ? mesh->pntBaseNormal(mesh, nullptr, id, n) : 0;
    mesh->destroy(mesh);
    return given ? std::vector<float>(n, n + 3) : std::vector<float>();
}

}  // namespace testsupport

#endif
