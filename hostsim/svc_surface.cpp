// "Surface Functions 2": surfaces of the scene's objects. Objects are named
// as the state query names them (file name, or reference name when unsaved).
#include "hostsim/impl.h"

namespace hostsim {

namespace {

// An id is the Surface's address itself, so it is good only as long as that Surface exists.
Surface *AsSurface(LWSurfaceID id) { return reinterpret_cast<Surface *>(id); }
LWSurfaceID Id(Surface *surface) { return reinterpret_cast<LWSurfaceID>(surface); }

// Objects whose name matches; every object for a null name.
template <class Visit>
void ForObjects(const char *objName, Visit visit) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return;
    // Names need not be unique: visit runs for every match, in scene order, and cannot end the
    // loop early.
    for (auto &object : impl->scene.objects)
        if (!objName || object->DisplayName() == objName) visit(*object);
}

// Ends the list with a null entry, so an empty result is a pointer to that null and not a null
// pointer. ByName and ByObject share impl->surfaceList, so a call to either one invalidates the
// array the previous call returned.
LWSurfaceID *Finish(std::vector<LWSurfaceID> &list) {
    list.push_back(nullptr);
    return list.data();
}

// Objects without surfaces are skipped. An index past the last object gives null, which is how the
// walk through Next ends.
LWSurfaceID FirstFrom(std::size_t objectIndex) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return nullptr;
    for (std::size_t i = objectIndex; i < impl->scene.objects.size(); ++i)
        if (!impl->scene.objects[i]->surfaces.empty())
            return Id(impl->scene.objects[i]->surfaces.front().get());
    return nullptr;
}

LWSurfaceID First() { return FirstFrom(0); }

// Goes through the owner's surfaces, then on to the next object that has some. With objects of 2,
// 0 and 1 surfaces, the second surface of the first object leads to FirstFrom(1), which passes the
// empty object and returns the third one's surface. This relies on surface->index being the
// position in owner.surfaces.
LWSurfaceID Next(LWSurfaceID id) {
    Host::Impl *impl = CurrentHost();
    Surface *surface = AsSurface(id);
    if (!impl || !surface || !surface->owner) return nullptr;
    const Object &owner = *surface->owner;
    if (surface->index + 1 < owner.surfaces.size()) return Id(owner.surfaces[surface->index + 1].get());
    const int index = impl->scene.IndexOf(&owner);
    // An owner outside the scene ends the walk. Without the test, -1 would wrap round to 0 after
    // the addition and start again at the first object.
    return index < 0 ? nullptr : FirstFrom(static_cast<std::size_t>(index) + 1);
}

LWSurfaceID *ByName(const char *name, const char *objName) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return nullptr;
    std::vector<LWSurfaceID> &list = impl->surfaceList;
    list.clear();
    // A null surface name gives an empty list, while a null objName searches every object.
    if (name)
        ForObjects(objName, [&](Object &object) {
            if (Surface *found = object.FindSurface(name)) list.push_back(Id(found));
        });
    return Finish(list);
}

LWSurfaceID *ByObject(const char *objName) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return nullptr;
    std::vector<LWSurfaceID> &list = impl->surfaceList;
    list.clear();
    ForObjects(objName, [&](Object &object) {
        for (auto &surface : object.surfaces) list.push_back(Id(surface.get()));
    });
    return Finish(list);
}

const char *Name(LWSurfaceID id) { return id ? AsSurface(id)->name.c_str() : nullptr; }

// A surface without an owner answers with the object name it keeps itself.
const char *SceneObject(LWSurfaceID id) {
    Surface *surface = AsSurface(id);
    if (!surface) return nullptr;
    return surface->owner ? surface->owner->DisplayName().c_str() : surface->objectName.c_str();
}

int GetInt(LWSurfaceID id, const char *channel) {
    Surface *surface = AsSurface(id);
    if (!surface || !channel) return 0;
    // Looked up with find, so asking for an unknown channel does not add it.
    auto it = surface->ints.find(channel);
    return it == surface->ints.end() ? 0 : it->second;
}

// Points into the surface's own storage where the channel exists, so what the module writes there
// changes the surface. Otherwise it gets the shared zero triple, which every call clears again.
double *GetFlt(LWSurfaceID id, const char *channel) {
    static double zero[3];
    Surface *surface = AsSurface(id);
    zero[0] = zero[1] = zero[2] = 0.0;  // the module must not be able to change it for good
    if (!surface || !channel) return zero;
    auto it = surface->floats.find(channel);
    if (it == surface->floats.end()) return zero;
    // Callers may read three numbers whatever the channel holds: a stored {0.5} becomes {0.5, 0,
    // 0}, and stays that way.
    if (it->second.size() < 3) it->second.resize(3, 0.0);
    return it->second.data();
}

LWEnvelopeID GetEnv(LWSurfaceID, const char *) { return nullptr; }

LWTextureID GetTex(LWSurfaceID id, const char *channel) {
    Surface *surface = AsSurface(id);
    if (!surface || !channel) return nullptr;
    return reinterpret_cast<LWTextureID>(surface->TextureOf(channel, false));
}

LWImageID GetImg(LWSurfaceID id, const char *channel) {
    Surface *surface = AsSurface(id);
    Texture *texture = surface && channel ? surface->TextureOf(channel, false) : nullptr;
    if (!texture) return nullptr;
    // The first image layer that has an image set wins; layers of other types are passed over.
    for (auto &layer : texture->layers)
        if (layer->type == TLT_IMAGE && layer->image) return reinterpret_cast<LWImageID>(layer->image);
    return nullptr;
}

LWSurfaceID Create(const char *objName, const char *surfName) {
    // A null objName must stop here, because ForObjects would take it as every object and the
    // surface would land in the first one.
    if (!objName || !surfName) return nullptr;
    Surface *made = nullptr;
    ForObjects(objName, [&](Object &object) {
        // Once a surface is made, later objects of the same name are left alone. If no object
        // matches, made stays null and so does the returned id.
        if (!made) made = object.AddSurface(surfName);
    });
    return Id(made);
}

void SetColorVMap(LWSurfaceID id, const char *vmapName, int vmapType) {
    Surface *surface = AsSurface(id);
    if (!surface) return;
    surface->colorVMapName = vmapName ? vmapName : "";
    // A null name clears the type as well, whatever vmapType says.
    surface->colorVMapType = vmapName ? static_cast<LWID>(vmapType) : 0;
}

const LWSurfaceFuncs g_answered = [] {
    LWSurfaceFuncs f{};
    f.create = HOST_ENTRY(Create);
    f.first = HOST_ENTRY(First);
    f.next = HOST_ENTRY(Next);
    f.byName = HOST_ENTRY(ByName);
    f.byObject = HOST_ENTRY(ByObject);
    f.name = HOST_ENTRY(Name);
    f.sceneObject = HOST_ENTRY(SceneObject);
    f.getInt = HOST_ENTRY(GetInt);
    f.getFlt = HOST_ENTRY(GetFlt);
    f.getEnv = HOST_ENTRY(GetEnv);
    f.getTex = HOST_ENTRY(GetTex);
    f.getImg = HOST_ENTRY(GetImg);
    f.setColorVMap = HOST_ENTRY(SetColorVMap);
    return f;
}();
LWSurfaceFuncs g_surfaces;

}  // namespace

void InstallSurfaceService(Host::Impl &impl) {
    InstallTable(impl, LWSURFACEFUNCS_GLOBAL, g_answered, g_surfaces);
}

}  // namespace hostsim
