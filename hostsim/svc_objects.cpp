// "Scene Objects 4" and the read-only mesh info of one layer.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>

#include "hostsim/impl.h"

namespace hostsim {

// The record handed out is the first member, so the module's pointer is ours.
struct MeshInfoState {
    LWMeshInfo mesh{};
    Host::Impl *impl = nullptr;
    Object *object = nullptr;
    int layer = 0;
    VMap *selected = nullptr;
    uint64_t questions = 0;  // vertex-map values asked for; the host's count on destroy
    // Smooth normals, built on the first normal query; by point number.
    bool normalsBuilt = false;
    std::vector<std::array<double, 3>> normalSums;
    std::vector<uint8_t> hasNormal;
    std::vector<std::vector<const Polygon *>> around;  // polygons with a normal, by point number
};

namespace {

MeshInfoState *State(LWMeshInfo *mesh) { return reinterpret_cast<MeshInfoState *>(mesh); }
Point *AsPoint(LWPntID id) { return reinterpret_cast<Point *>(id); }
Polygon *AsPolygon(LWPolID id) { return reinterpret_cast<Polygon *>(id); }
VMap *AsVMap(void *id) { return reinterpret_cast<VMap *>(id); }

Layer *MeshLayer(LWMeshInfo *mesh) {
    MeshInfoState *state = State(mesh);
    auto it = state->object->layers.find(state->layer);
    return it == state->object->layers.end() ? nullptr : &it->second;
}

void Destroy(LWMeshInfo *mesh) {
    if (!mesh) return;
    MeshInfoState *state = State(mesh);
    if (state->impl) {
        LogCall(*state->impl, "mesh.destroy", [&] { return std::to_string(state->layer); });
        state->impl->vertexMapQuestions += state->questions;
        state->impl->liveMeshInfos.erase(state);
        state->impl->leakedMeshInfos.erase(state);
    }
    delete state;
}

int NumPoints(LWMeshInfo *mesh) {
    Layer *layer = MeshLayer(mesh);
    return layer ? static_cast<int>(layer->points.size()) : 0;
}

int NumPolygons(LWMeshInfo *mesh) {
    Layer *layer = MeshLayer(mesh);
    return layer ? static_cast<int>(layer->polygons.size()) : 0;
}

size_t ScanPoints(LWMeshInfo *mesh, LWPntScanFunc *func, void *data) {
    Layer *layer = MeshLayer(mesh);
    if (!layer || !func) return 0;
    for (std::size_t i = 0; i < layer->points.size(); ++i) {
        const size_t r = func(data, reinterpret_cast<LWPntID>(layer->points[i]));
        if (r) return r;
    }
    return 0;
}

size_t ScanPolys(LWMeshInfo *mesh, LWPolScanFunc *func, void *data) {
    Layer *layer = MeshLayer(mesh);
    if (!layer || !func) return 0;
    for (std::size_t i = 0; i < layer->polygons.size(); ++i) {
        const size_t r = func(data, reinterpret_cast<LWPolID>(layer->polygons[i]));
        if (r) return r;
    }
    return 0;
}

// Vectors are stored as bytes: the module may hand in a field of a packed
// file record, which need not be aligned for a float.
void StoreVector(float *to, const float (&from)[3]) { std::memcpy(to, from, sizeof from); }

void PntBasePos(LWMeshInfo *, LWPntID id, LWFVector pos) {
    CheckBuffer(pos, "pntBasePos");
    const Point *point = AsPoint(id);
    const float zero[3] = {0, 0, 0};
    StoreVector(pos, point ? point->pos : zero);
}

void *PntVLookup(LWMeshInfo *mesh, LWID type, const char *name) {
    if (!name) return nullptr;
    return reinterpret_cast<void *>(State(mesh)->object->FindVMap(type, name));
}

int PntVSelect(LWMeshInfo *mesh, void *vmap) {
    State(mesh)->selected = AsVMap(vmap);
    return vmap ? AsVMap(vmap)->dim : 0;
}

// A value found: the map's whole dimension, as the host writes it. Apart,
// so that the lookup before it stays small enough to be inlined.
[[gnu::noinline]] int CopyValue(const VMap &vmap, const FloatValues &found, float *values) noexcept {
    if (!values) return 1;
    const std::size_t dim = vmap.dim > 0 ? static_cast<std::size_t>(vmap.dim) : 0;
    const std::size_t n = std::min(found.size(), dim);
    std::copy(found.begin(), found.begin() + n, values);
    std::fill(values + n, values + dim, 0.0f);
    return 1;
}

// A point of another object that shares a number with one of this object's
// (the map keeps it aside).
[[gnu::noinline]] int StrayValueOf(const VMap &vmap, const Point *point, float *values) noexcept {
    const FloatValues *found = vmap.values.FindStray(point);
    return found ? CopyValue(vmap, *found, values) : 0;
}

// The exporter asks every map about every point, millions of questions,
// most answered "none": that answer takes no call and no stack frame.
[[gnu::always_inline]] inline int ValueOf(const VMap *vmap, LWPntID id, float *values) {
    if (!vmap || !id) return 0;
    const Point *point = AsPoint(id);
    if (const FloatValues *found = vmap->values.FindByNumber(point)) return CopyValue(*vmap, *found, values);
    return vmap->values.HasStrays() ? StrayValueOf(*vmap, point, values) : 0;
}

inline bool Misaligned(const float *values) {
    return reinterpret_cast<uintptr_t>(values) % alignof(float) != 0;
}

[[gnu::always_inline]] inline int PntVGetAnswer(MeshInfoState *state, LWPntID point, float *values) {
    ++state->questions;
    return ValueOf(state->selected, point, values);
}

// The breach is recorded, then the question answered as any other; apart, so
// that the common case keeps no registers for the report.
[[gnu::noinline]] int MisalignedPntVGet(LWMeshInfo *mesh, LWPntID point, float *values) {
    ReportMisalignedBuffer("pntVGet");
    return PntVGetAnswer(State(mesh), point, values);
}

int PntVGet(LWMeshInfo *mesh, LWPntID point, float *values) {
    if (Misaligned(values)) return MisalignedPntVGet(mesh, point, values);
    return PntVGetAnswer(State(mesh), point, values);
}

[[gnu::always_inline]] inline int PntVIDGetAnswer(LWMeshInfo *mesh, LWPntID point, float *values, void *vmap) {
    if (mesh) ++State(mesh)->questions;  // the map is named, the mesh info not needed
    return ValueOf(AsVMap(vmap), point, values);
}

[[gnu::noinline]] int MisalignedPntVIDGet(LWMeshInfo *mesh, LWPntID point, float *values, void *vmap) {
    ReportMisalignedBuffer("pntVIDGet");
    return PntVIDGetAnswer(mesh, point, values, vmap);
}

int PntVIDGet(LWMeshInfo *mesh, LWPntID point, float *values, void *vmap) {
    if (Misaligned(values)) return MisalignedPntVIDGet(mesh, point, values, vmap);
    return PntVIDGetAnswer(mesh, point, values, vmap);
}

LWID PolType(LWMeshInfo *, LWPolID id) { return id ? AsPolygon(id)->type : 0; }

int PolSize(LWMeshInfo *, LWPolID id) {
    return id ? static_cast<int>(AsPolygon(id)->points.size()) : 0;
}

LWPntID PolVertex(LWMeshInfo *, LWPolID id, int vertex) {
    const Polygon *polygon = AsPolygon(id);
    if (!polygon || vertex < 0 || vertex >= static_cast<int>(polygon->points.size())) return nullptr;
    return reinterpret_cast<LWPntID>(polygon->points[vertex]);
}

const char *PolTag(LWMeshInfo *, LWPolID id, LWID tagType) {
    const Polygon *polygon = AsPolygon(id);
    const std::string *tag = polygon ? polygon->Tag(tagType) : nullptr;
    return tag ? tag->c_str() : nullptr;
}

// The host's own normals, not the exporter's: a polygon's normal by Newell's
// method over all its corners, and a point's normal the average of the
// normals of its polygons weighted by the polygon's angle at the point. How
// the host weighs the polygons is not documented; a weighting makes its
// answer differ from an unweighted sum, so a module that computes its own
// normals instead of asking cannot pass for one that asks.
bool PolygonNormal(const Polygon &polygon, double out[3]) {
    const std::size_t n = polygon.points.size();
    if (n < 3) return false;
    double f[3] = {0, 0, 0};
    for (std::size_t i = 0; i < n; ++i) {
        const float *a = polygon.points[i]->pos;
        const float *b = polygon.points[(i + 1) % n]->pos;
        f[0] += (static_cast<double>(a[1]) - b[1]) * (static_cast<double>(a[2]) + b[2]);
        f[1] += (static_cast<double>(a[2]) - b[2]) * (static_cast<double>(a[0]) + b[0]);
        f[2] += (static_cast<double>(a[0]) - b[0]) * (static_cast<double>(a[1]) + b[1]);
    }
    // The same side as (p1 - p0) x (plast - p0) for a planar polygon.
    const double len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    if (!(len > 0)) return false;
    for (int i = 0; i < 3; ++i) out[i] = f[i] / len;
    return true;
}

// The polygon's angle at its corner i.
double CornerAngle(const Polygon &polygon, std::size_t i) {
    const std::size_t n = polygon.points.size();
    const float *at = polygon.points[i]->pos;
    const float *prev = polygon.points[(i + n - 1) % n]->pos;
    const float *next = polygon.points[(i + 1) % n]->pos;
    double u[3], v[3];
    for (int k = 0; k < 3; ++k) {
        u[k] = static_cast<double>(prev[k]) - at[k];
        v[k] = static_cast<double>(next[k]) - at[k];
    }
    const double c[3] = {u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2],
                         u[0] * v[1] - u[1] * v[0]};
    const double dot = u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    return std::atan2(std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]), dot);
}

