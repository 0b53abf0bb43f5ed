/*
 * Builds and edits the scene's object tree: scenes own objects, and objects own layers, pooled
 * points and polygons, vertex maps and surfaces. An element is created in its object's pool, then
 * listed in its layer; removal takes it off that list but keeps the record, so pointers to it stay
 * usable. Vertex maps and surfaces are looked up first and created only when missing, with the
 * lookup indices updated in the same call. A finished object enters the scene through AddObject,
 * which also resets the layer selection.
 */
#include "hostsim/scene.h"

#include <algorithm>
#include <string_view>

namespace hostsim {

TextureLayer *Texture::Append(int type) {
    auto layer = std::make_unique<TextureLayer>();
    layer->type = type;
    layer->index = layers.size();
    layers.push_back(std::move(layer));
    return layers.back().get();
}

// Expects the layers to be sorted by ordinal already. With ordinals 0x70, 0x80, 0x90, a new 0x80
// goes to position 2, behind its equal, and the layers from there on are renumbered.
TextureLayer *Texture::InsertByOrdinal(std::unique_ptr<TextureLayer> layer) {
    auto at = std::upper_bound(layers.begin(), layers.end(), layer->ordinal,
                               [](uint8_t ordinal, const std::unique_ptr<TextureLayer> &l) {
                                   return ordinal < l->ordinal;
                               });
    TextureLayer *raw = layer.get();
    // Inserting can reallocate the vector, so the iterator is taken anew from the result before
    // the renumbering uses it.
    at = layers.insert(at, std::move(layer));
    for (std::size_t i = static_cast<std::size_t>(at - layers.begin()); i < layers.size(); ++i)
        layers[i]->index = i;
    return raw;
}

Texture *Surface::TextureOf(const std::string &channel, bool create) {
    auto it = textures.find(channel);
    if (it != textures.end()) return it->second.get();
    if (!create) return nullptr;
    auto &slot = textures[channel];
    slot = std::make_unique<Texture>();
    return slot.get();
}

// maxLayers follows the highest index, not the number of layers: on an empty object LayerAt(4)
// gives maxLayers 5 with one map entry, and FindLayer(2) still returns null. The reference stays
// good while further layers are added, since map nodes do not move.
Layer &Object::LayerAt(int index) {
    Layer &layer = layers[index];
    layer.exists = true;
    if (index + 1 > maxLayers) maxLayers = index + 1;
    return layer;
}

const Layer *Object::FindLayer(int index) const {
    auto it = layers.find(index);
    return it != layers.end() && it->second.exists ? &it->second : nullptr;
}

Point *Object::AddPoint(int layer, const float pos[3]) {
    return AddPoint(LayerAt(layer), layer, pos);
}

Point *Object::AddPoint(Layer &layer, int index, const float pos[3]) {
    // Read before Add, so the number equals the element's pool position; the first point gets 0.
    const uint32_t number = static_cast<uint32_t>(pointPool.size());
    Point &point = pointPool.Add();
    point.pos[0] = pos[0];
    point.pos[1] = pos[1];
    point.pos[2] = pos[2];
    point.layer = index;
    point.number = number;
    layer.points.push_back(&point);
    return &point;
}

Polygon *Object::AddPolygon(int layer, LWID type, const std::vector<Point *> &points) {
    return AddPolygon(layer, type, points.data(), points.size());
}

Polygon *Object::AddPolygon(int layer, LWID type, std::vector<Point *> &&points) {
    return AddPolygon(layer, type, points.data(), points.size());
}

Polygon *Object::AddPolygon(int layer, LWID type, Point *const *points, std::size_t count) {
    return AddPolygon(LayerAt(layer), layer, type, points, count);
}

Polygon *Object::AddPolygon(Layer &layer, int index, LWID type, Point *const *points,
                            std::size_t count) {
    const uint32_t number = static_cast<uint32_t>(polygonPool.size());
    Polygon &polygon = polygonPool.Add();
    polygon.number = number;
    polygon.type = type;
    polygon.layer = index;
    polygon.points.assign(points, count);
    layer.polygons.push_back(&polygon);
    return &polygon;
}

// Removal keeps scan order, so it shifts the layer's list; edits that remove
// are rare next to the reads.
void Object::RemovePolygon(Polygon *polygon) {
    if (!polygon || polygon->removed) return;
    // Marked before the layer lookup, so the polygon counts as removed even if its layer has no
    // entry. Its number and pool slot are not reused.
    polygon->removed = true;
    auto it = layers.find(polygon->layer);
    if (it == layers.end()) return;
    auto &list = it->second.polygons;
    auto at = std::find(list.begin(), list.end(), polygon);
    if (at != list.end()) list.erase(at);
}

void Object::RemovePoint(Point *point) {
    if (!point || point->removed) return;
    point->removed = true;
    // Erased while the record is intact, so that no map's per-point values still list a removed
    // point.
    for (auto &vmap : vmaps) vmap->values.erase(point);
    auto it = layers.find(point->layer);
    if (it == layers.end()) return;
    auto &list = it->second.points;
    auto at = std::find(list.begin(), list.end(), point);
    if (at != list.end()) list.erase(at);
}

VMap *Object::FindVMap(LWID type, const char *name) const {
    // A string_view cannot be built from a null pointer, so this check must precede the key.
    if (!name) return nullptr;
    auto it = vmapIndex.find(VMapKey(type, name));
    return it == vmapIndex.end() ? nullptr : it->second;
}

VMap *Object::FindVMap(LWID type, const std::string &name) const {
    return FindVMap(type, name.c_str());
}

// An existing map is returned with its own dim; the argument counts only on creation, where a
// negative one becomes 0.
VMap *Object::GetVMap(LWID type, const std::string &name, int dim) {
    if (VMap *found = FindVMap(type, name)) return found;
    auto vmap = std::make_unique<VMap>();
    vmap->type = type;
    vmap->name = name;
    vmap->dim = dim < 0 ? 0 : dim;
    VMap *raw = vmap.get();
    vmaps.push_back(std::move(vmap));
    // The key only views its text, so it must refer to the map's own name; the caller's string may
    // be gone before the next lookup.
    vmapIndex[VMapKey(type, raw->name)] = raw;
    vmapsByType[type].push_back(raw);
    vmapIds.insert(raw);
    return raw;
}

Surface *Object::FindSurface(const std::string &name) const {
    auto it = surfaceIndex.find(name);
    return it == surfaceIndex.end() ? nullptr : it->second;
}

Surface *Object::AddSurface(const std::string &name) {
    if (Surface *found = FindSurface(name)) return found;
    auto surface = std::make_unique<Surface>();
    surface->name = name;
    // A copy of the name at this moment; AddObject refreshes it in case the filename was set
    // later.
    surface->objectName = DisplayName();
    surface->owner = this;
    surface->index = surfaces.size();
    Surface *raw = surface.get();
    surfaces.push_back(std::move(surface));
    surfaceIndex[name] = raw;
    return raw;
}

Object *Scene::NewObject(const std::string &userName) {
    auto object = std::make_unique<Object>();
    // Counts named objects too, which keeps reference names distinct: a third call with "Box"
    // gives userName "Box" and a refName of 0x07 followed by "Unnamed3".
    ++unsavedCounter;
    const std::string counted = "Unnamed" + std::to_string(unsavedCounter);
    object->userName = userName.empty() ? counted : userName;
    object->refName = "\x07" + counted;
    // Must come before AddObject, which picks the foreground from the layers that exist.
    object->LayerAt(0);
    return AddObject(std::move(object));
}

Object *Scene::AddObject(std::unique_ptr<Object> object) {
    Object *raw = object.get();
    objects.push_back(std::move(object));
    current = static_cast<int>(objects.size()) - 1;
    foreground.clear();
    background.clear();
    // Layers iterate in ascending order, so the lowest existing one becomes the foreground: 2 for
    // layers 2 and 5. An object without layers leaves it empty.
    for (const auto &entry : raw->layers) {
        if (entry.second.exists) {
            foreground.insert(entry.first);
            break;
        }
    }
    for (auto &surface : raw->surfaces) surface->objectName = raw->DisplayName();
    return raw;
}

int Scene::IndexOf(const Object *object) const {
    for (std::size_t i = 0; i < objects.size(); ++i)
        if (objects[i].get() == object) return static_cast<int>(i);
    return -1;
}

}  // namespace hostsim
