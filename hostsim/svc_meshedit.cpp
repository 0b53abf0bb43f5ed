// Mesh edits of the simulated Modeler (both scan generations).
//
// An edit is a transaction over the current object: changes apply at once
// (later calls of the same edit see them) and an undo log takes them back
// when the edit ends with anything but EDERR_NONE. Records are never freed
// while their object lives, so identifiers stay valid across the edits of an
// activation, including elements a discarded edit added (they are only
// marked removed).
#include <algorithm>
#include <cstring>
#include <type_traits>
#include <unordered_map>

#include "hostsim/impl.h"

namespace hostsim {

namespace {

// One step of the undo log. The kind decides which of the fields below are set, and Discard reads
// just those.
struct Change {
    enum Kind { Tag, PolySelect, PointSelect, VValue, VMapMade } kind = Tag;
    explicit Change(Kind k) : kind(k) {}
    Polygon *polygon = nullptr;
    Point *point = nullptr;
    VMap *vmap = nullptr;
    LWID tagType = 0;
    bool had = false;  // tag or map value present before / element selected before
    // The tag text (text) or map values (values) from before the change, filled in only when had
    // is true.
    std::string text;
    std::vector<float> values;
};

}  // namespace

struct EditState {
    MeshEditOp op{};
    Host::Impl *impl = nullptr;
    Object *object = nullptr;
    std::vector<Change> log;
    std::vector<Point *> addedPoints;
    std::vector<Polygon *> addedPolygons;
    // Pool sizes when the edit began: records from there on are its own. A
    // discarded edit removes them whole, so changes to them need no undo
    // entry (a mesh of millions of elements would keep one per change).
    std::size_t firstOwnPoint = 0;
    std::size_t firstOwnPolygon = 0;
    std::unordered_set<const void *> selectTouched;  // elements pntSelect / polSelect named
    // Records handed out by pointInfo / polyInfo stay put until done.
    std::unordered_map<const Point *, EDPointInfo> pointInfos;
    // An unordered_map does not move its elements when it grows, so the addresses given to the
    // module survive later insertions.
    std::unordered_map<const Polygon *, EDPolygonInfo> polyInfos;
    VMap *readMap = nullptr;  // chosen by pointVSet
    bool modify = false;      // OPSEL_MODIFY: selection changes only
    // OPSEL_USER with nothing selected: the user's implicit selection, every
    // element of the foreground layers that was there when the edit began
    // (points and polygons each on their own).
    struct Implicit {
        bool active = false;
        // The limit keeps elements added during the edit out of the implicit selection: with
        // before at 10, number 9 is covered and number 10 is not.
        uint32_t before = 0;  // elements numbered below this were there
        std::set<int> layers;
        bool Covers(int layer, uint32_t number) const {
            return active && number < before && layers.count(layer) != 0;
        }
    } implicitPoints, implicitPolygons;
};

namespace {

// Every open edit of every session; a state not in here is closed or foreign.
std::unordered_map<EditState *, Host::Impl *> &OpenEdits() {
    // Shared by all hosts; the mapped host tells DiscardOpenEdits which edits are its own.
    static std::unordered_map<EditState *, Host::Impl *> edits;
    return edits;
}

// Turns the module's reference back into an edit. The pointer is only compared with the known
// ones, not read, until it is found. A stale reference is therefore noted with the current host,
// as the edit's own host cannot be asked.
EditState *Live(EDStateRef ref, const char *operation) {
    auto *state = reinterpret_cast<EditState *>(ref);
    auto &edits = OpenEdits();
    if (edits.find(state) != edits.end()) return state;
    if (Host::Impl *impl = CurrentHost())
        impl->violations.push_back(std::string("mesh edit ") + operation +
                                   " called on an edit that is not open");
    return nullptr;
}

LWPntID IdOf(Point *p) { return reinterpret_cast<LWPntID>(p); }
LWPolID IdOf(Polygon *p) { return reinterpret_cast<LWPolID>(p); }

// An identifier is dereferenced only once it is known to be one of the
// object's records of that kind (the pools tell that from their blocks'
// addresses, with no index of their own).
Point *PointOf(EditState &s, LWPntID id) {
    auto *p = reinterpret_cast<Point *>(id);
    if (!p || !s.object->pointPool.Owns(p)) return nullptr;
    return p->removed ? nullptr : p;
}

Polygon *PolygonOf(EditState &s, LWPolID id) {
    auto *p = reinterpret_cast<Polygon *>(id);
    if (!p || !s.object->polygonPool.Owns(p)) return nullptr;
    return p->removed ? nullptr : p;
}

// Resolves a layer choice to the object's layers. Scene indices the object has no existing layer
// for are dropped, so the result may be empty and a scan over it then does nothing.
std::vector<Layer *> LayersOf(EditState &s, EltOpLayer which) {
    std::vector<Layer *> out;
    const Scene &scene = s.impl->scene;
    auto add = [&](int index) {
        auto it = s.object->layers.find(index);
        if (it != s.object->layers.end() && it->second.exists) out.push_back(&it->second);
    };
    switch (which) {
    case OPLYR_PRIMARY:
        // The foreground set is ordered, so its first entry is the lowest layer index, the same
        // one Layer0 picks.
        if (!scene.foreground.empty()) add(*scene.foreground.begin());
        break;
    case OPLYR_BG:
        for (int i : scene.background) add(i);
        break;
    case OPLYR_ALL:
    // An empty layer contributes nothing to a scan of its elements, so both choices can share one
    // path.
    case OPLYR_NONEMPTY:
        for (auto &entry : s.object->layers) add(entry.first);
        break;
    case OPLYR_EMPTY:
        for (auto &entry : s.object->layers)
            if (entry.second.points.empty() && entry.second.polygons.empty()) add(entry.first);
        break;
    default:  // OPLYR_FG, OPLYR_SELECT
        for (int i : scene.foreground) add(i);
        break;
    }
    return out;
}

// Index access: a callback that adds elements may grow the layer's list.
template <class F>
EDError EachPoint(EditState &s, EltOpLayer which, F f) {
    // The layers are chosen once, before the first callback. The size is read again at each step,
    // so points the callback adds to a layer still being scanned are visited too.
    for (Layer *layer : LayersOf(s, which))
        for (std::size_t i = 0; i < layer->points.size(); ++i) {
            Point *p = layer->points[i];
            if (p->removed) continue;
            // The first result other than zero ends the scan over all layers and is passed on to
            // the caller.
            if (EDError e = f(p)) return e;
        }
    return EDERR_NONE;
}

template <class F>
EDError EachPolygon(EditState &s, EltOpLayer which, F f) {
    for (Layer *layer : LayersOf(s, which))
        for (std::size_t i = 0; i < layer->polygons.size(); ++i) {
            // Copied out of the list before the callback runs, as the list may reallocate while
            // the callback adds polygons.
            Polygon *p = layer->polygons[i];
            if (p->removed) continue;
            if (EDError e = f(p)) return e;
        }
    return EDERR_NONE;
}

// Selected as the edit sees it: directly, or by the implicit selection
// unless pntSelect / polSelect has named the element since.
bool Flagged(const EditState &s, const Point *p) {
    // In an OPSEL_USER edit that began with no selected point, each foreground point counts as
    // selected. Once pntSelect names one with 0, that point counts as unselected while the others
    // keep the implicit selection.
    return p->selected ||
           (s.implicitPoints.Covers(p->layer, p->number) && !s.selectTouched.count(p));
}

bool Flagged(const EditState &s, const Polygon *p) {
    return p->selected ||
           (s.implicitPolygons.Covers(p->layer, p->number) && !s.selectTouched.count(p));
}

// Fills a snapshot of the point. The position is copied, but vmapVec points into the map's own
// storage, so changing or removing that value through pntVMap can leave it stale.
void FillPointInfo(EditState &s, Point *p, EDPointInfo &info) {
    info.pnt = IdOf(p);
    info.userData = nullptr;
    info.layer = p->layer;
    info.flags = Flagged(s, p) ? EDDF_SELECT : 0;
    for (int i = 0; i < 3; ++i) info.position[i] = p->pos[i];
    // Stays null when pointVSet has chosen no map or the point has no value in it; a reader must
    // test it.
    info.vmapVec = nullptr;
    if (s.readMap) {
        auto it = s.readMap->values.find(p);
        if (it != s.readMap->values.end() && !it->second.empty()) info.vmapVec = it->second.data();
    }
}

void FillPolygonInfo(const EditState &s, Polygon *p, EDPolygonInfo &info) {
    info.pol = IdOf(p);
    info.userData = nullptr;
    info.layer = p->layer;
    info.flags = Flagged(s, p) ? EDDF_SELECT : 0;
    info.numPnts = static_cast<int>(p->points.size());
    // Point* and LWPntID share one representation: the list is used in place.
    info.points = reinterpret_cast<const LWPntID *>(p->points.data());
    // The surface text belongs to the polygon's tag, not to info. A later polTag on the surface
    // tag can make this pointer stale. It is null when the polygon has no such tag.
    const std::string *surf = p->Tag(LWPTAG_SURF);
    info.surface = surf ? surf->c_str() : nullptr;
    info.type = p->type;
}

// An OPSEL_MODIFY edit changes the selection only, and only such an edit
// may change it.
bool Allowed(EditState &s, bool selectionChange, const char *operation) {
    // One comparison serves both rules: a selection change needs modify true, and a change of
    // geometry, tags or maps needs it false. A mismatch is noted as a violation and the caller
    // must then change nothing.
    if (s.modify == selectionChange) return true;
    s.impl->violations.push_back(std::string("mesh edit ") + operation +
                                 (selectionChange ? " called outside an OPSEL_MODIFY edit"
                                                  : " called in an OPSEL_MODIFY edit"));
    return false;
}

// The primary layer, where the edit makes and changes elements: the lowest foreground index, or 0
// when no layer is in the foreground.
int Layer0(EditState &s) {
    const Scene &scene = s.impl->scene;
    return scene.foreground.empty() ? 0 : *scene.foreground.begin();
}

// ---- the MeshEditOp members ----

int PointCount(EDStateRef ref, EltOpLayer layer, int mode) {
    EditState *s = Live(ref, "pointCount");
    if (!s) return 0;
    int n = 0;
    EachPoint(*s, layer, [&](Point *p) {
        // A mode other than these two counts nothing, so the result is 0.
        if (mode == EDCOUNT_ALL || (mode == EDCOUNT_SELECT && Flagged(*s, p))) ++n;
        return EDERR_NONE;
    });
    return n;
}

int PolyCount(EDStateRef ref, EltOpLayer layer, int mode) {
    EditState *s = Live(ref, "polyCount");
    if (!s) return 0;
    int n = 0;
    EachPolygon(*s, layer, [&](Polygon *p) {
        // EDCOUNT_SELECT goes through Flagged, so polygons of the implicit selection are counted
        // along with those marked themselves.
        if (mode == EDCOUNT_ALL || (mode == EDCOUNT_SELECT && Flagged(*s, p))) ++n;
        return EDERR_NONE;
    });
    return n;
}

EDError PointScan(EDStateRef ref, EDPointScanFunc *func, void *data, EltOpLayer layer) {
    EditState *s = Live(ref, "pointScan");
    if (!s || !func) return EDERR_BADARGS;
    LogCall(*s->impl, "edit.pointScan");
    return EachPoint(*s, layer, [&](Point *p) {
        // The record lives on the stack and is filled anew for each point. A callback that wants
        // to keep it must copy it or ask pointInfo.
        EDPointInfo info;
        FillPointInfo(*s, p, info);
        return func(data, &info);
    });
}

EDError PolyScan(EDStateRef ref, EDPolyScanFunc *func, void *data, EltOpLayer layer) {
    EditState *s = Live(ref, "polyScan");
    if (!s || !func) return EDERR_BADARGS;
    LogCall(*s->impl, "edit.polyScan");
    return EachPolygon(*s, layer, [&](Polygon *p) {
        // As in PointScan, the record is gone once the callback returns, though the lists and
        // texts it points to belong to the polygon.
        EDPolygonInfo info;
        FillPolygonInfo(*s, p, info);
        return func(data, &info);
    });
}

EDError FastPointScan(EDStateRef ref, EDFastPointScanFunc *func, void *data, EltOpLayer layer,
                      int selectedOnly) {
    EditState *s = Live(ref, "fastPointScan");
    if (!s || !func) return EDERR_BADARGS;
    LogCall(*s->impl, "edit.fastPointScan", [&] { return std::to_string(selectedOnly); });
    return EachPoint(*s, layer, [&](Point *p) {
        // A point passed over reports EDERR_NONE, because any other value would end the scan.
        return selectedOnly && !Flagged(*s, p) ? EDERR_NONE : func(data, IdOf(p));
    });
}

EDError FastPolyScan(EDStateRef ref, EDFastPolyScanFunc *func, void *data, EltOpLayer layer,
                     int selectedOnly) {
    EditState *s = Live(ref, "fastPolyScan");
    if (!s || !func) return EDERR_BADARGS;
    LogCall(*s->impl, "edit.fastPolyScan", [&] { return std::to_string(selectedOnly); });
    // Selection is judged when the scan reaches a polygon, so a polSelect made by the callback
    // affects the polygons still to come.
    return EachPolygon(*s, layer, [&](Polygon *p) {
        return selectedOnly && !Flagged(*s, p) ? EDERR_NONE : func(data, IdOf(p));
    });
}

EDPointInfo *PointInfo(EDStateRef ref, LWPntID id) {
    EditState *s = Live(ref, "pointInfo");
    if (s) LogCall(*s->impl, "edit.pointInfo");
    Point *p = s ? PointOf(*s, id) : nullptr;
    if (!p) return nullptr;
    // There is one record per point. Asking again refills the same record, so a pointer from an
    // earlier call shows the new state and its userData is null again.
    EDPointInfo &info = s->pointInfos[p];
    FillPointInfo(*s, p, info);
    return &info;
}

EDPolygonInfo *PolyInfo(EDStateRef ref, LWPolID id) {
    EditState *s = Live(ref, "polyInfo");
    if (s) LogCall(*s->impl, "edit.polyInfo");
    Polygon *p = s ? PolygonOf(*s, id) : nullptr;
    if (!p) return nullptr;
    // Kept in the edit until Close empties the map; pointers returned here end with the edit.
    EDPolygonInfo &info = s->polyInfos[p];
    FillPolygonInfo(*s, p, info);
    return &info;
}

LWPntID AddPointOp(EDStateRef ref, double *xyz) {
    EditState *s = Live(ref, "addPoint");
    CheckBuffer(xyz, "addPoint");
    // Allowed runs before the null test, so a call in an OPSEL_MODIFY edit is noted as a violation
    // even when xyz is null.
    if (!s || !Allowed(*s, false, "addPoint") || !xyz) return nullptr;
    const float pos[3] = {static_cast<float>(xyz[0]), static_cast<float>(xyz[1]),
                          static_cast<float>(xyz[2])};
    Point *p = s->object->AddPoint(Layer0(*s), pos);
    // Remembered for both endings: Discard takes the point off again, and Commit selects it when
    // EDSELM_SELECTNEW is asked for.
    s->addedPoints.push_back(p);
    LogCall(*s->impl, "edit.addPoint", [&] { return std::to_string(p->number); });
    return IdOf(p);
}

LWPolID AddFace(EDStateRef ref, const char *surface, int numPoints, const LWPntID *points) {
    EditState *s = Live(ref, "addFace");
    if (!s || !Allowed(*s, false, "addFace") || numPoints <= 0 || !points) return nullptr;
    std::vector<Point *> corners;
    corners.reserve(static_cast<std::size_t>(numPoints));
    // Geometry is made in the primary layer only, and a polygon holds
    // points of its own layer.
    const int layer = Layer0(*s);
    // All corners are checked before the polygon is made, so a refused face leaves no trace in the
    // object. One unknown, removed or foreign-layer point refuses the whole face.
    for (int i = 0; i < numPoints; ++i) {
        Point *p = PointOf(*s, points[i]);
        if (!p || p->layer != layer) return nullptr;
        corners.push_back(p);
    }
    Polygon *poly = s->object->AddPolygon(layer, LWPOLTYPE_FACE, corners);
    // Without a surface name the polygon gets no surface tag at all, and polyInfo then reports a
    // null surface.
    if (surface) poly->tags[LWPTAG_SURF] = surface;
    s->addedPolygons.push_back(poly);
    LogCall(*s->impl, "edit.addFace", [&] { return std::to_string(poly->number); });
    return IdOf(poly);
}

EDError PolTag(EDStateRef ref, LWPolID id, LWID tagType, const char *tag) {
    EditState *s = Live(ref, "polTag");
    if (s && !Allowed(*s, false, "polTag")) return EDERR_BADARGS;
    Polygon *p = s ? PolygonOf(*s, id) : nullptr;
    if (!p) return EDERR_BADARGS;
    if (p->layer != Layer0(*s)) return EDERR_BADLAYER;  // only the primary layer changes
    LogCall(*s->impl, "edit.polTag", [&] {
        return std::to_string(p->number) + " " + CodeText(tagType) + " " + (tag ? tag : "(null)");
    });
    auto it = p->tags.find(tagType);
    if (p->number < s->firstOwnPolygon) {
        Change c(Change::Tag);
        c.polygon = p;
        c.tagType = tagType;
        c.had = it != p->tags.end();
        if (c.had) c.text = it->second;
        s->log.push_back(std::move(c));
    }
    if (tag) {
        std::string text(tag);  // the module may hand back the text polyTag gave it
        p->tags[tagType] = std::move(text);
    } else if (it != p->tags.end()) {
        p->tags.erase(it);
    }
    return EDERR_NONE;
}

const char *PolyTag(EDStateRef ref, LWPolID id, LWID tagType) {
    EditState *s = Live(ref, "polyTag");
    Polygon *p = s ? PolygonOf(*s, id) : nullptr;
    if (!p) return nullptr;
    // The returned text is the polygon's own string, so it holds only until that tag is changed or
    // removed.
    const std::string *t = p->Tag(tagType);
    return t ? t->c_str() : nullptr;
}

EDError PntVMap(EDStateRef ref, LWPntID id, LWID type, const char *name, int dim,
                float *values) {
    EditState *s = Live(ref, "pntVMap");
    CheckBuffer(values, "pntVMap");
    if (s && !Allowed(*s, false, "pntVMap")) return EDERR_BADARGS;
    Point *p = s ? PointOf(*s, id) : nullptr;
    if (!p || !name || (values && dim <= 0)) return EDERR_BADARGS;
    if (p->layer != Layer0(*s)) return EDERR_BADLAYER;  // only the primary layer changes
    LogCall(*s->impl, "edit.pntVMap", [&] {
        return std::to_string(p->number) + " " + CodeText(type) + " " + name + (values ? "" : " (null)");
    });
    VMap *map = s->object->FindVMap(type, name);
    if (!map) {
        if (!values) return EDERR_NONE;  // nothing to remove
        map = s->object->GetVMap(type, name, dim);
        Change made(Change::VMapMade);
        made.vmap = map;
        s->log.push_back(std::move(made));
    }
    auto it = map->values.find(p);
    if (p->number < s->firstOwnPoint) {
        Change c(Change::VValue);
        c.vmap = map;
        c.point = p;
        c.had = it != map->values.end();
        if (c.had) c.values = it->second;
        s->log.push_back(std::move(c));
    }
    if (!values) {
        if (it != map->values.end()) map->values.erase(it);
        return EDERR_NONE;
    }
    // The map's dimension was fixed when it was made; extra values are dropped.
    const int mapDim = map->dim > 0 ? map->dim : dim;
    std::vector<float> v(static_cast<std::size_t>(mapDim), 0.0f);
    std::copy(values, values + std::min(dim, mapDim), v.begin());
    map->values[p] = std::move(v);
    return EDERR_NONE;
}

// Shared by pntSelect and polSelect, which have already checked the edit. A null element, from an
// identifier that was not accepted, gives EDERR_BADARGS.
template <class Element>
EDError SelectElement(EditState *s, Element *e, int select, Change::Kind kind) {
    if (!e) return EDERR_BADARGS;
    LogCall(*s->impl, kind == Change::PointSelect ? "edit.pntSelect" : "edit.polSelect",
            [&] { return std::to_string(e->number) + " " + std::to_string(select); });
    Change c(kind);
    // Change keeps points and polygons in separate members, so the choice must be made at compile
    // time: the assignment for the other element type would not compile.
    if constexpr (std::is_same_v<Element, Point>) c.point = e; else c.polygon = e;
    c.had = e->selected;
    s->log.push_back(std::move(c));
    // Done even when the flag does not change. It takes the element out of the implicit selection
    // and shields it from EDSELM_CLEARCURRENT in Commit.
    s->selectTouched.insert(e);
    e->selected = select != 0;
    return EDERR_NONE;
}

EDError PntSelect(EDStateRef ref, LWPntID id, int select) {
    EditState *s = Live(ref, "pntSelect");
    if (!s || !Allowed(*s, true, "pntSelect")) return EDERR_BADARGS;
    return SelectElement(s, PointOf(*s, id), select, Change::PointSelect);
}

EDError PolSelect(EDStateRef ref, LWPolID id, int select) {
    EditState *s = Live(ref, "polSelect");
    if (!s || !Allowed(*s, true, "polSelect")) return EDERR_BADARGS;
    return SelectElement(s, PolygonOf(*s, id), select, Change::PolySelect);
}

// Chooses the map that pointVGet and the point records read. An identifier takes precedence over
// type and name, and when it is not one of the object's maps the name is not tried.
void *PointVSet(EDStateRef ref, void *vmap, LWID type, const char *name) {
    EditState *s = Live(ref, "pointVSet");
    if (!s) return nullptr;
    VMap *found = nullptr;
    if (vmap) {
        if (s->object->vmapIds.count(reinterpret_cast<VMap *>(vmap)))
            found = reinterpret_cast<VMap *>(vmap);
    } else if (name) {
        found = s->object->FindVMap(type, name);
    }
    // A choice that finds nothing clears the earlier one, so later reads report no value instead
    // of answering from the wrong map.
    s->readMap = found;
    return reinterpret_cast<void *>(found);
}

int PointVGet(EDStateRef ref, LWPntID id, float *values) {
    EditState *s = Live(ref, "pointVGet");
    CheckBuffer(values, "pointVGet");
    Point *p = s ? PointOf(*s, id) : nullptr;
    if (!p || !s->readMap) return 0;
    auto it = s->readMap->values.find(p);
    if (it == s->readMap->values.end()) return 0;
    // As the host does: the map's whole dimension, whatever buffer it is given.
    const std::size_t dim = s->readMap->dim > 0 ? static_cast<std::size_t>(s->readMap->dim) : 0;
    // A map of dimension 3 with two stored values yields those two and a 0. The caller's buffer
    // must hold the whole dimension, which it can learn only from the map, not from this call.
    const std::size_t stored = std::min(it->second.size(), dim);
    // With a null buffer the call only tells whether the point has a value in the map.
    if (values) {
        std::copy(it->second.begin(), it->second.begin() + stored, values);
        std::fill(values + stored, values + dim, 0.0f);
    }
    return 1;
}

unsigned int PolyType(EDStateRef ref, LWPolID id) {
    EditState *s = Live(ref, "polyType");
    if (s) LogCall(*s->impl, "edit.polyType");
    Polygon *p = s ? PolygonOf(*s, id) : nullptr;
    // A type of 0 means the identifier was not accepted.
    return p ? p->type : 0;
}

int PolyFlags(EDStateRef ref, LWPolID id) {
    EditState *s = Live(ref, "polyFlags");
    if (s) LogCall(*s->impl, "edit.polyFlags");
    Polygon *p = s ? PolygonOf(*s, id) : nullptr;
    return p && Flagged(*s, p) ? EDDF_SELECT : 0;
}

int PolyPoints(EDStateRef ref, LWPolID id, const LWPntID **points) {
    EditState *s = Live(ref, "polyPoints");
    if (s) LogCall(*s->impl, "edit.polyPoints");
    Polygon *p = s ? PolygonOf(*s, id) : nullptr;
    // The list is the polygon's own, not a copy. On failure the caller's pointer is set to null,
    // so it does not keep an old list beside a count of 0.
    if (points) *points = p ? reinterpret_cast<const LWPntID *>(p->points.data()) : nullptr;
    return p ? static_cast<int>(p->points.size()) : 0;
}

// A map a discarded edit made leaves the object and its indices; the record
// lives on with the session so its identifier stays valid.
void DetachVMap(Host::Impl &impl, Object &object, VMap *map) {
    // The index entry is erased only if it leads to this very map, so another map under the same
    // key keeps its place.
    auto at = object.vmapIndex.find(VMapKey(map->type, map->name));
    if (at != object.vmapIndex.end() && at->second == map) object.vmapIndex.erase(at);
    auto byType = object.vmapsByType.find(map->type);
    if (byType != object.vmapsByType.end()) {
        auto &list = byType->second;
        list.erase(std::remove(list.begin(), list.end(), map), list.end());
        if (list.empty()) object.vmapsByType.erase(byType);
    }
    // From here pointVSet refuses the identifier, although its record still exists.
    object.vmapIds.erase(map);
    for (auto it = object.vmaps.begin(); it != object.vmaps.end(); ++it)
        if (it->get() == map) {
            // Ownership moves to the host before the slot is erased; erasing first would free the
            // record.
            impl.discardedVMaps.push_back(std::move(*it));
            object.vmaps.erase(it);
            break;
        }
}

void Discard(EditState &s) {
    for (auto c = s.log.rbegin(); c != s.log.rend(); ++c) {
        switch (c->kind) {
        case Change::Tag:
            if (c->had) c->polygon->tags[c->tagType] = c->text;
            else c->polygon->tags.erase(c->tagType);
            break;
        case Change::PolySelect: c->polygon->selected = c->had; break;
        case Change::PointSelect: c->point->selected = c->had; break;
        case Change::VValue:
            if (c->had) c->vmap->values[c->point] = c->values;
            else c->vmap->values.erase(c->point);
            break;
        case Change::VMapMade: DetachVMap(*s.impl, *s.object, c->vmap); break;
        }
    }
    // Added elements sit at the ends of their layers' lists: take them off
    // there rather than searching.
    for (auto it = s.addedPolygons.rbegin(); it != s.addedPolygons.rend(); ++it) {
        auto &list = s.object->LayerAt((*it)->layer).polygons;
        if (!list.empty() && list.back() == *it) {
            list.pop_back();
            (*it)->removed = true;
        } else {
            s.object->RemovePolygon(*it);
        }
    }
    // The edit's own points lose the values it gave them (they were not logged).
    if (!s.addedPoints.empty())
        for (auto &map : s.object->vmaps)
            for (Point *p : s.addedPoints) map->values.erase(p);
    for (auto it = s.addedPoints.rbegin(); it != s.addedPoints.rend(); ++it) {
        auto &list = s.object->LayerAt((*it)->layer).points;
        if (!list.empty() && list.back() == *it) {
            list.pop_back();
            (*it)->removed = true;
        } else {
            s.object->RemovePoint(*it);
        }
    }
}

// Settles the selection of an edit that succeeded. The other changes were applied as they were
// made, so nothing else is left to do; selm may combine both flags.
void Commit(EditState &s, int selm) {
    if (selm & EDSELM_CLEARCURRENT) {
        EachPoint(s, OPLYR_FG, [&](Point *p) {
            // Elements the edit named itself keep the state it gave them; only the rest of the
            // foreground is cleared.
            if (!s.selectTouched.count(p)) p->selected = false;
            return EDERR_NONE;
        });
        EachPolygon(s, OPLYR_FG, [&](Polygon *p) {
            if (!s.selectTouched.count(p)) p->selected = false;
            return EDERR_NONE;
        });
    }
    // This must follow the clearing, which also reaches new elements in the foreground. With both
    // flags set, the old selection goes and the added elements end up selected; the other order
    // would clear them again.
    if (selm & EDSELM_SELECTNEW) {
        for (Point *p : s.addedPoints) p->selected = true;
        for (Polygon *p : s.addedPolygons) p->selected = true;
    }
}

// Ended edits keep their record (caches emptied) until the session ends, so
// a module calling through a MeshEditOp after done reads no freed memory and
// the breach is reported instead.
std::unordered_map<Host::Impl *, std::vector<std::unique_ptr<EditState>>> &EndedEdits() {
    static std::unordered_map<Host::Impl *, std::vector<std::unique_ptr<EditState>>> ended;
    return ended;
}

// Moves an edit from the open ones to the ended ones. Its changes must be settled by Commit or
// Discard before this, since the log and the lists of added elements are emptied here.
void Close(EditState *s) {
    // Kept by the ended list first: should that list not grow, the edit
    // stays open (and owned) rather than lost.
    EndedEdits()[s->impl].emplace_back(s);
    // From now on Live no longer finds the edit, and the lowered count below lets the host begin
    // another.
    OpenEdits().erase(s);
    --s->impl->openEdits;
    s->log = {};
    s->addedPoints = {};
    s->addedPolygons = {};
    s->selectTouched = {};
    s->pointInfos = {};
    s->polyInfos = {};
    s->readMap = nullptr;
}

void Done(EDStateRef ref, EDError result, int selm) {
    // A second done on the same edit stops here with a violation, so the count of open edits is
    // not lowered twice.
    EditState *s = Live(ref, "done");
    if (!s) return;
    LogCall(*s->impl, "edit.done",
            [&] { return std::to_string(result) + " " + std::to_string(selm); });
    if (result == EDERR_NONE) Commit(*s, selm);
    else Discard(*s);
    Close(s);
}

// One edit at a time: the host refuses a second one while the first is open.
bool MayBegin(Host::Impl &impl, EltOpSelect select) {
    if (impl.openEdits > 0) {
        impl.violations.push_back("editBegin called while a mesh edit is open");
        return false;
    }
    // OPSEL_MODIFY is a flag laid over the selection mode. It is masked off so that the range test
    // sees the mode alone.
    const int mode = select & ~OPSEL_MODIFY;
    if (mode < OPSEL_GLOBAL || mode > OPSEL_DIRECT) {
        impl.violations.push_back("editBegin called with selection " + std::to_string(select));
        return false;
    }
    return true;
}

void TakeSelection(EditState &s, EltOpSelect select) {
    s.modify = (select & OPSEL_MODIFY) != 0;
    // The other modes leave both implicit selections inactive, so Flagged then goes by the
    // elements' own marks.
    if ((select & ~OPSEL_MODIFY) != OPSEL_USER) return;
    // Points and polygons are judged apart: one selected point turns off the implicit selection of
    // points while that of polygons may still apply.
    bool anyPoint = false, anyPolygon = false;
    for (int index : s.impl->scene.foreground) {
        auto it = s.object->layers.find(index);
        if (it == s.object->layers.end()) continue;
        for (const Point *p : it->second.points) anyPoint = anyPoint || p->selected;
        for (const Polygon *p : it->second.polygons) anyPolygon = anyPolygon || p->selected;
    }
    const std::set<int> &layers = s.impl->scene.foreground;
    // The pool sizes at this moment are the limits, so this must run before the edit adds
    // anything. The layers are copied, and a later change of the foreground does not alter what is
    // covered.
    s.implicitPoints = {!anyPoint, static_cast<uint32_t>(s.object->pointPool.size()), layers};
    s.implicitPolygons = {!anyPolygon, static_cast<uint32_t>(s.object->polygonPool.size()), layers};
}

}  // namespace

MeshEditOp *BeginEdit(Host::Impl &impl, int, int, EltOpSelect select) {
    impl.editSelections.push_back(select);
    LogCall(impl, "edit.begin", [&] { return std::to_string(select); });
    if (!MayBegin(impl, select)) return nullptr;
    if (impl.failEditBegin > 0 && --impl.failEditBegin == 0) return nullptr;
    Object *object = impl.scene.Current();
    if (!object) return nullptr;
    // Owned here until the list of open edits holds it.
    std::unique_ptr<EditState> owned(new EditState);
    EditState *s = owned.get();
    s->impl = &impl;
    s->object = object;
    s->firstOwnPoint = object->pointPool.size();
    s->firstOwnPolygon = object->polygonPool.size();
    TakeSelection(*s, select);
    MeshEditOp &op = s->op;
    op.state = reinterpret_cast<EDStateRef>(s);
    op.layerNum = Layer0(*s);
    op.done = HOST_ENTRY(Done);
    op.pointCount = HOST_ENTRY(PointCount);
    op.polyCount = HOST_ENTRY(PolyCount);
    op.pointScan = HOST_EDIT_ENTRY(PointScan);
    op.polyScan = HOST_EDIT_ENTRY(PolyScan);
    op.pointInfo = HOST_ENTRY(PointInfo);
    op.polyInfo = HOST_ENTRY(PolyInfo);
    op.addPoint = HOST_ENTRY(AddPointOp);
    op.addFace = HOST_ENTRY(AddFace);
    op.polTag = HOST_EDIT_ENTRY(PolTag);
    op.pntVMap = HOST_EDIT_ENTRY(PntVMap);
    op.polyTag = HOST_ENTRY(PolyTag);
    op.pntSelect = HOST_EDIT_ENTRY(PntSelect);
    op.polSelect = HOST_EDIT_ENTRY(PolSelect);
    op.pointVSet = HOST_ENTRY(PointVSet);
    op.pointVGet = HOST_ENTRY(PointVGet);
    op.fastPointScan = HOST_EDIT_ENTRY(FastPointScan);
    op.fastPolyScan = HOST_EDIT_ENTRY(FastPolyScan);
    op.polyType = HOST_ENTRY(PolyType);
    op.polyFlags = HOST_ENTRY(PolyFlags);
    op.polyPoints = HOST_ENTRY(PolyPoints);
    // A host 8 hands out the version-4 table: none of the members above from
    // fastPointScan on, and nothing after pntVPMap.
    CompleteTable(op, impl.Major());
    OpenEdits()[s] = &impl;
    owned.release();
    ++impl.openEdits;
    return &op;
}

// Ends the host's open edits as if each had failed, taking back their changes. The records move to
// the ended list and are not freed yet.
void DiscardOpenEdits(Host::Impl &impl) {
    // Collected first, because Close erases from the map of open edits and would upset a loop
    // running over it.
    std::vector<EditState *> mine;
    for (auto &entry : OpenEdits())
        if (entry.second == &impl) mine.push_back(entry.first);
    for (EditState *s : mine) {
        Discard(*s);
        Close(s);
    }
}

void ReleaseEdits(Host::Impl &impl) {
    // Open edits must be closed first, since that puts them on the ended list, which the next line
    // frees. After that no MeshEditOp of this host may be used.
    DiscardOpenEdits(impl);
    EndedEdits().erase(&impl);
}

}  // namespace hostsim