bool OwnPoint(const MeshInfoState *state, const Point *p) {
    const Pool<Point> &pool = state->object->pointPool;
    return p->number < pool.size() && &pool[p->number] == p;
}

// Angle-weighted sums and the polygons around each point, by point number,
// over the layer's polygons that have a normal.
void BuildNormals(MeshInfoState *state) {
    state->normalsBuilt = true;
    Layer *layer = MeshLayer(&state->mesh);
    if (!layer) return;
    const std::size_t points = state->object->pointPool.size();
    state->normalSums.assign(points, std::array<double, 3>{0, 0, 0});
    state->hasNormal.assign(points, 0);
    state->around.assign(points, {});
    for (const Polygon *polygon : layer->polygons) {
        double f[3];
        if (!PolygonNormal(*polygon, f)) continue;
        for (std::size_t i = 0; i < polygon->points.size(); ++i) {
            const Point *point = polygon->points[i];
            if (!OwnPoint(state, point)) continue;
            const double weight = CornerAngle(*polygon, i);
            std::array<double, 3> &sum = state->normalSums[point->number];
            for (int k = 0; k < 3; ++k) sum[k] += weight * f[k];
            state->hasNormal[point->number] = 1;
            state->around[point->number].push_back(polygon);
        }
    }
}

bool StoreUnit(float *out, const double s[3]) {
    const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    if (!(len > 0)) return false;
    const float unit[3] = {static_cast<float>(s[0] / len), static_cast<float>(s[1] / len),
                           static_cast<float>(s[2] / len)};
    std::memcpy(out, unit, sizeof unit);
    return true;
}

