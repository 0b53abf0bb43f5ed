// "Texture Functions 3": the layers of a channel's texture.
#include <cmath>
#include <cstring>

#include "hostsim/impl.h"

namespace hostsim {

namespace {

// Serves the host's texture-layer calls directly on its own objects: an id is a Texture or
// TextureLayer pointer cast to an opaque handle, and the functions cast it back without checking
// what it points to. Layers are appended to a texture, walked in the order of its layers list, and
// changed or read through tagged parameters. Evaluation first records faults of the sample in the
// current host's violations, then returns a colour. InstallTextureService passes the table of
// these functions to InstallTable.
Texture *AsTexture(LWTextureID id) { return reinterpret_cast<Texture *>(id); }
TextureLayer *AsLayer(LWTLayerID id) { return reinterpret_cast<TextureLayer *>(id); }
LWTLayerID Id(TextureLayer *layer) { return reinterpret_cast<LWTLayerID>(layer); }

LWTLayerID LayerAdd(LWTextureID texture, int layerType) {
    return texture ? Id(AsTexture(texture)->Append(layerType)) : nullptr;
}

// The tag decides what data must point to: an int for the projection, an LWImageID for the image,
// a pointer for the vmap. The result is 1 for a handled tag, 0 for another tag or a null argument.
int SetParam(LWTLayerID id, int tag, void *data) {
    TextureLayer *layer = AsLayer(id);
    if (!layer || !data) return 0;
    switch (tag) {
        case TXTAG_PROJ: layer->projection = *static_cast<int *>(data); return 1;
        case TXTAG_IMAGE:
            layer->image = reinterpret_cast<Image *>(*static_cast<LWImageID *>(data));
            return 1;
        case TXTAG_VMAP:
            layer->vmap = reinterpret_cast<VMap *>(*static_cast<void **>(data));
            // Setting a null vmap leaves the earlier vmapName in place.
            if (layer->vmap) layer->vmapName = layer->vmap->name;
            return 1;
        default: return 0;
    }
}

int GetParam(LWTLayerID id, int tag, void *data) {
    TextureLayer *layer = AsLayer(id);
    if (!layer || !data) return 0;
    switch (tag) {
        case TXTAG_PROJ: *static_cast<int *>(data) = layer->projection; return 1;
        case TXTAG_IMAGE:
            *static_cast<LWImageID *>(data) = reinterpret_cast<LWImageID>(layer->image);
            return 1;
        case TXTAG_VMAP:
            *static_cast<void **>(data) = reinterpret_cast<void *>(layer->vmap);
            return 1;
        default: return 0;
    }
}

LWTLayerID FirstLayer(LWTextureID id) {
    Texture *texture = AsTexture(id);
    // The handle is borrowed: the texture's list keeps the layer.
    return texture && !texture->layers.empty() ? Id(texture->layers.front().get()) : nullptr;
}

LWTLayerID LastLayer(LWTextureID id) {
    Texture *texture = AsTexture(id);
    return texture && !texture->layers.empty() ? Id(texture->layers.back().get()) : nullptr;
}

LWTLayerID NextLayer(LWTextureID id, LWTLayerID layerId) {
    Texture *texture = AsTexture(id);
    TextureLayer *layer = AsLayer(layerId);
    if (!texture || !layer) return nullptr;
    const std::size_t next = layer->index + 1;
    // The stored index must lead back to this very layer, so a layer of another texture ends the
    // walk. The range test comes first because it guards the lookup. With three layers, index 2
    // gives next = 3 and so null.
    if (layer->index >= texture->layers.size() || texture->layers[layer->index].get() != layer ||
        next >= texture->layers.size())
        return nullptr;
    return Id(texture->layers[next].get());
}

int LayerType(LWTLayerID id) { return id ? AsLayer(id)->type : -1; }

bool UnitVector(const double v[3]) {
    const double length = std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    // A zero vector has length 0, is off by 1 and fails; NaN or an overflowing sum fails isfinite.
    return std::isfinite(length) && std::fabs(length - 1.0) < 1e-6;
}

bool Finite(const double v[3]) {
    return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

// The vendor asks for a filled sample: the position (object and world), the
// normals (geometric and world, unit length) and the spot size. The newest
// hosts' sample is LWMICROPOL_ROOM bytes and they may read all of it, so the
// whole room is read here too (a shorter record shows under the sanitizers).
void CheckSample(LWMicropolID sample) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return;
    if (!sample) {
        impl->violations.push_back("layerEvaluate: no sample");
        return;
    }
    unsigned char room[LWMICROPOL_ROOM];
    std::memcpy(room, sample, sizeof room);
    LWMicropol mp;
    std::memcpy(&mp, room, sizeof mp);
    std::string missing;
    if (!Finite(mp.oPos) || !Finite(mp.wPos)) missing += " position";
    if (!UnitVector(mp.gNorm) || !UnitVector(mp.wNorm)) missing += " normals";
    // Written as !(x > 0) so that NaN fails along with zero and negative sizes; infinity needs the
    // second test.
    if (!(mp.spotSize > 0) || !std::isfinite(mp.spotSize)) missing += " spot size";
    // Each missing part brings its own leading space: a zero spot size alone gives "layerEvaluate:
    // sample not filled: spot size".
    if (!missing.empty()) impl->violations.push_back("layerEvaluate: sample not filled:" + missing);
}

// A procedural layer of the loader's kind gives its constant colour; an image
// layer is not sampled here.
double LayerEvaluate(LWTLayerID id, LWMicropolID sample, double *color) {
    // Runs before the other arguments are looked at, so a bad sample is recorded even when color
    // is null.
    CheckSample(sample);
    TextureLayer *layer = AsLayer(id);
    if (!color) return 0.0;
    const bool proc = layer && layer->type == TLT_PROC;
    for (int i = 0; i < 3; ++i) color[i] = proc ? layer->value[i] : 0.0;
    return proc ? 1.0 : 0.0;
}

const LWTextureFuncs g_answered = [] {
    // Value-initialised, so an entry not assigned below stays null.
    LWTextureFuncs f{};
    f.firstLayer = HOST_ENTRY(FirstLayer);
    f.lastLayer = HOST_ENTRY(LastLayer);
    f.nextLayer = HOST_ENTRY(NextLayer);
    f.layerAdd = HOST_ENTRY(LayerAdd);
    f.layerType = HOST_ENTRY(LayerType);
    f.layerEvaluate = HOST_ENTRY(LayerEvaluate);
    f.setParam = HOST_ENTRY(SetParam);
    f.getParam = HOST_ENTRY(GetParam);
    return f;
}();
LWTextureFuncs g_textures;

}  // namespace

void InstallTextureService(Host::Impl &impl) {
    InstallTable(impl, LWTEXTUREFUNCS_GLOBAL, g_answered, g_textures);
}

}  // namespace hostsim
