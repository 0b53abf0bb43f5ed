// Modeler commands the module runs by name.
#include <algorithm>
#include <cstring>

#include "hostsim/impl.h"

namespace hostsim {

namespace {

bool IsText(const DynaValue &v) { return v.type == DY_STRING && v.str.buf; }

// A positive bufLen only caps the search for the terminator: with bufLen 8 and "SET" followed by a
// zero byte the result is "SET", and with no zero byte in range all 8 bytes are taken. With bufLen
// zero or negative, the buffer must be zero-terminated. Call IsText first, since a null buf is not
// checked here.
std::string Text(const DynaValue &v) {
    if (v.str.bufLen <= 0) return std::string(v.str.buf);
    const void *end = std::memchr(v.str.buf, 0, static_cast<std::size_t>(v.str.bufLen));
    const char *stop = end ? static_cast<const char *>(end) : v.str.buf + v.str.bufLen;
    return std::string(v.str.buf, static_cast<std::size_t>(stop - v.str.buf));
}

// Numbers the host converts: integers widen to doubles.
bool Number(const DynaValue &v, double *out) {
    switch (v.type) {
    case DY_FLOAT:
    case DY_DISTANCE: *out = v.flt.value; return true;
    case DY_INTEGER:
    case DY_BOOLEAN:
    case DY_CHOICE: *out = v.intv.value; return true;
    default: return false;
    }
}

// Fills out only when it returns true. Integer vectors widen to doubles element by element, so
// callers handle one type of corner.
bool Vector(const DynaValue &v, double out[3]) {
    if (v.type == DY_VFLOAT || v.type == DY_VDIST) {
        std::copy(v.fvec.val, v.fvec.val + 3, out);
        return true;
    }
    if (v.type == DY_VINT) {
        std::copy(v.ivec.val, v.ivec.val + 3, out);
        return true;
    }
    return false;
}

// Dropping currentSurface makes the Surf_Set commands below answer CSERR_OPFAILURE until
// Surf_SetSurf picks a surface again. The scene fields are reset only once the object exists, so a
// failed creation leaves them as they were.
int New(Host::Impl &impl, int argc, const DynaValue *) {
    if (argc != 0) return CSERR_ARGCOUNT;
    Object *object = impl.scene.NewObject("");
    if (!object) return CSERR_OPFAILURE;
    object->LayerAt(0);
    impl.scene.foreground = {0};
    impl.scene.background.clear();
    impl.currentSurface = nullptr;
    return CSERR_NONE;
}

// ("surface", "object"): the object by the name the state query reports.
int SurfSetSurf(Host::Impl &impl, int argc, const DynaValue *argv) {
    if (argc != 2) return CSERR_ARGCOUNT;
    if (!IsText(argv[0]) || !IsText(argv[1])) return CSERR_ARGTYPE;
    const std::string objectName = Text(argv[1]);
    Object *object = nullptr;
    // The loop runs to the end without a break, so when several objects share a display name the
    // last one in the list is used.
    for (auto &o : impl.scene.objects)
        if (o->DisplayName() == objectName) object = o.get();
    if (!object) return CSERR_ARGVALUE;
    const std::string name = Text(argv[0]);
    Surface *surface = object->FindSurface(name);
    if (!surface) surface = object->AddSurface(name);
    // Only an empty objectName is filled in; a surface that already carries one keeps it.
    if (surface->objectName.empty()) surface->objectName = object->DisplayName();
    impl.currentSurface = surface;
    return CSERR_NONE;
}

// Works on the surface Surf_SetSurf left in currentSurface. Floats are refused rather than
// rounded, and the type check comes before the surface check, so a wrong type is reported even
// when no surface is set.
int SurfSetInt(Host::Impl &impl, int argc, const DynaValue *argv) {
    if (argc != 2) return CSERR_ARGCOUNT;
    if (!IsText(argv[0]) || (argv[1].type != DY_INTEGER && argv[1].type != DY_BOOLEAN &&
                             argv[1].type != DY_CHOICE))
        return CSERR_ARGTYPE;
    if (!impl.currentSurface) return CSERR_OPFAILURE;
    const std::string channel = Text(argv[0]);
    impl.currentSurface->ints[channel] = argv[1].intv.value;
    // 2 turns the channel's texture on: from then on the channel has one.
    if (argv[1].intv.value == 2) impl.currentSurface->TextureOf(channel, true);
    return CSERR_NONE;
}

// Number fills rgb as the condition is evaluated, so the surface is touched only after all three
// components have converted; a bad third value leaves the old colour in place.
int SurfSetColor(Host::Impl &impl, int argc, const DynaValue *argv) {
    if (argc != 4) return CSERR_ARGCOUNT;
    double rgb[3];
    if (!IsText(argv[0]) || !Number(argv[1], &rgb[0]) || !Number(argv[2], &rgb[1]) ||
        !Number(argv[3], &rgb[2]))
        return CSERR_ARGTYPE;
    if (!impl.currentSurface) return CSERR_OPFAILURE;
    impl.currentSurface->floats[Text(argv[0])] = {rgb[0], rgb[1], rgb[2]};
    return CSERR_NONE;
}

int SurfSetFloat(Host::Impl &impl, int argc, const DynaValue *argv) {
    if (argc != 2) return CSERR_ARGCOUNT;
    double value;
    if (!IsText(argv[0]) || !Number(argv[1], &value)) return CSERR_ARGTYPE;
    if (!impl.currentSurface) return CSERR_OPFAILURE;
    // Shares the floats table with Surf_SetColor: the same channel name holds one element here and
    // three there, and the later command replaces the earlier value.
    impl.currentSurface->floats[Text(argv[0])] = {value};
    return CSERR_NONE;
}

// The mode is captured by value, so each table entry keeps its own after this function has
// returned.
CommandHandler Mode(int mode) {
    return [mode](Host::Impl &impl, int argc, const DynaValue *) {
        if (argc != 0) return CSERR_ARGCOUNT;
        impl.scene.selectionMode = mode;
        return CSERR_NONE;
    };
}

// SEL_POINT / SEL_POLYGON (action [, "VOLUME" | "VOLINCL" | "VOLEXCL", corner, corner]):
// puts Modeler into that selection mode, then SET selects, CLEAR deselects and
// TOGGLE flips the elements of the foreground layers inside the box (all of
// them without a volume). A polygon is inside with any corner inside, or with
// every corner inside for VOLEXCL.
CommandHandler Select(bool polygons) {
    return [polygons](Host::Impl &impl, int argc, const DynaValue *argv) {
        if (argc != 1 && argc != 4) return CSERR_ARGCOUNT;
        if (!IsText(argv[0])) return CSERR_ARGTYPE;
        const std::string action = Text(argv[0]);
        if (action != "SET" && action != "CLEAR" && action != "TOGGLE") return CSERR_ARGVALUE;
        // Without a volume, lo and hi stay zero and are not consulted; box decides whether they
        // count.
        bool whole = false, box = argc == 4;
        double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        if (box) {
            double a[3], b[3];
            if (!IsText(argv[1]) || !Vector(argv[2], a) || !Vector(argv[3], b)) return CSERR_ARGTYPE;
            const std::string kind = Text(argv[1]);
            if (kind == "VOLEXCL") whole = true;
            else if (kind != "VOLUME" && kind != "VOLINCL") return CSERR_ARGVALUE;
            // The corners may come in any order: (1, 0, 5) and (-1, 2, 3) give lo (-1, 0, 3) and
            // hi (1, 2, 5).
            for (int i = 0; i < 3; ++i) {
                lo[i] = std::min(a[i], b[i]);
                hi[i] = std::max(a[i], b[i]);
            }
        }
        // Set only after every argument has passed, so a rejected command leaves the mode alone.
        // With no current object the mode still changes and the command succeeds.
        impl.scene.selectionMode = polygons ? kSelectionPolygons : kSelectionPoints;
        Object *object = impl.scene.Current();
        if (!object) return CSERR_NONE;
        // Bounds are inclusive: a point lying exactly on a face of the box counts as inside.
        auto inside = [&](const Point *p) {
            for (int i = 0; i < 3; ++i)
                if (p->pos[i] < lo[i] || p->pos[i] > hi[i]) return false;
            return true;
        };
        auto apply = [&](bool &selected) {
            selected = action == "SET" ? true : action == "CLEAR" ? false : !selected;
        };
        for (int index : impl.scene.foreground) {
            // Looked up with find so that a foreground index the object has no layer for is
            // skipped instead of being created.
            auto it = object->layers.find(index);
            if (it == object->layers.end()) continue;
            Layer &layer = it->second;
            if (polygons) {
                for (Polygon *poly : layer.polygons) {
                    if (poly->removed) continue;
                    bool hit = !box;
                    // A polygon without points is never hit by a box, though it is hit when no
                    // volume is given.
                    if (box && !poly->points.empty()) {
                        // One loop serves both rules by starting from the answer that stands if no
                        // corner objects. For VOLEXCL hit starts true and the first corner outside
                        // makes it false; otherwise hit starts false and the first corner inside
                        // makes it true.
                        hit = whole;
                        for (const Point *p : poly->points)
                            if (inside(p) != whole) {
                                hit = !whole;
                                break;
                            }
                    }
                    if (hit) apply(poly->selected);
                }
            } else {
                for (Point *p : layer.points)
                    if (!p->removed && (!box || inside(p))) apply(p->selected);
            }
        }
        return CSERR_NONE;
    };
}

}  // namespace

// Appends without looking for existing names, so a second call on the same host would list every
// command twice.
void InstallModelerCommands(Host::Impl &impl) {
    auto &t = impl.commandTable;
    t.emplace_back("NEW", New);
    t.emplace_back("Surf_SetSurf", SurfSetSurf);
    t.emplace_back("Surf_SetInt", SurfSetInt);
    t.emplace_back("Surf_SetColor", SurfSetColor);
    t.emplace_back("Surf_SetFloat", SurfSetFloat);
    t.emplace_back("POINT_MODE", Mode(kSelectionPoints));
    t.emplace_back("POLY_MODE", Mode(kSelectionPolygons));
    t.emplace_back("EDGE_MODE", Mode(kSelectionEdges));
    t.emplace_back("SEL_POINT", Select(false));
    t.emplace_back("SEL_POLYGON", Select(true));
}

}  // namespace hostsim