// The surface's smoothing angle (radians) of a polygon; 0 when it has none.
double SmoothingAngle(const Object &object, const Polygon &polygon) {
    const std::string *name = polygon.Tag(LWPTAG_SURF);
    const Surface *surface = name ? object.FindSurface(*name) : nullptr;
    if (!surface) return 0;
    auto it = surface->floats.find(SURF_SMAN);
    return it == surface->floats.end() || it->second.empty() ? 0 : it->second[0];
}

// 1 with a normal, 2 with the polygon's own normal (not smoothed), 0 with
// none. With a polygon, the polygons around the point whose normals lie
// within its surface's smoothing angle of the polygon's are averaged; with
// none, all of them.
int PntBaseNormal(LWMeshInfo *mesh, LWPolID polygonId, LWPntID point, LWFVector normal) {
    MeshInfoState *state = State(mesh);
    CheckBuffer(normal, "pntBaseNormal");
    if (state->impl) LogCall(*state->impl, "mesh.pntBaseNormal");
    if (!point || !normal) return 0;
    // What the host leaves in the vector when it has no normal is not
    // documented: it is left unusable, so a module that ignores the answer
    // shows it.
    const float unusable[3] = {std::nanf(""), std::nanf(""), std::nanf("")};
    std::memcpy(normal, unusable, sizeof unusable);
    if (!state->normalsBuilt) BuildNormals(state);
    const Point *p = AsPoint(point);
    if (!OwnPoint(state, p) || p->number >= state->hasNormal.size() || !state->hasNormal[p->number])
        return 0;
    const std::vector<const Polygon *> &around = state->around[p->number];
    if (!polygonId) return StoreUnit(normal, state->normalSums[p->number].data()) ? 1 : 0;

    const Polygon *own = AsPolygon(polygonId);
    if (std::find(around.begin(), around.end(), own) == around.end()) return 0;
    double base[3];
    PolygonNormal(*own, base);
    const double limit = SmoothingAngle(*state->object, *own);
    if (!(limit > 0)) return StoreUnit(normal, base) ? 2 : 0;
    double sum[3] = {0, 0, 0};
    for (const Polygon *other : around) {
        double f[3];
        PolygonNormal(*other, f);
        const double cosine = f[0] * base[0] + f[1] * base[1] + f[2] * base[2];
        if (other != own && std::acos(std::max(-1.0, std::min(1.0, cosine))) > limit) continue;
        for (std::size_t i = 0; i < other->points.size(); ++i) {
            if (other->points[i] != p) continue;
            const double weight = CornerAngle(*other, i);
            for (int k = 0; k < 3; ++k) sum[k] += weight * f[k];
        }
    }
    return StoreUnit(normal, sum) ? 1 : 0;
}

