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

// The exporter asks every map about every point: most answers are "none".
int ValueOf(const VMap *vmap, LWPntID id, float *values) {
    if (!vmap || !id) return 0;
    const FloatValues *found = vmap->values.Find(AsPoint(id));
    if (!found) return 0;
    const std::size_t n = std::min(found->size(), static_cast<std::size_t>(vmap->dim));
    if (values) std::copy(found->begin(), found->begin() + n, values);
    return 1;
}

int PntVGet(LWMeshInfo *mesh, LWPntID point, float *values) {
    CheckBuffer(values, "pntVGet");
    MeshInfoState *state = State(mesh);
    ++state->questions;
    return ValueOf(state->selected, point, values);
}

int PntVIDGet(LWMeshInfo *mesh, LWPntID point, float *values, void *vmap) {
    CheckBuffer(values, "pntVIDGet");
    if (mesh) ++State(mesh)->questions;  // the map is named, the mesh info not needed
    return ValueOf(AsVMap(vmap), point, values);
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

// Sum of the unit face normals around each point, over the layer's polygons
// of three or more points: face normal = (p1 - p0) x (plast - p0).
void BuildNormals(MeshInfoState *state) {
    state->normalsBuilt = true;
    Layer *layer = MeshLayer(&state->mesh);
    if (!layer) return;
    const Pool<Point> &pool = state->object->pointPool;
    const std::size_t points = pool.size();
    state->normalSums.assign(points, std::array<double, 3>{0, 0, 0});
    state->hasNormal.assign(points, 0);
    for (const Polygon *polygon : layer->polygons) {
        const std::size_t n = polygon->points.size();
        if (n < 3 || !polygon->points[0] || !polygon->points[1] || !polygon->points[n - 1])
            continue;
        const float *p0 = polygon->points[0]->pos;
        const float *p1 = polygon->points[1]->pos;
        const float *pl = polygon->points[n - 1]->pos;
        double a[3], b[3];
        for (int i = 0; i < 3; ++i) {
            a[i] = static_cast<double>(p1[i]) - p0[i];
            b[i] = static_cast<double>(pl[i]) - p0[i];
        }
        double f[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2],
                       a[0] * b[1] - a[1] * b[0]};
        const double len = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
        for (int i = 0; i < 3; ++i) f[i] = len > 0 ? f[i] / len : 0.0;
        for (const Point *point : polygon->points) {
            if (!point || point->number >= points || &pool[point->number] != point) continue;
            std::array<double, 3> &sum = state->normalSums[point->number];
            for (int i = 0; i < 3; ++i) sum[i] += f[i];
            state->hasNormal[point->number] = 1;
        }
    }
}

int PntBaseNormal(LWMeshInfo *mesh, LWPolID, LWPntID point, LWFVector normal) {
    MeshInfoState *state = State(mesh);
    CheckBuffer(normal, "pntBaseNormal");
    if (!point || !normal) return 0;
    if (!state->normalsBuilt) BuildNormals(state);
    // Only a point of this object has a place in the table.
    const Point *p = AsPoint(point);
    Pool<Point> &pool = state->object->pointPool;
    if (p->number >= state->hasNormal.size() || &pool[p->number] != p || !state->hasNormal[p->number])
        return 0;
    const std::array<double, 3> &s = state->normalSums[p->number];
    const double len = std::sqrt(s[0] * s[0] + s[1] * s[1] + s[2] * s[2]);
    float unit[3];
    for (int i = 0; i < 3; ++i) unit[i] = len > 0 ? static_cast<float>(s[i] / len) : 0.0f;
    StoreVector(normal, unit);
    return 1;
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
    auto *state = new MeshInfoState;
    state->impl = impl;
    state->object = object;
    state->layer = layer;
    LWMeshInfo &m = state->mesh;
    m.priv = state;
    m.destroy = Destroy;
    m.numPoints = NumPoints;
    m.numPolygons = NumPolygons;
    m.scanPoints = ScanPoints;
    m.scanPolys = ScanPolys;
    m.pntBasePos = PntBasePos;
    m.pntVLookup = PntVLookup;
    m.pntVSelect = PntVSelect;
    m.pntVGet = PntVGet;
    m.polType = PolType;
    m.polSize = PolSize;
    m.polVertex = PolVertex;
    m.polTag = PolTag;
    m.pntVIDGet = PntVIDGet;
    m.pntBaseNormal = PntBaseNormal;
    CompleteTable(m, impl->Major());  // a host 8 has no normal query
    impl->liveMeshInfos.insert(state);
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
    f.numObjects = NumObjects;
    f.filename = Filename;
    f.maxLayers = MaxLayers;
    f.layerExists = LayerExists;
    f.layerMesh = LayerMesh;
    f.numVMaps = NumVMaps;
    f.vmapName = VMapName;
    f.vmapDim = VMapDim;
    f.layerName = LayerName;
    f.userName = UserName;
    f.refName = RefName;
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
