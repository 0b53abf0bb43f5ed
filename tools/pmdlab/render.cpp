/*
 * Draws an object into an RGB picture with a small software rasteriser. ModelOf flattens polygons
 * into triangles that carry their own colours, UVs and texture index, and skelegons into line
 * segments, while Looks resolves their surfaces and adds decoded images to the model. Render works
 * out a Basis for each view and one Frame with a common scale, then hands them to a Canvas that
 * writes into the Picture. Triangles come first, under a depth buffer and a work budget, then
 * bones, then labels and legend, so the order of the passes decides what covers what.
 */
#include "tools/pmdlab/render.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>

#include "host/lwsurf.h"
#include "objconv/bone_tags.h"
#include "tools/pmdlab/png_write.h"
#include "tools/pmdlab/text_font.h"

namespace pmdlab {
namespace {

constexpr uint8_t kIkControllerType = 2;
constexpr uint8_t kIkChainType = 4;

struct Vec {
    double x, y, z;
};

Vec Add(const Vec &a, const Vec &b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
Vec Sub(const Vec &a, const Vec &b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
Vec Times(const Vec &a, double k) { return {a.x * k, a.y * k, a.z * k}; }
Vec Cross(const Vec &a, const Vec &b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
double Dot(const Vec &a, const Vec &b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// A vector of length zero, or one whose length is not finite, becomes the zero vector instead of a
// division that yields NaN. Callers that need a real direction must not pass parallel vectors
// through Cross first.
Vec Unit(const Vec &v) {
    const double length = std::sqrt(Dot(v, v));
    return length > 0 && std::isfinite(length) ? Vec{v.x / length, v.y / length, v.z / length}
                                               : Vec{0, 0, 0};
}
Vec Of(const float p[3]) { return {p[0], p[1], p[2]}; }
bool Finite(const float p[3]) { return std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]); }

// A view: the directions that go right and up on the screen, the one the
// eye looks along (a smaller depth is nearer), and where the light is.
struct Basis {
    // The first three are unit vectors at right angles, so a dot product with them gives a screen
    // coordinate or a depth. The light vector points from the model towards the light.
    Vec right, up, forward, light;
};

// Starts from the direction to the eye and derives the rest by cross products. For the front,
// forward is (0, 0, 1), right is worldUp x forward = (1, 0, 0) and up is forward x right = (0, 1,
// 0). Swapping the operands of either product would turn or mirror the picture.
Basis BasisOf(ViewKind kind) {
    const Vec worldUp{0, 1, 0};
    Vec toEye{0, 0, -1};  // the front
    switch (kind) {
        case ViewKind::Front: break;
        case ViewKind::Side: toEye = {1, 0, 0}; break;
        case ViewKind::ThreeQuarter: toEye = Unit({1, 0.7, -1}); break;
        case ViewKind::Top:
            // Written out by hand because forward is parallel to worldUp here: their cross product
            // is zero and would leave the view without a right direction.
            return {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}, Unit({0, 1, -0.5})};
    }
    const Vec forward = Times(toEye, -1);
    const Vec right = Unit(Cross(worldUp, forward));
    const Vec up = Cross(forward, right);
    // Lit from the eye and a little from above, so slopes read as slopes.
    return {right, up, forward, Unit(Add(toEye, Times(up, 0.5)))};
}

struct Frame {
    // Pixels for one unit of the model, the same in each view, so sizes can be compared between
    // them.
    double scale = 1;
    // The model coordinates that land in the middle of a view, indexed like the list of bases
    // given to FrameOf.
    std::vector<double> centreRight, centreUp;  // per view
};

// Where a point lands in a view, in pixels from the view's corner, and its
// depth; all in floating point, any value.
struct Projected {
    double x, y, z;
};

// There is no perspective: distance from the eye affects only z. The up term is subtracted because
// pixel rows count downwards. With size 400, a centre of 10 and a scale of 18, a point at 15 along
// right lands at x = 200 + 5 * 18 = 290.
Projected Project(const Basis &b, const Frame &f, std::size_t view, int size, const Vec &p) {
    const double half = size / 2.0;
    return {half + (Dot(p, b.right) - f.centreRight[view]) * f.scale,
            half - (Dot(p, b.up) - f.centreUp[view]) * f.scale, Dot(p, b.forward)};
}

// Measures the model along the right and up directions of each view. The middle of each range
// becomes that view's centre, while the largest range over all views sets the shared scale.
Frame FrameOf(const DrawnModel &model, const std::vector<Basis> &views, int viewSize) {
    Frame frame;
    double extent = 0;
    for (const Basis &b : views) {
        double low[2] = {std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity()};
        // The range starts inside out, so the first point taken sets both ends.
        double high[2] = {-low[0], -low[1]};
        auto take = [&](const float p[3]) {
            if (!Finite(p)) return;
            const double r = Dot(Of(p), b.right), u = Dot(Of(p), b.up);
            low[0] = std::min(low[0], r), high[0] = std::max(high[0], r);
            low[1] = std::min(low[1], u), high[1] = std::max(high[1], u);
        };
        // One bad corner leaves out the whole triangle, and bones are treated alike. Canvas skips
        // the same ones, so what is not drawn cannot stretch the frame.
        for (const DrawnModel::Triangle &t : model.triangles)
            if (Finite(t.p[0]) && Finite(t.p[1]) && Finite(t.p[2]))
                for (const auto &p : t.p) take(p);
        for (const DrawnModel::Bone &bone : model.bones)
            if (Finite(bone.head) && Finite(bone.tip)) take(bone.head), take(bone.tip);
        // Without a point, low is still +infinity and high -infinity; their sum would be NaN and
        // spread from the centre into each projected position.
        for (int k = 0; k < 2; ++k)
            if (low[k] > high[k]) low[k] = high[k] = 0;  // nothing to draw
        frame.centreRight.push_back((low[0] + high[0]) / 2);
        frame.centreUp.push_back((low[1] + high[1]) / 2);
        extent = std::max({extent, high[0] - low[0], high[1] - low[1]});
    }
    // A view of 400 pixels and an extent of 20 give 0.9 * 400 / 20 = 18 pixels a unit, so the
    // largest extent spans 360 pixels. An empty model or a single point has extent 0 and gets
    // scale 1.
    frame.scale = extent > 0 && std::isfinite(extent) ? 0.9 * viewSize / extent : 1.0;
    if (!std::isfinite(frame.scale) || frame.scale <= 0) frame.scale = 1.0;
    return frame;
}

// Clamps before the cast, since converting a double outside the target's range is undefined. A
// value of 0.5 becomes 127.5 and rounds to 128.
uint8_t Channel(double v) {
    if (!(v > 0)) return 0;  // NaN too
    if (v >= 1) return 255;
    return static_cast<uint8_t>(std::lround(v * 255));
}

// Draws into a Picture it does not own. The picture must outlive the canvas and have its final
// size beforehand: the constructor sizes the depth buffer from it, and Set writes without a bounds
// check.
class Canvas {
public:
    Canvas(Picture *picture, int viewSize, uint64_t budget)
        : picture_(picture),
          depth_(static_cast<std::size_t>(picture->width) * picture->height,
                 std::numeric_limits<float>::infinity()),
          size_(viewSize), budget_(budget) {}

    // Spending exactly the budget is still within it. The sum only grows, so once this is true it
    // stays true for the canvas.
    bool OverBudget() const { return spent_ > budget_; }

    // Tests each pixel centre in the triangle's clipped box. The cheap rejections come first, then
    // the box is charged to the budget, and only then are pixels touched.
    void Triangle(const DrawnModel &model, const Basis &b, const Frame &f, std::size_t view,
                  const DrawnModel::Triangle &t) {
        if (!Finite(t.p[0]) || !Finite(t.p[1]) || !Finite(t.p[2])) return;
        const Vec a = Of(t.p[0]), c1 = Of(t.p[1]), c2 = Of(t.p[2]);
        const Vec normal = Unit(Cross(Sub(c1, a), Sub(c2, a)));
        // Two-sided: a face lit from behind shows as lit from the front.
        const double light = std::fabs(Dot(normal, b.light));
        // A face edge-on to the light keeps the minimum of 0.35; a light of 0.5 gives 0.35 + 0.65
        // * 0.5 = 0.675.
        const double shade = kMeshShadeMin + (1.0 - kMeshShadeMin) * light;
        Projected s[3];
        const Vec corner[3] = {a, c1, c2};
        for (int k = 0; k < 3; ++k) s[k] = Project(b, f, view, size_, corner[k]);
        // The box in floating point, clipped to the view before any of it
        // becomes an integer: a triangle outside the view costs nothing.
        const double minX = std::min({s[0].x, s[1].x, s[2].x}), maxX = std::max({s[0].x, s[1].x, s[2].x});
        const double minY = std::min({s[0].y, s[1].y, s[2].y}), maxY = std::max({s[0].y, s[1].y, s[2].y});
        // Phrased as a negated "all hold" so that a NaN bound is rejected too.
        if (!(maxX >= 0 && maxY >= 0 && minX <= size_ && minY <= size_)) return;
        // Twice the signed area on the screen. Its sign follows the winding, and dividing the
        // weights by it makes them positive inside for both windings. An edge-on triangle has area
        // 0 and must leave before that division.
        const double area = (s[1].x - s[0].x) * (s[2].y - s[0].y) - (s[2].x - s[0].x) * (s[1].y - s[0].y);
        if (area == 0 || !std::isfinite(area)) return;
        // The clamps come before the casts, so a coordinate far beyond the range of int is not
        // converted.
        const int x0 = static_cast<int>(std::floor(std::max(0.0, minX)));
        const int x1 = static_cast<int>(std::ceil(std::min(double(size_ - 1), maxX)));
        const int y0 = static_cast<int>(std::floor(std::max(0.0, minY)));
        const int y1 = static_cast<int>(std::ceil(std::min(double(size_ - 1), maxY)));
        // A box that only touches the far edge passes the test above: with size_ 100 and minX 100,
        // x0 is 100 and x1 is 99.
        if (x1 < x0 || y1 < y0) return;
        // A triangle whose box holds no pixel centre draws nothing.
        if (std::floor(maxX - 0.5) < std::ceil(minX - 0.5) || std::floor(maxY - 0.5) < std::ceil(minY - 0.5))
            return;
        // The whole box is charged, covered or not: columns 3 to 7 and rows 0 to 9 cost 5 * 10 =
        // 50. The triangle that takes the sum past the budget is not drawn.
        spent_ += static_cast<uint64_t>(x1 - x0 + 1) * static_cast<uint64_t>(y1 - y0 + 1);
        if (OverBudget()) return;
        // An index outside the model's list counts as no texture, so the face falls back to its
        // plain colours.
        const TextureImage *texture =
            t.texture >= 0 && static_cast<std::size_t>(t.texture) < model.textures.size()
                ? &model.textures[static_cast<std::size_t>(t.texture)]
                : nullptr;
        for (int y = y0; y <= y1; ++y)
            for (int x = x0; x <= x1; ++x) {
                const double px = x + 0.5, py = y + 0.5;
                // Barycentric weights by edge functions, either winding.
                const double w0 = ((s[1].x - px) * (s[2].y - py) - (s[2].x - px) * (s[1].y - py)) / area;
                const double w1 = ((s[2].x - px) * (s[0].y - py) - (s[0].x - px) * (s[2].y - py)) / area;
                // Taken as the remainder so the three weights sum to 1. The projection is
                // parallel, so the same weights hold on the model's face, and depth, colour and UV
                // can be mixed linearly.
                const double w2 = 1.0 - w0 - w1;
                // Zero counts as inside, so a pixel centre lying on an edge is covered. NaN
                // weights fail.
                if (!(w0 >= 0 && w1 >= 0 && w2 >= 0)) continue;
                const double z = w0 * s[0].z + w1 * s[1].z + w2 * s[2].z;
                // Rows run across the whole picture, not one view. With two views of 100 pixels, x
                // = 5, y = 2 in view 1 is index 2 * 200 + 100 + 5 = 505.
                const std::size_t at = static_cast<std::size_t>(y) * picture_->width + view * size_ + x;
                // Depths start at infinity, so the first surface at a pixel passes and later ones
                // must be nearer. The triangles therefore need no sorting.
                if (!(z < depth_[at])) continue;
                depth_[at] = static_cast<float>(z);
                double rgb[3];
                for (int k = 0; k < 3; ++k)
                    rgb[k] = w0 * t.colour[0][k] + w1 * t.colour[1][k] + w2 * t.colour[2][k];
                if (texture) {
                    const double u = w0 * t.uv[0][0] + w1 * t.uv[1][0] + w2 * t.uv[2][0];
                    const double v = w0 * t.uv[0][1] + w1 * t.uv[1][1] + w2 * t.uv[2][1];
                    // The texel multiplies the mixed colour, so a surface or vertex colour tints
                    // the image and white leaves it as it is.
                    Texel(*texture, u, v, rgb);
                }
                Set(at, {Channel(rgb[0] * shade), Channel(rgb[1] * shade), Channel(rgb[2] * shade)});
            }
    }

    // Bones lie over the mesh: no depth test.
    void Line(const Basis &b, const Frame &f, std::size_t view, const DrawnModel::Bone &bone) {
        if (!Finite(bone.head) || !Finite(bone.tip)) return;
        const Rgb colour = BoneColour(bone.kind);
        const Projected h = Project(b, f, view, size_, Of(bone.head));
        const Projected t = Project(b, f, view, size_, Of(bone.tip));
        // Clipped to the view (Liang-Barsky) in floating point: a tip far
        // outside is never walked to.
        double t0 = 0, t1 = 1;
        const double dx = t.x - h.x, dy = t.y - h.y, edge = size_;
        // A point head + t * (dx, dy) is inside side k when p[k] * t <= q[k]; the sides are left,
        // right, top and bottom.
        const double p[4] = {-dx, dx, -dy, dy}, q[4] = {h.x, edge - h.x, h.y, edge - h.y};
        for (int k = 0; k < 4 && t0 <= t1; ++k) {
            if (p[k] == 0) {
                if (q[k] < 0) t1 = -1;  // parallel and outside
                continue;
            }
            // A negative p enters the view and raises t0, a positive one leaves it and lowers t1.
            // With size 100, head x = -50 and tip x = 150, the left side gives -50 / -200 = 0.25
            // and the right 150 / 200 = 0.75.
            const double r = q[k] / p[k];
            if (p[k] < 0) t0 = std::max(t0, r);
            else t1 = std::min(t1, r);
        }
        // The visible length in pixels along the longer axis: 200 * (0.75 - 0.25) = 100 in the
        // case above.
        const double steps = std::max(std::fabs(dx), std::fabs(dy)) * (t1 - t0);
        if (t0 <= t1 && std::isfinite(steps) && steps <= 4.0 * edge)
            for (double k = 0; k <= steps + 1; ++k) {
                // Dividing by steps + 1 keeps neighbouring dots less than a pixel apart on the
                // longer axis, so the line has no holes.
                const double at = steps > 0 ? t0 + (t1 - t0) * k / (steps + 1) : t0;
                Put(view, h.x + dx * at, h.y + dy * at, colour);
            }
        // The head as a small square, so a bone's direction can be read.
        for (int oy = -1; oy <= 1; ++oy)
            for (int ox = -1; ox <= 1; ++ox) Put(view, h.x + ox, h.y + oy, colour);
    }

    // Text from (x, y) of the picture, each font pixel scale x scale, on a
    // dark box so it reads over any colour.
    void Text(int x, int y, const std::string &text, int scale, Rgb colour) {
        // The box reaches one font pixel beyond the text on each side, hence the two extra scales
        // in width and height.
        const int w = TextWidth(text) * scale, h = kTextHeight * scale;
        Fill(x - scale, y - scale, w + 2 * scale, h + 2 * scale, {40, 40, 44});
        for (const TextRect &r : TextRects(text))
            Fill(x + r.x * scale, y + r.y * scale, r.w * scale, r.h * scale, colour);
    }

    void Fill(int x, int y, int w, int h, Rgb colour) {
        // Clipped to the picture, not to a view, so a long label in a narrow view can run on into
        // the next one. Boxes that start at negative positions lose only the part outside.
        for (int yy = std::max(0, y); yy < std::min(picture_->height, y + h); ++yy)
            for (int xx = std::max(0, x); xx < std::min(picture_->width, x + w); ++xx)
                Set(static_cast<std::size_t>(yy) * picture_->width + xx, colour);
    }

private:
    // Repeating texture, v up as LightWave counts it (rows are from the top).
    static void Texel(const TextureImage &image, double u, double v, double rgb[3]) {
        // Without a usable coordinate or image the colour stays untinted.
        if (!std::isfinite(u) || !std::isfinite(v) || image.width <= 0 || image.height <= 0) return;
        // Keeps the fractional part, for negatives as well: 1.25 becomes 0.25 and -0.25 becomes
        // 0.75.
        u -= std::floor(u);
        v -= std::floor(v);
        // Picks the nearest lower column without filtering. The upper clamp matters when rounding
        // has left u at exactly 1.
        const int x = std::min(image.width - 1, std::max(0, static_cast<int>(u * image.width)));
        // In an image of 4 rows, v = 0.25 gives 0.75 * 4 = row 3, and v = 0 gives 4, which the
        // clamp brings back to the bottom row.
        const int y = std::min(image.height - 1, std::max(0, static_cast<int>((1.0 - v) * image.height)));
        const uint8_t *p = &image.rgb[(static_cast<std::size_t>(y) * image.width + x) * 3];
        for (int k = 0; k < 3; ++k) rgb[k] *= p[k] / 255.0;
    }

    void Put(std::size_t view, double x, double y, Rgb colour) {
        // Tested against the view, so bones and head squares do not spill into the neighbouring
        // one. It must come before the cast, which would turn -0.5 into column 0.
        if (!(x >= 0 && y >= 0 && x < size_ && y < size_)) return;  // NaN too
        const int ix = static_cast<int>(x), iy = static_cast<int>(y);
        Set(static_cast<std::size_t>(iy) * picture_->width + view * size_ + ix, colour);
    }

    // Expects an index already clipped by the caller.
    void Set(std::size_t at, Rgb colour) {
        picture_->rgb[at * 3] = colour.r;
        picture_->rgb[at * 3 + 1] = colour.g;
        picture_->rgb[at * 3 + 2] = colour.b;
    }

    Picture *picture_;
    // One depth for each pixel of the whole picture; the views fill separate columns and so do not
    // disturb each other's depths.
    std::vector<float> depth_;
    int size_;
    uint64_t budget_;
    uint64_t spent_ = 0;
};

// The kinds of the bones drawn, in legend order.
std::vector<BoneKind> KindsShown(const DrawnModel &model) {
    // Indexed by the enum's values, so kBoneKinds must grow with BoneKind.
    bool seen[kBoneKinds] = {};
    for (const DrawnModel::Bone &b : model.bones) seen[static_cast<int>(b.kind)] = true;
    std::vector<BoneKind> kinds;
    for (int k = 0; k < kBoneKinds; ++k)
        if (seen[k]) kinds.push_back(static_cast<BoneKind>(k));
    return kinds;
}

// The type in the bone tag decides first. A type that is neither of the two IK kinds falls through
// to the colour tag, and a skelegon matching nothing there is plain.
BoneKind KindOf(const hostsim::Polygon &polygon) {
    if (const std::string *tag = polygon.Tag(pmd::kTagPMDB)) {
        pmd::PmdBone parsed{};
        pmd::ParseBoneTag(tag->c_str(), &parsed);
        if (parsed.type == kIkControllerType) return BoneKind::Controller;
        if (parsed.type == kIkChainType) return BoneKind::ChainMember;
    }
    if (const std::string *colour = polygon.Tag(pmd::kTagCOLR)) {
        if (*colour == pmd::kColourBlue) return BoneKind::Controller;
        if (*colour == pmd::kColourOrange) return BoneKind::ChainMember;
        if (*colour == pmd::kColourBlack) return BoneKind::NoTip;
        if (*colour == pmd::kColourWhite) return BoneKind::Follows;
    }
    return BoneKind::Plain;
}

// What the surfaces of an object give its faces: a colour, and the image
// of the last image layer of the colour channel with its UV map.
struct SurfaceLook {
    float colour[3] = {kMeshColour.r / 255.0f, kMeshColour.g / 255.0f, kMeshColour.b / 255.0f};
    int texture = -1;
    // Set whenever texture is 0 or more, which ModelOf relies on when it dereferences this. Both
    // map pointers refer to data held by the object.
    const hostsim::VMap *uv = nullptr;
    const hostsim::VMap *vertexColours = nullptr;
};

// Resolves surfaces and images while ModelOf runs, keeping each result by surface name or image
// path. Decoded images go straight into the model, whose texture indices the looks hold, so
// entries there must not be reordered.
class Looks {
public:
    Looks(const hostsim::Object &object, DrawnModel *model) : object_(object), model_(model) {}

    // The reference stays valid while further looks are added, because std::map does not move its
    // entries. A polygon without a surface tag, or with an unknown surface, gets the default look.
    const SurfaceLook &Of(const hostsim::Polygon &polygon) {
        const std::string *name = polygon.Tag(LWPTAG_SURF);
        const std::string key = name ? *name : std::string();
        auto found = looks_.find(key);
        if (found != looks_.end()) return found->second;
        SurfaceLook look;
        if (const hostsim::Surface *surface = name ? object_.FindSurface(*name) : nullptr) Fill(*surface, &look);
        return looks_.emplace(key, look).first->second;
    }

private:
    void Fill(const hostsim::Surface &surface, SurfaceLook *look) {
        auto colour = surface.floats.find(SURF_COLR);
        if (colour != surface.floats.end() && colour->second.size() >= 3)
            for (int k = 0; k < 3; ++k) {
                const double v = colour->second[static_cast<std::size_t>(k)];
                // Brings values such as 1.5 back to 1; one that is not finite becomes 0.
                look->colour[k] = std::isfinite(v) ? static_cast<float>(std::min(1.0, std::max(0.0, v))) : 0.0f;
            }
        if (!surface.colorVMapName.empty()) {
            // A map with alpha is preferred; its fourth value is not used.
            const hostsim::VMap *map = object_.FindVMap(LWVMAP_RGBA, surface.colorVMapName);
            if (!map) map = object_.FindVMap(LWVMAP_RGB, surface.colorVMapName);
            look->vertexColours = map;
        }
        auto texture = surface.textures.find(SURF_COLR);
        if (texture == surface.textures.end() || !texture->second) return;
        const hostsim::TextureLayer *image = nullptr;
        // Later layers overwrite earlier ones, so the last enabled layer with an image wins.
        for (const auto &layer : texture->second->layers)
            if (layer && layer->enabled && layer->type == TLT_IMAGE && layer->image) image = layer.get();
        if (!image) return;
        look->uv = image->vmap ? image->vmap : object_.FindVMap(LWVMAP_TXUV, image->vmapName);
        // Leaving here keeps texture at -1 and skips the decoding. The UV map must be found before
        // the texture is set.
        if (!look->uv) return;
        look->texture = Texture(image->image->path);
    }

    int Texture(const std::string &path) {
        auto found = textures_.find(path);
        if (found != textures_.end()) return found->second;
        TextureImage image;
        int index = -1;
        if (DecodeTexture(path, &image)) {
            index = static_cast<int>(model_->textures.size());
            model_->textures.push_back(std::move(image));
        } else {
            model_->unreadTextures.push_back(path);
        }
        // Failures are remembered as -1 too, so an unreadable image shared by several surfaces is
        // tried and listed once.
        textures_[path] = index;
        return index;
    }

    const hostsim::Object &object_;
    DrawnModel *model_;
    std::map<std::string, SurfaceLook> looks_;
    std::map<std::string, int> textures_;
};

// A point's values in a map: the polygon's own first, then the point's.
const float *ValuesAt(const hostsim::VMap &map, const hostsim::Polygon *polygon,
                      const hostsim::Point *point, std::size_t want) {
    // An entry shorter than the caller wants is passed over for the point's own values, and null
    // means neither will do. The pointer refers into the map, so it lasts only as long as the
    // entry.
    if (!map.polyValues.empty()) {
        auto own = map.polyValues.find({polygon, point});
        if (own != map.polyValues.end() && own->second.size() >= want) return own->second.data();
    }
    auto found = map.values.find(point);
    if (found != map.values.end() && found->second.size() >= want) return found->second.data();
    return nullptr;
}

}  // namespace

Rgb BoneColour(BoneKind kind) {
    switch (kind) {
        case BoneKind::Controller: return {40, 90, 235};
        case BoneKind::ChainMember: return {250, 140, 20};
        case BoneKind::NoTip: return {10, 10, 10};
        case BoneKind::Follows: return {255, 255, 255};
        case BoneKind::Plain: break;
    }
    return {235, 215, 40};
}

const char *BoneKindLabel(BoneKind kind) {
    switch (kind) {
        case BoneKind::Controller: return "IK controller";
        case BoneKind::ChainMember: return "IK chain";
        case BoneKind::NoTip: return "no tip or hidden";
        case BoneKind::Follows: return "follows a bone";
        case BoneKind::Plain: break;
    }
    return "bone";
}

const char *ViewLabel(ViewKind view) {
    switch (view) {
        case ViewKind::Front: return "front";
        case ViewKind::Side: return "side";
        case ViewKind::Top: return "top";
        case ViewKind::ThreeQuarter: break;
    }
    return "three-quarter";
}

DrawnModel ModelOf(const hostsim::Object &object) {
    DrawnModel model;
    Looks looks(object, &model);
    for (const auto &entry : object.layers) {
        if (!entry.second.exists) continue;
        for (const hostsim::Polygon *polygon : entry.second.polygons) {
            const hostsim::PointList &points = polygon->points;
            if (polygon->type == LWPOLTYPE_BONE) {
                // The first point is the head and the second the tip; fewer than two give no line.
                if (points.size() < 2) continue;
                DrawnModel::Bone bone{};
                std::copy(points[0]->pos, points[0]->pos + 3, bone.head);
                std::copy(points[1]->pos, points[1]->pos + 3, bone.tip);
                bone.kind = KindOf(*polygon);
                model.bones.push_back(bone);
                continue;
            }
            if (points.size() < 3) continue;
            const SurfaceLook &look = looks.Of(*polygon);
            // A fan over the polygon's points: faces are flat or nearly so.
            for (std::size_t k = 2; k < points.size(); ++k) {
                DrawnModel::Triangle t{};
                // Five points give the corners (0, 1, 2), (0, 2, 3) and (0, 3, 4): three
                // triangles, two fewer than the points.
                const hostsim::Point *corner[3] = {points[0], points[k - 1], points[k]};
                bool textured = look.texture >= 0;
                for (int c = 0; c < 3; ++c) {
                    std::copy(corner[c]->pos, corner[c]->pos + 3, t.p[c]);
                    std::copy(look.colour, look.colour + 3, t.colour[c]);
                    if (look.vertexColours)
                        if (const float *rgb = ValuesAt(*look.vertexColours, polygon, corner[c], 3))
                            for (int i = 0; i < 3; ++i)
                                t.colour[c][i] = std::isfinite(rgb[i]) ? std::min(1.0f, std::max(0.0f, rgb[i])) : 0.0f;
                    if (textured) {
                        // One corner without a UV makes the whole triangle untextured, as there
                        // would be nothing to interpolate towards.
                        const float *uv = ValuesAt(*look.uv, polygon, corner[c], 2);
                        if (uv) t.uv[c][0] = uv[0], t.uv[c][1] = uv[1];
                        else textured = false;
                    }
                }
                t.texture = textured ? look.texture : -1;
                model.triangles.push_back(t);
            }
        }
    }
    return model;
}

// Out-of-range sizes are clamped and an empty view list means the front, so there is at least one
// view of at least one pixel.
Picture Render(const DrawnModel &model, int viewSize, const std::vector<ViewKind> &views, uint64_t budget) {
    viewSize = std::max(1, std::min(viewSize, kMaxViewSize));
    std::vector<ViewKind> shown = views.empty() ? std::vector<ViewKind>{ViewKind::Front} : views;
    // Views past the fourth are dropped, which bounds the picture's width.
    if (shown.size() > 4) shown.resize(4);
    Picture picture;
    picture.width = static_cast<int>(shown.size()) * viewSize;
    picture.height = viewSize;
    picture.rgb.resize(static_cast<std::size_t>(picture.width) * picture.height * 3);
    for (std::size_t i = 0; i < picture.rgb.size(); i += 3) {
        picture.rgb[i] = kBackground.r;
        picture.rgb[i + 1] = kBackground.g;
        picture.rgb[i + 2] = kBackground.b;
    }
    std::vector<Basis> bases;
    for (ViewKind kind : shown) bases.push_back(BasisOf(kind));
    const Frame frame = FrameOf(model, bases, viewSize);
    Canvas canvas(&picture, viewSize, budget);
    // A triangle counts once for each view: 1000 triangles in two views are 2000 asked.
    picture.asked = model.triangles.size() * shown.size();
    for (std::size_t v = 0; v < bases.size(); ++v) {
        for (const DrawnModel::Triangle &t : model.triangles) {
            canvas.Triangle(model, bases[v], frame, v, t);
            // Checked before the count, so the triangle that broke the budget is not reported as
            // drawn. Ones lying outside the view do count. The budget is shared, so later views
            // lose their triangles first.
            if (canvas.OverBudget()) break;
            ++picture.drawn;
        }
        if (canvas.OverBudget()) break;
    }
    picture.cut = canvas.OverBudget();
    // Bones are drawn even when the mesh was cut short, and their pixels are not charged.
    for (std::size_t v = 0; v < bases.size(); ++v)
        for (const DrawnModel::Bone &b : model.bones) canvas.Line(bases[v], frame, v, b);

    // Labels: each view's name at its top left, the bone colours at the
    // bottom left of the first view.
    const int scale = std::max(1, viewSize / 400), margin = 4 * scale;
    for (std::size_t v = 0; v < shown.size(); ++v)
        canvas.Text(static_cast<int>(v) * viewSize + margin, margin, ViewLabel(shown[v]), scale, kTextColour);
    const std::vector<BoneKind> kinds = KindsShown(model);
    const int line = (kTextHeight + 3) * scale;
    // Places the legend so that its last row ends a margin above the bottom. In a very small view
    // this can be negative, which Fill clips.
    int y = viewSize - margin - static_cast<int>(kinds.size()) * line;
    for (BoneKind kind : kinds) {
        // A dark square with the bone's colour inset by one font pixel, so that white and yellow
        // stand out too.
        canvas.Fill(margin, y, kTextHeight * scale, kTextHeight * scale, {40, 40, 44});
        canvas.Fill(margin + scale, y + scale, (kTextHeight - 2) * scale, (kTextHeight - 2) * scale, BoneColour(kind));
        canvas.Text(margin + (kTextHeight + 3) * scale, y, BoneKindLabel(kind), scale, kTextColour);
        y += line;
    }
    return picture;
}

std::string EncodePng(const Picture &picture) {
    return PngBytes(picture.width, picture.height, picture.rgb.data());
}

}  // namespace pmdlab
