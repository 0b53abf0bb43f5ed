// Smooth point normals from the faces of a layer, for hosts that give none.
#ifndef EXPORT_POINT_NORMALS_H
#define EXPORT_POINT_NORMALS_H

#include "host/lwmeshinfo.h"

namespace pmd {

// One normal (x, y, z) per entry of points, in that order: the normalised sum
// of the unit face normals of every polygon of three or more vertices that
// uses the point, summed in polygon scan order. A point that occurs twice in
// points is credited at its first entry only. A point used by no such polygon,
// or whose face normals cancel out, gets (0, 0, 0).
// The array comes from AllocZeroed (count * 3 floats; release with
// pmd::Release); null when memory runs out.
float *ComputePointNormals(LWMeshInfo *mesh, const LWPntID *points, int count);

// Unit normal of the plane through p0, p1 and pl: (p1 - p0) x (pl - p0).
// Collinear (or coincident) points give (0, 0, 0) rather than a division by
// zero.
void FaceNormal(float out[3], const float p0[3], const float p1[3], const float pl[3]);

}  // namespace pmd

#endif