Object *ObjectAt(int obj) {
    Host::Impl *impl = CurrentHost();
    if (!impl || obj < 0 || obj >= static_cast<int>(impl->scene.objects.size())) return nullptr;
    return impl->scene.objects[obj].get();
}

int NumObjects() {
    Host::Impl *impl = CurrentHost();
    return impl ? static_cast<int>(impl->scene.objects.size()) : 0;
}

const char *Filename(int obj) {
    const Object *object = ObjectAt(obj);
    return object && !object->filename.empty() ? object->filename.c_str() : nullptr;
}

const char *UserName(int obj) {
    const Object *object = ObjectAt(obj);
    return object ? object->userName.c_str() : nullptr;
}

const char *RefName(int obj) {
    const Object *object = ObjectAt(obj);
    return object ? object->refName.c_str() : nullptr;
}

int MaxLayers(int obj) {
    const Object *object = ObjectAt(obj);
    return object ? object->maxLayers : 0;
}

int LayerExists(int obj, int layer) {
    const Object *object = ObjectAt(obj);
    return object && object->FindLayer(layer) ? 1 : 0;
}

const char *LayerName(int obj, int layer) {
    const Object *object = ObjectAt(obj);
    const Layer *found = object ? object->FindLayer(layer) : nullptr;
    return found && found->hasName ? found->name.c_str() : nullptr;
}

