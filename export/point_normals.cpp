/*
 * Averages face directions into one smooth normal for each requested point. A hash index first
 * maps point IDs to output positions, while a scan gathers the layer's polygons into a list. Each
 * polygon's unit normal is then added, in double precision, to the sums of its points, so a large
 * face weighs no more than a small one. The sums are scaled to unit length at the end, and the
 * array passes to the caller.
 */
#include "export/point_normals.h"

#include <cmath>
#include <cstdint>

#include "module/alloc.h"

namespace pmd {
namespace {

// Scales a vector to unit length in double precision; a zero (or non-finite)
// length leaves (0, 0, 0), so no NaN reaches a file.
void StoreUnit(float out[3], double x, double y, double z) {
    const double length = std::sqrt(x * x + y * y + z * z);
    // The negated comparison also catches NaN, for which a plain test against zero would be false.
    if (!(length > 0.0) || !std::isfinite(length)) {
        out[0] = out[1] = out[2] = 0.0f;
        return;
    }
    const double scale = 1.0 / length;
    out[0] = static_cast<float>(x * scale);
    out[1] = static_cast<float>(y * scale);
    out[2] = static_cast<float>(z * scale);
}

// Open-addressing index from point ID to its first position in the input.
class PointIndex {
public:
    bool Build(const LWPntID *points, int count) {
        // The capacity stays a power of two so that a mask can replace the modulo, and at least
        // twice the count so that probing always meets an empty slot. Nine points need 18, so 16
        // doubles to 32.
        std::size_t capacity = 16;
        while (capacity < static_cast<std::size_t>(count) * 2) capacity <<= 1;
        if (!slots_.Allocate(capacity)) return false;
        mask_ = capacity - 1;
        // Position 0 is a valid entry, so empty slots need their own mark before the first Find.
        for (auto &slot : slots_) slot.position = -1;
        for (int i = 0; i < count; ++i) {
            Slot &slot = Find(points[i]);
            if (slot.position < 0) {  // later duplicates keep the first position
                slot.id = points[i];
                slot.position = i;
            }
        }
        return true;
    }
    // An unknown ID ends on an empty slot and so gives -1. The cast is harmless because Find
    // itself changes nothing.
    int Lookup(LWPntID id) const { return const_cast<PointIndex *>(this)->Find(id).position; }

private:
    struct Slot {
        LWPntID id;
        int32_t position;  // -1: empty
    };
    // Returns the slot that holds the ID, or the empty one where it belongs; Build and Lookup
    // share it for that reason.
    Slot &Find(LWPntID id) {
        uint64_t h = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(id));
        // Folds the high bits into the low ones, which are all that the mask keeps.
        h ^= h >> 33;
        h *= 0xff51afd7ed558ccdULL;
        h ^= h >> 33;
        std::size_t i = static_cast<std::size_t>(h) & mask_;
        while (slots_[i].position >= 0 && slots_[i].id != id) i = (i + 1) & mask_;
        return slots_[i];
    }
    Table<Slot> slots_;
    std::size_t mask_ = 0;
};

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
    // Widening before the subtraction keeps the edges from being rounded to float. With p0 at the
    // origin, p1 = (1, 0, 0) and pl = (0, 1, 0), the result is (0, 0, 1).
    const double ax = static_cast<double>(p1[0]) - p0[0];
    const double ay = static_cast<double>(p1[1]) - p0[1];
    const double az = static_cast<double>(p1[2]) - p0[2];
    const double bx = static_cast<double>(pl[0]) - p0[0];
    const double by = static_cast<double>(pl[1]) - p0[1];
    const double bz = static_cast<double>(pl[2]) - p0[2];
    StoreUnit(out, ay * bz - az * by, az * bx - ax * bz, ax * by - ay * bx);
}

float *ComputePointNormals(LWMeshInfo *mesh, const LWPntID *points, int count) {
    if (count < 0) count = 0;
    Table<float> normals;
    // For no points one float is still requested, so that the caller can tell an empty result from
    // null, which means failure.
    if (!normals.Allocate(static_cast<std::size_t>(count) * 3 + (count == 0 ? 1 : 0)))
        return nullptr;
    if (count == 0) return normals.Detach();

    PointIndex index;
    Table<double> sums(static_cast<std::size_t>(count) * 3);
    const int polygonCount = mesh->numPolygons(mesh);
    PolygonList polygons;
    if (!index.Build(points, count) || sums.empty() ||
        !polygons.ids.Allocate(static_cast<std::size_t>(polygonCount > 0 ? polygonCount : 0) + 1))
        return nullptr;
    mesh->scanPolys(mesh, CollectPolygon, &polygons);

    // Adding each face normal to its points while walking the polygons in
    // scan order sums every point's list in the order it would be built.
    for (std::size_t p = 0; p < polygons.count; ++p) {
        const LWPolID polygon = polygons.ids[p];
        const int size = mesh->polSize(mesh, polygon);
        // Fewer than three vertices span no plane.
        if (size < 3) continue;
        float p0[3], p1[3], pl[3], face[3];
        mesh->pntBasePos(mesh, mesh->polVertex(mesh, polygon, 0), p0);
        mesh->pntBasePos(mesh, mesh->polVertex(mesh, polygon, 1), p1);
        // The first, second and last vertices give the corner at vertex 0: a quad uses 0, 1 and 3,
        // a triangle all three.
        mesh->pntBasePos(mesh, mesh->polVertex(mesh, polygon, size - 1), pl);
        FaceNormal(face, p0, p1, pl);
        for (int j = 0; j < size; ++j) {
            const int at = index.Lookup(mesh->polVertex(mesh, polygon, j));
            // The polygon may use points the caller did not ask about.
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
