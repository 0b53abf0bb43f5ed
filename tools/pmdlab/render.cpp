/*
 * Turns an object into a picture by software rasterisation. ModelOf flattens the layers into plain
 * triangles and bone lines, and Render fits one frame around them and has a Canvas draw them
 * twice, side by side, into a shared RGB buffer. Within each view the triangles go first, against
 * a depth buffer, and the bones follow without a depth test, so swapping the two loops would let
 * the mesh cover the bones. EncodePng then packs the finished pixels.
 */
#include "tools/pmdlab/render.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "objconv/bone_tags.h"
#include "tools/pmdlab/png_write.h"

namespace pmdlab {
namespace {

constexpr uint8_t kIkControllerType = 2;
constexpr uint8_t kIkGoalType = 6;

struct Vec {
    double x, y, z;
};

Vec Sub(const Vec &a, const Vec &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Cross(const Vec &a, const Vec &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec &a, const Vec &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A zero vector stays zero instead of being divided by its length, so a collapsed triangle gets no
// NaN normal.
Vec Unit(const Vec &v) {
    const double length = std::sqrt(Dot(v, v));
    return length > 0 ? Vec{v.x / length, v.y / length, v.z / length} : Vec{0, 0, 0};
}
Vec Of(const float p[3]) { return {p[0], p[1], p[2]}; }

// A view: which axes go right and up, where it looks from, where it sits.
struct View {
    int axisRight, axisUp, axisDepth;
    double depthSign;  // nearer to the eye is a smaller depth
    Vec toEye;         // the direction faces lit head-on turn to
    int left;          // x of the view's first column in the picture
};

// Maps model units to the pixels of one view: centre lands in the middle of the view and scale is
// pixels per unit.
struct Frame {
    double scale;
    double centre[3];
    int size;
};

double Axis(const Vec &v, int axis) { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; }

class Canvas {
public:
    // The depth buffer spans the whole picture, so both views fit in it without sharing a cell. It
    // starts at infinity, which lets the first surface drawn on a pixel pass. The picture must
    // have its size already and must outlive the canvas.
    Canvas(Picture *picture, int viewSize)
        : picture_(picture), depth_(static_cast<std::size_t>(picture->width) * picture->height,
                                    std::numeric_limits<double>::infinity()),
          viewSize_(viewSize) {}

    void Triangle(const View &view, const Frame &frame, const DrawnModel::Triangle &t) {
        const Vec a = Of(t.p[0]), b = Of(t.p[1]), c = Of(t.p[2]);
        const Vec normal = Unit(Cross(Sub(b, a), Sub(c, a)));
        // Two-sided: a face lit from behind shows as lit from the front.
        const double light = std::fabs(Dot(normal, view.toEye));
        // A face at light 0.5 gets 0.35 + 0.65 * 0.5 = 0.675, so a mesh red of 96 becomes 65. An
        // edge-on face still keeps 0.35 and stays visible.
        const double shade = kMeshShadeMin + (1.0 - kMeshShadeMin) * light;
        const Rgb colour = {Scale(kMeshColour.r, shade), Scale(kMeshColour.g, shade),
                            Scale(kMeshColour.b, shade)};
        double sx[3], sy[3], sz[3];
        const Vec corner[3] = {a, b, c};
        for (int k = 0; k < 3; ++k) Project(view, frame, corner[k], &sx[k], &sy[k], &sz[k]);
        // Twice the signed area; its sign follows the winding. Zero means the triangle is seen
        // edge-on and would divide the weights by zero, and a non-finite value comes from a corner
        // that is not a finite number.
        const double area = (sx[1] - sx[0]) * (sy[2] - sy[0]) - (sx[2] - sx[0]) * (sy[1] - sy[0]);
        if (area == 0 || !std::isfinite(area)) return;
        // The bounding box is cut to the view here because Plot checks no bounds: a column past
        // the edge would land in the neighbouring view.
        const int x0 = std::max(0, static_cast<int>(std::floor(std::min({sx[0], sx[1], sx[2]}))));
        const int x1 = std::min(viewSize_ - 1, static_cast<int>(std::ceil(std::max({sx[0], sx[1], sx[2]}))));
        const int y0 = std::max(0, static_cast<int>(std::floor(std::min({sy[0], sy[1], sy[2]}))));
        const int y1 = std::min(viewSize_ - 1, static_cast<int>(std::ceil(std::max({sy[0], sy[1], sy[2]}))));
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // Barycentric weights by edge functions, either winding.
                const double w0 = ((sx[1] - px) * (sy[2] - py) - (sx[2] - px) * (sy[1] - py)) / area;
                const double w1 = ((sx[2] - px) * (sy[0] - py) - (sx[0] - px) * (sy[2] - py)) / area;
                // The weights sum to 1 by construction. At corner 0 w0 is 1 and the others 0;
                // outside the triangle at least one turns negative.
                const double w2 = 1.0 - w0 - w1;
                if (w0 < 0 || w1 < 0 || w2 < 0) continue;
                // Blending the depth linearly is exact because the projection is parallel, with no
                // perspective division.
                Plot(view.left + x, y, w0 * sz[0] + w1 * sz[1] + w2 * sz[2], colour);
            }
    }

    // Bones lie over the mesh: no depth test.
    void Line(const View &view, const Frame &frame, const float head[3], const float tip[3], Rgb colour) {
        double hx, hy, hz, tx, ty, tz;
        Project(view, frame, Of(head), &hx, &hy, &hz);
        Project(view, frame, Of(tip), &tx, &ty, &tz);
        // A tip far outside the view is clipped (Liang-Barsky), not walked to.
        double t0 = 0, t1 = 1;
        const double dx = tx - hx, dy = ty - hy, edge = viewSize_;
        // One entry for each border, in the order left, right, top, bottom. The point at t lies
        // inside a border when p * t <= q.
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {hx, edge - hx, hy, edge - hy};
        for (int k = 0; k < 4 && t0 <= t1; ++k) {
            if (p[k] == 0) {
                // Makes the range empty, which ends the loop and draws nothing of the line.
                if (q[k] < 0) t1 = -1;  // parallel and outside
                continue;
            }
            const double r = q[k] / p[k];
            // A negative p means the line enters across this border, a positive one that it
            // leaves. In a 100-pixel view a line from x 50 to x 250 has r = 50 / 200 at the right
            // border, so only its first quarter is drawn.
            if (p[k] < 0) t0 = std::max(t0, r);
            else t1 = std::min(t1, r);
        }
        // The visible length in pixels along the longer axis. Dividing the range by steps + 1
        // keeps each move below one pixel, so the line has no gaps.
        const double steps = std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0);
        for (double k = 0; t0 <= t1 && std::isfinite(steps) && k <= steps + 1; ++k) {
            const double t = steps > 0 ? t0 + (t1 - t0) * k / (steps + 1) : t0;
            const double x = hx + dx * t, y = hy + dy * t;
            Put(view, static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y)), colour);
        }
        // The head as a small square, so a bone's direction can be read.
        const int cx = static_cast<int>(std::floor(hx)), cy = static_cast<int>(std::floor(hy));
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx) Put(view, cx + dx, cy + dy, colour);
    }