LWMeshInfo *LayerMesh(int obj, int layer) {
    Object *object = ObjectAt(obj);
    if (!object || !object->FindLayer(layer)) return nullptr;
    Host::Impl *impl = CurrentHost();
    LogCall(*impl, "mesh.layerMesh", [&] { return std::to_string(obj) + " " + std::to_string(layer); });
    // Owned here until the host's list holds it (that may run out of memory).
    std::unique_ptr<MeshInfoState> owned(new MeshInfoState);
    MeshInfoState *state = owned.get();
    state->impl = impl;
    state->object = object;
    state->layer = layer;
    LWMeshInfo &m = state->mesh;
    m.priv = state;
    m.destroy = HOST_ENTRY(Destroy);
    m.numPoints = HOST_ENTRY(NumPoints);
    m.numPolygons = HOST_ENTRY(NumPolygons);
    m.scanPoints = HOST_ENTRY(ScanPoints);
    m.scanPolys = HOST_ENTRY(ScanPolys);
    m.pntBasePos = HOST_ENTRY(PntBasePos);
    m.pntVLookup = HOST_ENTRY(PntVLookup);
    m.pntVSelect = HOST_ENTRY(PntVSelect);
    m.pntVGet = HOST_ENTRY(PntVGet);
    m.polType = HOST_ENTRY(PolType);
    m.polSize = HOST_ENTRY(PolSize);
    m.polVertex = HOST_ENTRY(PolVertex);
    m.polTag = HOST_ENTRY(PolTag);
    m.pntVIDGet = HOST_ENTRY(PntVIDGet);
    m.pntBaseNormal = HOST_ENTRY(PntBaseNormal);
    CompleteTable(m, impl->Major());  // a host 8 has no normal query
    impl->liveMeshInfos.insert(state);
    owned.release();
    return &state->mesh;
}

const std::vector<VMap *> *MapsOfType(LWID type) {
    Host::Impl *impl = CurrentHost();
    const Object *object = impl ? impl->scene.Current() : nullptr;
    if (!object) return nullptr;
    auto it = object->vmapsByType.find(type);
    return it == object->vmapsByType.end() ? nullptr : &it->second;
}

const VMap *MapAt(LWID type, int index) {
    const std::vector<VMap *> *maps = MapsOfType(type);
    if (!maps || index < 0 || index >= static_cast<int>(maps->size())) return nullptr;
    return (*maps)[index];
}

int NumVMaps(LWID type) {
    const std::vector<VMap *> *maps = MapsOfType(type);
    return maps ? static_cast<int>(maps->size()) : 0;
}

const char *VMapName(LWID type, int index) {
    const VMap *vmap = MapAt(type, index);
    return vmap ? vmap->name.c_str() : nullptr;
}

int VMapDim(LWID type, int index) {
    const VMap *vmap = MapAt(type, index);
    return vmap ? vmap->dim : 0;
}

const LWObjectFuncs g_answered = [] {
    LWObjectFuncs f{};
    f.numObjects = HOST_ENTRY(NumObjects);
    f.filename = HOST_ENTRY(Filename);
    f.maxLayers = HOST_ENTRY(MaxLayers);
    f.layerExists = HOST_ENTRY(LayerExists);
    f.layerMesh = HOST_ENTRY(LayerMesh);
    f.numVMaps = HOST_ENTRY(NumVMaps);
    f.vmapName = HOST_ENTRY(VMapName);
    f.vmapDim = HOST_ENTRY(VMapDim);
    f.layerName = HOST_ENTRY(LayerName);
    f.userName = HOST_ENTRY(UserName);
    f.refName = HOST_ENTRY(RefName);
    return f;
}();
LWObjectFuncs g_objects;

}  // namespace

void InstallObjectService(Host::Impl &impl) {
    InstallTable(impl, LWOBJECTFUNCS_GLOBAL, g_answered, g_objects);
}

void FreeMeshInfos(Host::Impl &impl) {
    for (MeshInfoState *state : impl.liveMeshInfos) delete state;
    for (MeshInfoState *state : impl.leakedMeshInfos) delete state;
    impl.liveMeshInfos.clear();
    impl.leakedMeshInfos.clear();
}

}  // namespace hostsim
