// The object loader's request: each call builds part of a new object, which
// joins the scene when the loader says done with result 0.
#include <cstring>

#include "hostsim/impl.h"

namespace hostsim {

namespace {

ImportSession *Session(void *data) { return static_cast<ImportSession *>(data); }

void Breach(ImportSession &session, const std::string &text) {
    session.impl->violations.push_back("import." + text);
}

// The object being built. done is the loader's last call: the host has
// finished with the request, so a later call is a breach and changes nothing.
Object *Building(void *data, const char *operation) {
    ImportSession *session = Session(data);
    if (!session) return nullptr;
    if (session->done) {
        Breach(*session, std::string(operation) + " called after done");
        return nullptr;
    }
    return session->object.get();
}

// Geometry goes to a layer the loader has named.
Object *Geometry(void *data, const char *operation) {
    Object *object = Building(data, operation);
    if (object && !Session(data)->layerCalled) {
        Breach(*Session(data), std::string(operation) + " called before any layer");
        return nullptr;
    }
    return object;
}

// A point this request made, found without reading through the identifier.
Point *OwnPoint(ImportSession &session, LWPntID id) {
    auto *p = reinterpret_cast<Point *>(id);
    if (!id || !session.object->pointPool.Owns(p) || p->removed) return nullptr;
    return p;
}

Polygon *OwnPolygon(ImportSession &session, LWPolID id) {
    auto *p = reinterpret_cast<Polygon *>(id);
    if (!id || !session.object->polygonPool.Owns(p) || p->removed) return nullptr;
    return p;
}

std::string BaseNameWithoutExtension(const std::string &path) {
    std::string base = FileNameOf(path);
    std::size_t dot = base.rfind('.');
    if (dot != std::string::npos && dot > 0) base.erase(dot);
    return base;
}

void Done(void *data) {
    ImportSession *session = Session(data);
    if (!Building(data, "done")) return;
    LogCall(*session->impl, "import.done", [&] { return std::to_string(session->request->result); });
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

// Naming a layer again replaces its mesh (its points, their map values and
// its polygons go).
void ClearLayer(Object &object, Layer &layer) {
    for (Polygon *polygon : layer.polygons) polygon->removed = true;
    for (Point *point : layer.points) {
        point->removed = true;
        for (auto &vmap : object.vmaps) vmap->values.erase(point);
    }
    layer.polygons.clear();
    layer.points.clear();
}

void SetLayer(void *data, int layerIndex, const char *name) {
    Object *object = Building(data, "layer");
    if (!object) return;
    ImportSession *session = Session(data);
    LogCall(*session->impl, "import.layer",
            [&] { return std::to_string(layerIndex) + " " + (name ? name : "(null)"); });
    if (layerIndex < 0) {
        Breach(*session, "layer called with layer " + std::to_string(layerIndex));
        return;
    }
    const bool again = object->FindLayer(layerIndex) != nullptr;
    session->layer = layerIndex;
    session->layerCalled = true;
    Layer &layer = object->LayerAt(layerIndex);
    if (again) ClearLayer(*object, layer);
    session->layerRecord = &layer;
    layer.hasName = name != nullptr;
    layer.name = name ? name : "";
}

void Pivot(void *data, const LWFVector pivot) {
    Object *object = Building(data, "pivot");
    CheckBuffer(pivot, "pivot");
    if (!object || !pivot) return;
    LogCall(*Session(data)->impl, "import.pivot");
    Layer &layer = object->LayerAt(Session(data)->layer);
    for (int i = 0; i < 3; ++i) layer.pivot[i] = pivot[i];
}

void Parent(void *data, int layerIndex) {
    Object *object = Building(data, "parent");
    if (!object) return;
    LogCall(*Session(data)->impl, "import.parent", [&] { return std::to_string(layerIndex); });
    object->LayerAt(Session(data)->layer).parent = layerIndex;
}

// The layer new elements go to. Only the session touches the object it
// builds, so its layer records stay where they are.
Layer &CurrentLayer(ImportSession &session) {
    if (!session.layerRecord) session.layerRecord = &session.object->LayerAt(session.layer);
    return *session.layerRecord;
}

LWPntID AddPoint(void *data, const LWFVector xyz) {
    Object *object = Geometry(data, "point");
    CheckBuffer(xyz, "point");
    if (!object || !xyz) return nullptr;
    ImportSession &session = *Session(data);
    Point *point = object->AddPoint(CurrentLayer(session), session.layer, xyz);
    LogCall(*session.impl, "import.point", [&] { return std::to_string(point->number); });
    return reinterpret_cast<LWPntID>(point);
}

void SelectVMap(void *data, LWID type, int dim, const char *name) {
    Object *object = Building(data, "vmap");
    if (!object) return;
    const char *text = name ? name : "";
    ImportSession *session = Session(data);
    // A selection that fails (no memory for the map) leaves none selected:
    // the values that follow go nowhere rather than into the map before.
    session->vmap = nullptr;
    LogCall(*session->impl, "import.vmap", [&] { return CodeText(type) + " " + text; });
    // Loaders select maps once per value: keep that cheap. The text at an
    // address may have changed since, so a recent map still has to match it.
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
    Object *object = Building(data, "vmapVal");
    if (!object) return;
    ImportSession &session = *Session(data);
    Point *p = OwnPoint(session, point);
    LogCall(*session.impl, "import.vmapVal",
            [&] { return p ? std::to_string(p->number) : std::string("?"); });
    if (!session.vmap) {
        Breach(session, "vmapVal called before any vmap");
        return;
    }
    if (!p) {
        Breach(session, "vmapVal called with a point this request did not make");
        return;
    }
    FloatValues &slot = session.vmap->values[p];
    if (values)
        slot.assign(values, values + session.vmap->dim);
    else
        slot.assign(static_cast<std::size_t>(session.vmap->dim), 0.0f);
}

// A host makes a polygon of points of its own layer only; anything else is
// refused (and noted: a loader that tries it has lost track of its points).
LWPolID AddPolygon(void *data, LWID type, int, int numPoints, const LWPntID *points) {
    Object *object = Geometry(data, "polygon");
    if (!object) return nullptr;
    ImportSession &session = *Session(data);
    if (numPoints <= 0 || !points) {
        Breach(session, "polygon called with " + std::to_string(numPoints) + " points");
        return nullptr;
    }
    for (int i = 0; i < numPoints; ++i) {
        const Point *p = OwnPoint(session, points[i]);
        if (!p || p->layer != session.layer) {
            Breach(session, "polygon refused: corner " + std::to_string(i) +
                                (p ? " lies in layer " + std::to_string(p->layer)
                                   : std::string(" is no point of this request")) +
                                ", the polygon in layer " + std::to_string(session.layer));
            return nullptr;
        }
    }
    // Point* and LWPntID share one representation: the list is taken as it is.
    Polygon *polygon = object->AddPolygon(CurrentLayer(session), session.layer, type,
                                          reinterpret_cast<Point *const *>(points),
                                          static_cast<std::size_t>(numPoints));
    LogCall(*session.impl, "import.polygon", [&] {
        return std::to_string(polygon->number) + " " + CodeText(type) + " " +
               std::to_string(numPoints);
    });
    return reinterpret_cast<LWPolID>(polygon);
}

void PolTag(void *data, LWPolID polygon, LWID tagType, const char *tag) {
    if (!Building(data, "polTag")) return;
    ImportSession &session = *Session(data);
    Polygon *p = OwnPolygon(session, polygon);
    LogCall(*session.impl, "import.polTag", [&] {
        return (p ? std::to_string(p->number) : std::string("?")) + " " + CodeText(tagType) + " " +
               (tag ? tag : "(null)");
    });
    if (!p) {
        Breach(session, "polTag called with a polygon this request did not make");
        return;
    }
    if (tag) {
        p->tags[tagType] = tag;
        if (tagType == LWPTAG_SURF) session.namedSurfaces.insert(tag);
    } else {
        p->tags.erase(tagType);
    }
}

void DefineSurface(void *data, const char *name, const char *, int chunkSize, void *chunk) {
    Object *object = Building(data, "surface");
    if (!object) return;
    ImportSession &session = *Session(data);
    LogCall(*session.impl, "import.surface", [&] { return std::string(name ? name : "(null)"); });
    if (!name) return;
    // A polygon naming a surface not yet defined gets the host's default
    // surface of that name; what a later definition then does is not
    // documented, so the loader must define its surfaces first.
    if (session.namedSurfaces.count(name))
        Breach(session, std::string("surface ") + name + " defined after a polygon named it");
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
    request->done = HOST_ENTRY(Done);
    request->layer = HOST_ENTRY(SetLayer);
    request->pivot = HOST_ENTRY(Pivot);
    request->parent = HOST_ENTRY(Parent);
    request->point = HOST_ENTRY(AddPoint);
    request->vmap = HOST_ENTRY(SelectVMap);
    request->vmapVal = HOST_ENTRY(VMapValue);
    request->polygon = HOST_ENTRY(AddPolygon);
    request->polTag = HOST_ENTRY(PolTag);
    request->surface = HOST_ENTRY(DefineSurface);
    CompleteTable(*request, impl.Major());
    return session;
}

bool FinishImport(Host::Impl &, ImportSession &session) {
    // Without done nothing joins the scene.
    session.object.reset();
    return session.done;
}

}  // namespace hostsim
