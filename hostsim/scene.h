// The simulated Modeler's objects: what the services of the host read and
// change. Identifiers handed to the module are pointers to these records;
// records are never freed while their object lives, so identifiers stay
// valid for a whole activation (removed elements are only marked).
#ifndef HOSTSIM_SCENE_H
#define HOSTSIM_SCENE_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/lwtypes.h"
#include "hostsim/point_list.h"
#include "hostsim/point_values.h"
#include "hostsim/tag_map.h"

namespace hostsim {

struct Point {
    float pos[3] = {0, 0, 0};
    int layer = 0;          // 0-based layer index
    bool selected = false;
    bool removed = false;
    uint32_t number = 0;    // position in its object's pool: vertex maps index by it
};

struct Polygon {
    LWID type = LWPOLTYPE_FACE;
    int layer = 0;
    PointList points;
    TagMap tags;  // by tag type
    bool selected = false;
    bool removed = false;
    uint32_t number = 0;    // position in its object's pool

    const std::string *Tag(LWID tagType) const {
        auto it = tags.find(tagType);
        return it == tags.end() ? nullptr : &it->second.str();
    }
};

// Object-wide vertex map: values per point.
struct VMap {
    LWID type = 0;
    std::string name;
    int dim = 0;
    NumberedValues<Point> values;
    // Per-polygon values (discontinuous), when a map holds any.
    std::map<std::pair<const Polygon *, const Point *>, std::vector<float>> polyValues;
};

struct Image {
    std::string name;  // file name without directory
    std::string path;  // as given to load
    std::size_t index = 0;  // position in Scene::images
};

struct TextureLayer {
    int type = 0;             // TLT_IMAGE, TLT_PROC, ...
    bool enabled = true;
    int projection = 0;
    Image *image = nullptr;
    VMap *vmap = nullptr;
    std::string vmapName;     // for layers read from files before the map exists
    uint8_t ordinal = 0x80;
    std::string procName;     // procedural kind, "Value" ...
    double value[3] = {0, 0, 0};  // procedural colour
    std::vector<uint8_t> rawBlock;  // the block as the object file holds it
    std::size_t index = 0;    // position in its texture's layers
};

struct Texture {
    std::vector<std::unique_ptr<TextureLayer>> layers;

    TextureLayer *Append(int type);
    // Inserts after every layer whose ordinal is not greater (the host's order).
    TextureLayer *InsertByOrdinal(std::unique_ptr<TextureLayer> layer);
};

struct Object;

struct Surface {
    std::string name;
    std::string objectName;  // the object's name as the surface service knows it
    std::map<std::string, std::vector<double>> floats;  // "BaseColor", "Transparency", ...
    std::map<std::string, int> ints;                    // "AlphaOptions", ...
    std::map<std::string, std::unique_ptr<Texture>> textures;  // by channel
    std::string colorVMapName;
    LWID colorVMapType = 0;
    std::vector<uint8_t> chunk;  // sub-chunks as the loader sent them
    Object *owner = nullptr;
    std::size_t index = 0;       // position in its object's surfaces

    Texture *TextureOf(const std::string &channel, bool create);
};

struct Layer {
    bool exists = false;
    std::string name;
    bool hasName = false;
    float pivot[3] = {0, 0, 0};
    int parent = -1;
    std::vector<Point *> points;      // scan order, live only
    std::vector<Polygon *> polygons;  // scan order, live only
};

// (type, name) keys of the map index; the name is the map's own, which does
// not change once the map is made, so a lookup by a C string copies nothing.
using VMapKey = std::pair<LWID, std::string_view>;
struct VMapKeyHash {
    std::size_t operator()(const VMapKey &key) const {
        return std::hash<std::string_view>()(key.second) * 31u + key.first;
    }
};

// Records in blocks: an element never moves while its pool lives, and
// adding one takes no allocation of its own.
template <class T>
class Pool {
public:
    Pool() = default;
    Pool(const Pool &) = delete;
    Pool &operator=(const Pool &) = delete;
    ~Pool() {
        for (std::size_t i = size_; i-- > 0;) (*this)[i].~T();
    }

