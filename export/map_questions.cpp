// Asking the host for vertex-map values over runs of points.
#include "export/export_context.h"

namespace pmd {

// Its own file, so that no caller inlines it: the loop then keeps its
// state in registers across the host's calls, the whole cost of a
// question on the module's side.
std::size_t NextWithValue(LWMeshInfo *mesh, const PointEntry *points, std::size_t from,
                          std::size_t end, float *values) {
    auto *const valueOf = mesh->pntVGet;
    while (from < end && !valueOf(mesh, points[from].id, values)) ++from;
    return from;
}

}  // namespace pmd
