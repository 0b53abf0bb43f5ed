/*
 * Gives each listed point a smooth normal in a single walk over a mesh's polygons. The scan
 * callback first gathers the polygon IDs; the main loop then works out one normal per polygon and
 * adds it to the sum of each corner found in the point index, and a last pass scales the sums to
 * unit length. Face normals have unit length before they are added, so large and small polygons
 * weigh the same.
 */
#include "export/point_normals.h"

#include <cmath>
#include <cstdint>

#include "export/point_index.h"
#include "module/alloc.h"

namespace pmd {
namespace {

// Scales a vector to unit length in double precision; a zero (or non-finite)
// length leaves (0, 0, 0), so no NaN reaches a file.
void StoreUnit(float out[3], double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    // The negated test also catches a NaN length, which compares false with everything.
    if (!(length > 0.0) || !std::isfinite(length)) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const double scale = 1.0 / length;
    out[0] = static_cast<float>(x * scale);
    out[1] = static_cast<float>(y * scale);
    out[2] = static_cast<float>(z * scale);
}

struct PolygonList {
    Table<LWPolID> ids;
    std::size_t count = 0;
};

size_t CollectPolygon(void *data, LWPolID polygon) {
    auto *list = static_cast<PolygonList *>(data);
    if (list->count >= list->ids.size()) return 1;  // more than the host announced
    list->ids[list->count++] = polygon;
    return 0;
}

}  // namespace

void FaceNormal(float out[3], const float p0[3], const float p1[3], const float pl[3]) {
    // Casting one operand makes the subtraction itself run in double, so the edge is not rounded
    // to float before the cross product.
    const double ax = static_cast<double>(p1[0]) - p0[0];
    const double ay = static_cast<double>(p1[1]) - p0[1];
    const double az = static_cast<double>(p1[2]) - p0[2];
    const double bx = static_cast<double>(pl[0]) - p0[0];
    const double by = static_cast<double>(pl[1]) - p0[1];
    const double bz = static_cast<double>(pl[2]) - p0[2];
    // For p0 (0,0,0), p1 (1,0,0) and pl (0,1,0) only ax * by is non-zero, which gives (0, 0, 1).
    StoreUnit(out, ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
}

float *ComputePointNormals(LWMeshInfo *mesh, const LWPntID *points, int count) {
    if (count < 0) count = 0;
    Table<float> normals;
    // An empty list still asks for one float, so null can keep meaning failure.
    if (!normals.Allocate(static_cast<std::size_t>(count) * 3 + (count == 0 ? 1 : 0)))
        return nullptr;
    if (count == 0) return normals.Detach();

    PointIndex index;
    Table<double> sums(static_cast<std::size_t>(count) * 3);
    const int polygonCount = mesh->numPolygons(mesh);
    PolygonList polygons;
    if (!index.Build(points, static_cast<std::size_t>(count), [](LWPntID id) { return id; }) ||
        sums.empty() ||
        !polygons.ids.Allocate(static_cast<std::size_t>(polygonCount > 0 ? polygonCount : 0) + 1))
        return nullptr;
    mesh->scanPolys(mesh, CollectPolygon, &polygons);

    // Adding each face normal to its points while walking the polygons in
    // scan order sums every point's list in the order it would be built.
    for (std::size_t p = 0; p < polygons.count; ++p) {
        const LWPolID polygon = polygons.ids[p];
        const int size = mesh->polSize(mesh, polygon);
        // This must come before the fetches below: a one-point polygon has no vertex 1, and with
        // two points pl would equal p1.
        if (size < 3) continue;
        float p0[3], p1[3], pl[3], face[3];
        mesh->pntBasePos(mesh, mesh->polVertex(mesh, polygon, 0), p0);
        mesh->pntBasePos(mesh, mesh->polVertex(mesh, polygon, 1), p1);
        // Only the corner at vertex 0 sets the normal: a quad uses vertices 0, 1 and 3.
        mesh->pntBasePos(mesh, mesh->polVertex(mesh, polygon, size - 1), pl);
        FaceNormal(face, p0, p1, pl);
        for (int j = 0; j < size; ++j) {
            const int at = index.Lookup(mesh->polVertex(mesh, polygon, j));
            if (at < 0) continue;
            double *sum = &sums[static_cast<std::size_t>(at) * 3];
            sum[0] += face[0];
            sum[1] += face[1];
            sum[2] += face[2];
        }
    }
    for (int i = 0; i < count; ++i) {
        const double *sum = &sums[static_cast<std::size_t>(i) * 3];
        StoreUnit(&normals[static_cast<std::size_t>(i) * 3], sum[0], sum[1], sum[2]);
    }
    return normals.Detach();
}

}  // namespace pmd
