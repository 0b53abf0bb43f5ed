// The object loader's request: each call builds part of a new object, which
// joins the scene when the loader says done with result 0.
#include <cstring>

#include "hostsim/impl.h"

namespace hostsim {

namespace {

ImportSession *Session(void *data) { return static_cast<ImportSession *>(data); }

// Calls after done (or after a refused object) change nothing.
Object *Building(void *data) {
    ImportSession *session = Session(data);
    return session && !session->done ? session->object.get() : nullptr;
}

std::string BaseNameWithoutExtension(const std::string &path) {
    std::size_t start = path.find_last_of("/\\");
    start = start == std::string::npos ? 0 : start + 1;
    std::string base = path.substr(start);
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

void Done(void *data) {
    ImportSession *session = Session(data);
    if (!session || session->done) return;
    session->done = true;
    if (session->request->result != LWOBJIM_OK) {
        session->object.reset();
        return;
    }
    std::unique_ptr<Object> object = std::move(session->object);
    object->filename = session->filename;
    object->refName = session->filename;
    object->userName = BaseNameWithoutExtension(session->filename);
    // It must be current before done returns: the loader's texture stage
    // finds it through the state query.
    session->impl->scene.AddObject(std::move(object));
}

void SetLayer(void *data, int layerIndex, const char *name) {
    Object *object = Building(data);
    if (!object || layerIndex < 0) return;
    ImportSession *session = Session(data);
    session->layer = layerIndex;
    Layer &layer = object->LayerAt(layerIndex);
    session->layerRecord = &layer;
    layer.hasName = name != nullptr;
    layer.name = name ? name : "";
}

void Pivot(void *data, const LWFVector pivot) {
    Object *object = Building(data);
    CheckBuffer(pivot, "pivot");
    if (!object || !pivot) return;
    Layer &layer = object->LayerAt(Session(data)->layer);
    for (int i = 0; i < 3; ++i) layer.pivot[i] = pivot[i];
}

void Parent(void *data, int layerIndex) {
    Object *object = Building(data);
    if (!object) return;
    object->LayerAt(Session(data)->layer).parent = layerIndex;
}

// The layer new elements go to. Only the session touches the object it
// builds, so its layer records stay where they are.
Layer &CurrentLayer(ImportSession &session) {
    if (!session.layerRecord) session.layerRecord = &session.object->LayerAt(session.layer);
    return *session.layerRecord;
}

LWPntID AddPoint(void *data, const LWFVector xyz) {
    Object *object = Building(data);
    CheckBuffer(xyz, "point");
    if (!object || !xyz) return nullptr;
    ImportSession &session = *Session(data);
    return reinterpret_cast<LWPntID>(object->AddPoint(CurrentLayer(session), session.layer, xyz));
}

void SelectVMap(void *data, LWID type, int dim, const char *name) {
    Object *object = Building(data);
    if (!object) return;
    const char *text = name ? name : "";
    // Loaders select maps once per value: keep that cheap. The text at an
    // address may have changed since, so a recent map still has to match it.
    ImportSession *session = Session(data);
    auto &recent = session->recentMaps[(reinterpret_cast<uintptr_t>(text) >> 3) %
                                       session->recentMaps.size()];
    // One pass that stops at either end; names with a NUL inside are not kept.
    if (recent.vmap && recent.text == text && recent.type == type &&
        std::strncmp(recent.vmap->name.c_str(), text, recent.vmap->name.size() + 1) == 0) {
        session->vmap = recent.vmap;
        return;
    }
    VMap *found = object->FindVMap(type, text);
    session->vmap = found ? found : object->GetVMap(type, text, dim);
    if (session->vmap->name.find('\0') == std::string::npos)
        recent = {text, type, session->vmap};
}

void VMapValue(void *data, LWPntID point, const float *values) {
    CheckBuffer(values, "vmapVal");
    Object *object = Building(data);
    VMap *vmap = object ? Session(data)->vmap : nullptr;
    if (!vmap || !point) return;
    FloatValues &slot = vmap->values[reinterpret_cast<Point *>(point)];
    if (values)
        slot.assign(values, values + vmap->dim);
    else
        slot.assign(static_cast<std::size_t>(vmap->dim), 0.0f);
}

LWPolID AddPolygon(void *data, LWID type, int, int numPoints, const LWPntID *points) {
    Object *object = Building(data);
    if (!object || numPoints <= 0 || !points) return nullptr;
    for (int i = 0; i < numPoints; ++i)
        if (!points[i]) return nullptr;  // a host refuses a polygon on no point
    // Point* and LWPntID share one representation: the list is taken as it is.
    ImportSession &session = *Session(data);
    return reinterpret_cast<LWPolID>(object->AddPolygon(
        CurrentLayer(session), session.layer, type, reinterpret_cast<Point *const *>(points),
        static_cast<std::size_t>(numPoints)));
}

void PolTag(void *data, LWPolID polygon, LWID tagType, const char *tag) {
    if (!Building(data) || !polygon) return;
    auto *p = reinterpret_cast<Polygon *>(polygon);
    if (tag)
        p->tags[tagType] = tag;
    else
        p->tags.erase(tagType);
}

void DefineSurface(void *data, const char *name, const char *, int chunkSize, void *chunk) {
    Object *object = Building(data);
    if (!object || !name) return;
    Surface *surface = object->AddSurface(name);
    // A surface defined again starts over.
    surface->floats.clear();
    surface->ints.clear();
    surface->textures.clear();
    surface->chunk.clear();
    if (chunk && chunkSize > 0) {
        const auto *bytes = static_cast<const uint8_t *>(chunk);
        surface->chunk.assign(bytes, bytes + chunkSize);
        ApplySurfaceChunks(*surface, bytes, static_cast<std::size_t>(chunkSize));
    }
}

}  // namespace

std::unique_ptr<ImportSession> BeginImport(Host::Impl &impl, const std::string &filename,
                                           LWObjectImport *request) {
    auto session = std::make_unique<ImportSession>();
    session->impl = &impl;
    session->request = request;
    session->filename = filename;
    request->data = session.get();
    request->done = Done;
    request->layer = SetLayer;
    request->pivot = Pivot;
    request->parent = Parent;
    request->point = AddPoint;
    request->vmap = SelectVMap;
    request->vmapVal = VMapValue;
    request->polygon = AddPolygon;
    request->polTag = PolTag;
    request->surface = DefineSurface;
    CompleteTable(*request, impl.Major());
    return session;
}

bool FinishImport(Host::Impl &, ImportSession &session) {
    // Without done nothing joins the scene.
    session.object.reset();
    return session.done;
}

}  // namespace hostsim
