// PMD_PntNorm: sets or clears the "PMDNormal" values of the selected points.
#include "bonetools/panel_setup.h"
#include "bonetools/skelegons.h"
#include "export/point_normals.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "module/services.h"
#include "objconv/object_layout.h"

namespace pmd {
namespace {

constexpr int kActionSet = 0;
constexpr int kActionClear = 1;

class MeshInfoOwner {
public:
    explicit MeshInfoOwner(LWMeshInfo *mesh) : mesh_(mesh) {}
    ~MeshInfoOwner() {
        if (mesh_ && mesh_->destroy) mesh_->destroy(mesh_);
    }
    MeshInfoOwner(const MeshInfoOwner &) = delete;
    MeshInfoOwner &operator=(const MeshInfoOwner &) = delete;
    LWMeshInfo *get() const { return mesh_; }

private:
    LWMeshInfo *mesh_;
};

struct NormalScan {
    const MeshEditOp *edit;
    LWMeshInfo *mesh;
    LWPntID *points;  // older hosts: the selected points
    int count;
    int capacity;
    // One point's values, as many as the map holds and at least a normal:
    // the host writes the map's whole dimension into what pointVGet gets.
    float *values;
    int dim;
    bool keepRest;  // the map holds more than a normal: its other values stay
};

// The values "PMDNormal" holds per point; 0 when there is no such map.
int NormalMapDimension(LWMeshInfo *mesh) {
    void *const map = mesh->pntVLookup(mesh, LWVMAP_NORM, kMapNormal);
    const int dim = map ? mesh->pntVSelect(mesh, map) : 0;
    return dim > 0 ? dim : 0;
}

void WriteNormal(const NormalScan *scan, LWPntID point, const float *normal) {
    float *values = scan->values;
    if (scan->keepRest) {
        for (int i = 0; i < scan->dim; ++i) values[i] = 0;
        scan->edit->pointVGet(scan->edit->state, point, values);
    }
    for (int i = 0; i < 3; ++i) values[i] = normal[i];
    scan->edit->pntVMap(scan->edit->state, point, LWVMAP_NORM, kMapNormal, scan->dim, values);
}

EDError SetNormalFast(void *data, LWPntID point) {
    auto *scan = static_cast<NormalScan *>(data);
    LWFVector normal = {0, 0, 0};
    // A point the host gives no normal for keeps a zero vector.
    if (!scan->mesh->pntBaseNormal(scan->mesh, nullptr, point, normal))
        normal[0] = normal[1] = normal[2] = 0;
    WriteNormal(scan, point, normal);
    return EDERR_NONE;
}

EDError CollectSelectedPoint(void *data, const EDPointInfo *point) {
    auto *scan = static_cast<NormalScan *>(data);
    if ((point->flags & EDDF_SELECT) && scan->count < scan->capacity)
        scan->points[scan->count++] = point->pnt;
    return EDERR_NONE;
}

void ClearOne(const NormalScan *scan, LWPntID point) {
    if (scan->edit->pointVGet(scan->edit->state, point, scan->values))
        scan->edit->pntVMap(scan->edit->state, point, LWVMAP_NORM, kMapNormal, scan->dim, nullptr);
}

EDError ClearNormalFast(void *data, LWPntID point) {
    ClearOne(static_cast<NormalScan *>(data), point);
    return EDERR_NONE;
}

EDError ClearNormal(void *data, const EDPointInfo *point) {
    if (point->flags & EDDF_SELECT) ClearOne(static_cast<NormalScan *>(data), point->pnt);
    return EDERR_NONE;
}

// A scan over the map's values: a buffer of the map's dimension (a new map
// gets three values). False when there is no memory for it (the user is told).
bool PrepareScan(NormalScan *scan, Table<float> *values, int mapDim, const LWMessageFuncs *messages) {
    scan->dim = mapDim > 3 ? mapDim : 3;
    scan->keepRest = mapDim > 3;
    if (!values->Allocate(static_cast<std::size_t>(scan->dim))) {
        if (messages) messages->error(kNoMemoryText, nullptr);
        return false;
    }
    scan->values = values->data();
    return true;
}

int AskNormalAction(GlobalFunc *global, int *action) {
    PanelContext context{nullptr, 0, 0};
    PanelSession panel(global, &context, "PntNormal Set/Clr");
    if (!panel) return 0;
    const char *items[] = {" Set", "Clear", nullptr};
    LWPanControlDesc desc{};
    desc.choice.type = LWT_CHOICE;
    desc.choice.items = items;
    desc.choice.vertical = 0;
    LWControl *choice = panel.Add("ChoiceControl", &desc, "Point Normal");
    if (!panel.complete()) return 0;
    SetControlInt(choice, CTL_VALUE, kActionSet);
    const int result = panel.Open(170, 60);
    if (result) *action = GetControlInt(choice);
    return result;
}

void SetNormals(const MeshEditOp *op, LWMeshInfo *mesh, int major, const LWMessageFuncs *messages,
                EditSession &edit) {
    NormalScan scan{op, mesh, nullptr, 0, 0, nullptr, 0, false};
    Table<float> values;
    const int mapDim = NormalMapDimension(mesh);
    if (!PrepareScan(&scan, &values, mapDim, messages)) return;
    // The point's other values are read from the map.
    if (scan.keepRest && !op->pointVSet(op->state, nullptr, LWVMAP_NORM, kMapNormal)) return;
    if (major >= kFastScanMajor && op->fastPointScan && mesh->pntBaseNormal) {
        op->fastPointScan(op->state, SetNormalFast, &scan, OPLYR_FG, 1);
        edit.Commit(0);
        return;
    }
    const int selected = op->pointCount(op->state, OPLYR_FG, EDCOUNT_SELECT);
    Table<LWPntID> points;
    if (!points.Allocate(static_cast<std::size_t>(selected > 0 ? selected : 0) + 1)) {
        if (messages) messages->error(kNoMemoryText, nullptr);
        return;
    }
    scan.points = points.data();
    scan.capacity = selected > 0 ? selected : 0;
    op->pointScan(op->state, CollectSelectedPoint, &scan, OPLYR_FG);
    if (scan.count > 0) {
        float *computed = ComputePointNormals(mesh, points.data(), scan.count);
        if (!computed) {
            if (messages) messages->error(kNoMemoryText, nullptr);
            return;
        }
        for (int i = 0; i < scan.count; ++i) WriteNormal(&scan, points[i], computed + 3 * i);
        Release(computed);
    }
    edit.Commit(0);
}

void ClearNormals(const MeshEditOp *op, LWMeshInfo *mesh, int major, const LWMessageFuncs *messages,
                  EditSession &edit) {
    if (!op->pointVSet(op->state, nullptr, LWVMAP_NORM, kMapNormal)) return;  // no such map
    const int mapDim = NormalMapDimension(mesh);
    // A map the mesh cannot size is not read into a buffer that may be short.
    if (mapDim == 0) return;
    NormalScan scan{op, nullptr, nullptr, 0, 0, nullptr, 0, false};
    Table<float> values;
    if (!PrepareScan(&scan, &values, mapDim, messages)) return;
    if (major >= kFastScanMajor && op->fastPointScan)
        op->fastPointScan(op->state, ClearNormalFast, &scan, OPLYR_FG, 1);
    else
        op->pointScan(op->state, ClearNormal, &scan, OPLYR_FG);
    edit.Commit(0);
}

int PointNormal(GlobalFunc *global, LWModCommand *command) {
    LWMessageFuncs *messages = GetMessageFuncs(global);
    LWStateQueryFuncs *query = GetStateQueryFuncs(global);
    LWObjectFuncs *objects = GetObjectFuncs(global);
    if (!query || !objects) return AFUNC_BADGLOBAL;
    // Without the message service the layer check cannot tell the user.
    if (!messages) return AFUNC_BADGLOBAL;
    const int layer = GetSingleFgLayer(query, messages);
    if (layer < 0 || !ForegroundLayerExists(global, query, messages)) return AFUNC_OK;
    const int object = FindCurrentObject(query, objects);
    const int major = HostMajorVersion(global);

    int action = kActionSet;
    if (!AskNormalAction(global, &action)) return AFUNC_OK;

    MeshInfoOwner mesh(object >= 0 ? objects->layerMesh(object, layer) : nullptr);
    if (!mesh.get()) return AFUNC_OK;

    EditSession edit(command->editBegin(0, 0, OPSEL_USER));
    if (!edit) return AFUNC_BADGLOBAL;
    const MeshEditOp *op = edit.get();
    if (op->polyCount(op->state, OPLYR_FG, EDCOUNT_ALL) == 0) return AFUNC_OK;

    if (action == kActionClear)
        ClearNormals(op, mesh.get(), major, messages, edit);
    else
        SetNormals(op, mesh.get(), major, messages, edit);
    return AFUNC_OK;
}

}  // namespace
}  // namespace pmd

extern "C" int PMD_PntNorm(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, 
        [&] { return pmd::PointNormal(global, static_cast<LWModCommand *>(local)); });
}