    T &Add() {
        if (size_ == blocks_.size() * kBlock) {
            // Owned before the lists grow: a list that cannot grow frees it.
            std::unique_ptr<Storage[]> block(new Storage[kBlock]);
            const Start start{reinterpret_cast<uintptr_t>(block.get()), blocks_.size()};
            starts_.reserve(starts_.size() + 1);
            blocks_.push_back(std::move(block));
            starts_.insert(std::upper_bound(starts_.begin(), starts_.end(), start), start);
        }
        T *made = new (&blocks_[size_ / kBlock][size_ % kBlock]) T;  // its members initialise themselves
        ++size_;
        return *made;
    }
    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T &operator[](std::size_t i) {
        return *std::launder(reinterpret_cast<T *>(&blocks_[i / kBlock][i % kBlock]));
    }
    const T &operator[](std::size_t i) const {
        return *std::launder(reinterpret_cast<const T *>(&blocks_[i / kBlock][i % kBlock]));
    }
    T &front() { return (*this)[0]; }
    T &back() { return (*this)[size_ - 1]; }
    // Whether an address the module hands in is one of this pool's records,
    // found without reading through it.
    bool Owns(const void *address) const {
        const uintptr_t at = reinterpret_cast<uintptr_t>(address);
        auto it = std::upper_bound(starts_.begin(), starts_.end(), Start{at, SIZE_MAX});
        if (it == starts_.begin()) return false;
        --it;
        const uintptr_t offset = at - it->address;
        if (offset >= kBlock * sizeof(Storage) || offset % sizeof(Storage) != 0) return false;
        return it->block * kBlock + offset / sizeof(Storage) < size_;
    }

private:
    static constexpr std::size_t kBlock = 512;
    struct Storage {
        alignas(T) unsigned char bytes[sizeof(T)];
    };
    struct Start {
        uintptr_t address;
        std::size_t block;
        bool operator<(const Start &other) const {
            return address < other.address || (address == other.address && block < other.block);
        }
    };
    std::vector<std::unique_ptr<Storage[]>> blocks_;
    std::vector<Start> starts_;  // block addresses, ascending
    std::size_t size_ = 0;
};

struct Object {
    std::string filename;  // empty: never saved
    std::string refName;   // reference name (starts with 0x07 for unsaved objects)
    std::string userName;
    int maxLayers = 0;     // number of layer slots
    std::map<int, Layer> layers;
    std::vector<std::unique_ptr<VMap>> vmaps;
    std::vector<std::unique_ptr<Surface>> surfaces;
    // Element pools: never shrink while the object lives.
    Pool<Point> pointPool;
    Pool<Polygon> polygonPool;
    // Lookup indices kept by GetVMap and AddSurface: add maps and surfaces
    // only through them.
    std::unordered_map<VMapKey, VMap *, VMapKeyHash> vmapIndex;
    std::map<LWID, std::vector<VMap *>> vmapsByType;  // creation order
    std::unordered_set<const VMap *> vmapIds;         // identifiers of the maps in vmaps
    std::map<std::string, Surface *> surfaceIndex;

    Layer &LayerAt(int index);          // creates the slot, marks it existing
    const Layer *FindLayer(int index) const;
    Point *AddPoint(int layer, const float pos[3]);
    Polygon *AddPolygon(int layer, LWID type, const std::vector<Point *> &points);
    Polygon *AddPolygon(int layer, LWID type, std::vector<Point *> &&points);
    Polygon *AddPolygon(int layer, LWID type, Point *const *points, std::size_t count);
    // For a caller that holds the layer already: layer is LayerAt(index).
    Point *AddPoint(Layer &layer, int index, const float pos[3]);
    Polygon *AddPolygon(Layer &layer, int index, LWID type, Point *const *points, std::size_t count);
    void RemovePolygon(Polygon *polygon);
    void RemovePoint(Point *point);
    VMap *FindVMap(LWID type, const std::string &name) const;
    VMap *FindVMap(LWID type, const char *name) const;  // no text copied
    VMap *GetVMap(LWID type, const std::string &name, int dim);  // creates when missing
    Surface *FindSurface(const std::string &name) const;
    Surface *AddSurface(const std::string &name);
    // The name the host reports for it (state query, surfaces by object).
    const std::string &DisplayName() const { return filename.empty() ? refName : filename; }
};

// What mode(LWM_MODE_SELECTION) reports and the mode commands set. The host
// documents no values; these are the ones the module is written against.
constexpr int kSelectionPoints = 0;
constexpr int kSelectionPolygons = 1;
constexpr int kSelectionEdges = 2;

struct Scene {
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<std::unique_ptr<Image>> images;
    int current = -1;            // index of Modeler's current object
    std::set<int> foreground;    // 0-based layer indices of the current object
    std::set<int> background;
    int selectionMode = kSelectionPolygons;
    int unsavedCounter = 0;

    Object *Current() const {
        return current >= 0 && current < static_cast<int>(objects.size()) ? objects[current].get()
                                                                           : nullptr;
    }
    // A new empty object with a 0x07 reference name; it becomes current with
    // layer 0 in the foreground. An empty userName gives "Unnamed<n>".
    Object *NewObject(const std::string &userName);
    // Appends an object (an import) and makes it current.
    Object *AddObject(std::unique_ptr<Object> object);
    int IndexOf(const Object *object) const;
};

}  // namespace hostsim

#endif
