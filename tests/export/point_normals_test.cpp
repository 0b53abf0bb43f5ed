// ComputePointNormals and FaceNormal on a small mesh of our own.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "export/point_normals.h"
#include "module/alloc.h"

namespace {

// Stands in for the host's mesh access. The callbacks are plain function pointers and cannot
// capture, so they find their mesh through info.priv. Ids are indices plus one, which keeps a
// valid id from being null. Callbacks not set in the constructor stay null, so code under test
// that starts using another one needs it added here.
struct FakeMesh {
    LWMeshInfo info{};
    std::vector<std::array<float, 3>> points;
    std::vector<std::vector<int>> polygons;

    FakeMesh() {
        // Holds this object's own address; a copied or moved FakeMesh would still read the points
        // of the old one.
        info.priv = this;
        info.numPolygons = [](LWMeshInfo *m) { return int(Self(m)->polygons.size()); };
        info.scanPolys = [](LWMeshInfo *m, LWPolScanFunc *f, void *d) {
            // Visits polygons in the order they were added and stops at the first nonzero result,
            // which it passes back to the caller. The bit-exact test below depends on this order.
            for (std::size_t i = 0; i < Self(m)->polygons.size(); ++i)
                if (size_t r = f(d, reinterpret_cast<LWPolID>(i + 1))) return r;
            return size_t{0};
        };
        info.polSize = [](LWMeshInfo *m, LWPolID p) { return int(Poly(m, p).size()); };
        info.polVertex = [](LWMeshInfo *m, LWPolID p, int v) {
            return Id(Poly(m, p)[static_cast<std::size_t>(v)]);
        };
        info.pntBasePos = [](LWMeshInfo *m, LWPntID id, LWFVector pos) {
            // Undoes the plus one of Id().
            const auto &p = Self(m)->points[reinterpret_cast<uintptr_t>(id) - 1];
            pos[0] = p[0], pos[1] = p[1], pos[2] = p[2];
        };
    }
    static FakeMesh *Self(LWMeshInfo *m) { return static_cast<FakeMesh *>(m->priv); }
    static const std::vector<int> &Poly(LWMeshInfo *m, LWPolID p) {
        return Self(m)->polygons[reinterpret_cast<uintptr_t>(p) - 1];
    }
    static LWPntID Id(int index) { return reinterpret_cast<LWPntID>(uintptr_t(index) + 1); }
    int Add(float x, float y, float z) {
        points.push_back({x, y, z});
        return int(points.size()) - 1;
    }
    // Lists ids in index order, so with this input the normal at position i belongs to point i.
    std::vector<LWPntID> AllIds() const {
        std::vector<LWPntID> ids;
        for (std::size_t i = 0; i < points.size(); ++i) ids.push_back(Id(int(i)));
        return ids;
    }
};

// Owns the array that ComputePointNormals returns and releases it even when an ASSERT leaves the
// test early. Do not copy it: both copies would release the same array.
struct Normals {
    float *data;
    explicit Normals(float *d) : data(d) {}
    ~Normals() { pmd::Release(data); }
    // Normals lie packed with three floats to an input entry, so entry 2 starts at float 6.
    const float *operator[](int i) const { return data + 3 * i; }
};

void ExpectNormal(const float *n, float x, float y, float z) {
    EXPECT_FLOAT_EQ(n[0], x);
    EXPECT_FLOAT_EQ(n[1], y);
    EXPECT_FLOAT_EQ(n[2], z);
}

TEST(PointNormals, FollowTheFacesThatUseThePoint) {
    // In the right angle case the faces have normals (0,0,1) and (0,1,0). Points 0 and 1 lie on
    // both, so their sum (0,1,1) divided by its length gives (0, r, r); points 2 and 4 lie on one
    // face and keep its normal.
    const float r = static_cast<float>(1.0 / std::sqrt(2.0));
    struct Case {
        const char *what;
        std::vector<std::vector<int>> polygons;
        // A zero normal is expected where no face of three or more vertices uses the point, where
        // the face has no area, and where opposite faces cancel out. In the quad case point 5 gets
        // the face's normal although its position has no part in making it.
        std::vector<std::array<float, 3>> expected;  // per point 0..5
    };
    // Points: 0 (0,0,0), 1 (1,0,0), 2 (0,1,0), 3 (1,1,0), 4 (0,0,1), 5 (3,3,3).
    const Case cases[] = {
        {"triangle", {{0, 1, 2}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"swapped", {{0, 2, 1}}, {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        // Vertices 0, 1 and 3 of the quad make its normal: (1,0,0)x(0,1,0).
        {"quad", {{0, 1, 5, 2}}, {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 1}}},
        {"right angle", {{0, 1, 2}, {0, 4, 1}},
         {{0, r, r}, {0, r, r}, {0, 0, 1}, {0, 0, 0}, {0, 1, 0}, {0, 0, 0}}},
        {"lines and single points", {{0, 1, 2}, {0, 4}, {3}, {1, 3}},
         {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"collinear", {{0, 1, 1}}, {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
        {"cancelling", {{0, 1, 2}, {0, 2, 1}},
         {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        FakeMesh mesh;
        mesh.Add(0, 0, 0), mesh.Add(1, 0, 0), mesh.Add(0, 1, 0), mesh.Add(1, 1, 0);
        mesh.Add(0, 0, 1), mesh.Add(3, 3, 3);
        mesh.polygons = c.polygons;
        const std::vector<LWPntID> ids = mesh.AllIds();
        Normals n(pmd::ComputePointNormals(&mesh.info, ids.data(), int(ids.size())));
        ASSERT_NE(n.data, nullptr);
        for (int i = 0; i < 6; ++i) {
            SCOPED_TRACE(i);
            ExpectNormal(n[i], c.expected[i][0], c.expected[i][1], c.expected[i][2]);
        }
    }
}

TEST(PointNormals, RepeatedInputPointsAreCreditedOnce) {
    FakeMesh mesh;
    mesh.Add(0, 0, 0), mesh.Add(1, 0, 0), mesh.Add(0, 1, 0), mesh.Add(7, 7, 7);
    mesh.polygons = {{0, 1, 2}};
    // Results follow the entries of this list, not the mesh's point numbers: n[1] is for point 3.
    // Point 2 is left out although the triangle uses it, so a polygon may name points that were
    // not asked for.
    const LWPntID ids[] = {FakeMesh::Id(1), FakeMesh::Id(3), FakeMesh::Id(1), FakeMesh::Id(0)};
    Normals n(pmd::ComputePointNormals(&mesh.info, ids, 4));
    ASSERT_NE(n.data, nullptr);
    ExpectNormal(n[0], 0, 0, 1);
    ExpectNormal(n[1], 0, 0, 0);  // used by no face
    ExpectNormal(n[2], 0, 0, 0);  // the second entry of point 1
    ExpectNormal(n[3], 0, 0, 1);
}

// The summation order of one list per point, searched linearly: the index
// must give the same bits.
TEST(PointNormals, SameBitsAsAListPerPoint) {
    // The fixed seed repeats the same mesh on each run with the same library.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> coordinate(-1.0f, 1.0f);
    FakeMesh mesh;
    for (int i = 0; i < 300; ++i) mesh.Add(coordinate(random), coordinate(random), coordinate(random));
    // Sizes from 2 to 5 mix in lines, which must add nothing, and picks may repeat a point within
    // a polygon.
    std::uniform_int_distribution<int> pick(0, 299), size(2, 5);
    for (int p = 0; p < 900; ++p) {
        std::vector<int> polygon;
        for (int k = size(random); k > 0; --k) polygon.push_back(pick(random));
        mesh.polygons.push_back(polygon);
    }
    const std::vector<LWPntID> ids = mesh.AllIds();
    Normals n(pmd::ComputePointNormals(&mesh.info, ids.data(), int(ids.size())));
    ASSERT_NE(n.data, nullptr);
    for (int i = 0; i < 300; ++i) {
        // Sums in double and in polygon order. Floating-point addition depends on order, so
        // another order or a float sum could change the last bits.
        double sum[3] = {0, 0, 0};
        for (const std::vector<int> &polygon : mesh.polygons) {
            if (polygon.size() < 3) continue;
            float face[3];
            // The face normal comes from the first, second and last vertex, whatever the size of
            // the polygon.
            pmd::FaceNormal(face, mesh.points[polygon[0]].data(), mesh.points[polygon[1]].data(),
                            mesh.points[polygon.back()].data());
            // There is no break after a match: a polygon that names the point twice adds its
            // normal twice.
            for (int v : polygon)
                if (v == i)
                    for (int k = 0; k < 3; ++k) sum[k] += face[k];
        }
        const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
        for (int k = 0; k < 3; ++k) {
            // Multiplies by the reciprocal rather than dividing by the length, since the two can
            // round differently and the test compares bits.
            const float expected = length > 0 ? float(sum[k] * (1.0 / length)) : 0.0f;
            // memcmp also tells -0 from +0, which == would treat as equal.
            EXPECT_EQ(std::memcmp(&n[i][k], &expected, sizeof expected), 0) << i << " " << k;
        }
    }
}

TEST(PointNormals, OutOfMemoryGivesNullAndKeepsNothing) {
    FakeMesh mesh;
    mesh.Add(0, 0, 0), mesh.Add(1, 0, 0), mesh.Add(0, 1, 0);
    mesh.polygons = {{0, 1, 2}};
    const std::vector<LWPntID> ids = mesh.AllIds();
    // Taken once before the loop, so a block kept in one round also shows up in the rounds after
    // it.
    const long before = pmd::OutstandingAllocations();
    // Moves the failure setting from 1 to 4. In each round the call must return null and leave the
    // count of outstanding allocations where it was.
    for (long n = 1; n <= 4; ++n) {
        SCOPED_TRACE(n);
        pmd::SetAllocFailure(n, false);
        float *normals = pmd::ComputePointNormals(&mesh.info, ids.data(), 3);
        // Put back before the checks, so the setting is in force only during the call being
        // tested.
        pmd::SetAllocFailure(0, false);
        EXPECT_EQ(normals, nullptr);
        EXPECT_EQ(pmd::OutstandingAllocations(), before);
    }
}

TEST(FaceNormal, UnitCrossProductOrZero) {
    // The edges have lengths 2 and 3, so their cross product is (0,0,6) and the expected (0,0,1)
    // shows that the result is scaled to unit length. Swapping the last two points turns the sign.
    const float o[3] = {0, 0, 0}, x[3] = {2, 0, 0}, y[3] = {0, 3, 0};
    float n[3];
    pmd::FaceNormal(n, o, x, y);
    ExpectNormal(n, 0, 0, 1);
    pmd::FaceNormal(n, o, y, x);
    ExpectNormal(n, 0, 0, -1);
    const float far[3] = {4, 0, 0};
    // The three points lie on one line, so the cross product is zero; dividing it by its own
    // length would give NaN instead of the zero normal expected.
    pmd::FaceNormal(n, o, x, far);
    ExpectNormal(n, 0, 0, 0);
    EXPECT_FALSE(std::isnan(n[0]));
}

}  // namespace