private:
    static uint8_t Scale(uint8_t value, double shade) {
        return static_cast<uint8_t>(std::lround(value * shade));
    }

    // Gives coordinates relative to the view, without its left column. Rows count downwards, hence
    // the minus for y: with size 100, scale 10 and centre 0, a point 2 right and 3 up lands at x
    // 70, y 20.
    void Project(const View &view, const Frame &frame, const Vec &p, double *x, double *y, double *z) const {
        const double half = frame.size / 2.0;
        *x = half + (Axis(p, view.axisRight) - frame.centre[view.axisRight]) * frame.scale;
        *y = half - (Axis(p, view.axisUp) - frame.centre[view.axisUp]) * frame.scale;
        *z = view.depthSign * Axis(p, view.axisDepth);
    }

    void Plot(int x, int y, double z, Rgb colour) {
        const std::size_t at = static_cast<std::size_t>(y) * picture_->width + x;
        // Written as a negation so that a NaN depth is rejected too; on a tie the earlier surface
        // stays.
        if (!(z < depth_[at])) return;
        depth_[at] = z;
        Set(at, colour);
    }

    // Takes a column within the view and adds the view's offset itself, unlike Plot, which takes a
    // picture column.
    void Put(const View &view, int x, int y, Rgb colour) {
        if (x < 0 || y < 0 || x >= viewSize_ || y >= viewSize_) return;
        Set(static_cast<std::size_t>(y) * picture_->width + view.left + x, colour);
    }

    void Set(std::size_t at, Rgb colour) {
        picture_->rgb[at * 3] = colour.r;
        picture_->rgb[at * 3 + 1] = colour.g;
        picture_->rgb[at * 3 + 2] = colour.b;
    }

    Picture *picture_;
    std::vector<double> depth_;
    int viewSize_;
};

Frame FrameOf(const DrawnModel &model, int viewSize) {
    double low[3], high[3];
    // The range starts inverted, so an axis that never meets a finite coordinate can be told by
    // low > high below.
    for (int k = 0; k < 3; ++k) low[k] = std::numeric_limits<double>::infinity(), high[k] = -low[k];
    auto take = [&](const float p[3]) {
        for (int k = 0; k < 3; ++k)
            if (std::isfinite(p[k])) low[k] = std::min(low[k], double(p[k])), high[k] = std::max(high[k], double(p[k]));
    };
    // The mesh sets the frame; bones only when there is none (a stray tip
    // far out would shrink the model to a speck).
    for (const DrawnModel::Triangle &t : model.triangles)
        for (const auto &p : t.p) take(p);
    if (model.triangles.empty())
        for (const DrawnModel::Bone &b : model.bones) take(b.head), take(b.tip);
    Frame frame{1.0, {0, 0, 0}, viewSize};
    double extent = 0;
    for (int k = 0; k < 3; ++k) {
        if (low[k] > high[k]) low[k] = high[k] = 0;  // nothing to draw
        frame.centre[k] = (low[k] + high[k]) / 2;
        extent = std::max(extent, high[k] - low[k]);
    }
    // An extent of 3 in a 200-pixel view gives 60 pixels per unit, so the model spans 180. With no
    // extent at all, the scale of 1 avoids a division by zero.
    frame.scale = extent > 0 ? 0.9 * viewSize / extent : 1.0;
    return frame;
}

}  // namespace

// Takes every existing layer, in the foreground or not, and copies the coordinates, so the result
// does not refer back to the object.
DrawnModel ModelOf(const hostsim::Object &object) {
    DrawnModel model;
    for (const auto &entry : object.layers) {
        if (!entry.second.exists) continue;
        for (const hostsim::Polygon *polygon : entry.second.polygons) {
            const hostsim::PointList &points = polygon->points;
            if (polygon->type == LWPOLTYPE_BONE) {
                if (points.size() < 2) continue;
                DrawnModel::Bone bone{};
                std::copy(points[0]->pos, points[0]->pos + 3, bone.head);
                std::copy(points[1]->pos, points[1]->pos + 3, bone.tip);
                if (const std::string *tag = polygon->Tag(pmd::kTagPMDB)) {
                    pmd::PmdBone parsed{};
                    pmd::ParseBoneTag(tag->c_str(), &parsed);
                    bone.ik = parsed.type == kIkControllerType || parsed.type == kIkGoalType;
                }
                model.bones.push_back(bone);
                continue;
            }
            // A fan over the polygon's points: faces are flat or nearly so.
            for (std::size_t k = 2; k < points.size(); ++k) {
                // Five points give the triangles 0-1-2, 0-2-3 and 0-3-4; polygons of fewer than
                // three points give none.
                DrawnModel::Triangle t{};
                const hostsim::Point *corner[3] = {points[0], points[k - 1], points[k]};
                for (int c = 0; c < 3; ++c) std::copy(corner[c]->pos, corner[c]->pos + 3, t.p[c]);
                model.triangles.push_back(t);
            }
        }
    }
    return model;
}

Picture Render(const DrawnModel &model, int viewSize) {
    Picture picture;
    picture.width = 2 * viewSize;
    picture.height = viewSize;
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
        picture.rgb[i] = kBackground.r;
        picture.rgb[i + 1] = kBackground.g;
        picture.rgb[i + 2] = kBackground.b;
    }
    // Computed once for both views, so a height in the front view matches the same height in the
    // side view.
    const Frame frame = FrameOf(model, viewSize);
    // Lit from the eye and a little from above, so slopes read as slopes.
    const View views[2] = {
        {0, 1, 2, 1.0, Unit({0, 0.5, -1}), 0},
        {2, 1, 0, -1.0, Unit({1, 0.5, 0}), viewSize},
    };
    Canvas canvas(&picture, viewSize);
    for (const View &view : views) {
        for (const DrawnModel::Triangle &t : model.triangles) canvas.Triangle(view, frame, t);
        for (const DrawnModel::Bone &b : model.bones)
            canvas.Line(view, frame, b.head, b.tip, b.ik ? kIkBoneColour : kBoneColour);
    }
    return picture;
}

std::string EncodePng(const Picture &picture) {
    return PngBytes(picture.width, picture.height, picture.rgb.data());
}

}  // namespace pmdlab
