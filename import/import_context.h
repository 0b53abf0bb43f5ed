// The working state of one PMD import, shared by the loader's stages.
#ifndef IMPORT_IMPORT_CONTEXT_H
#define IMPORT_IMPORT_CONTEXT_H

#include <cstddef>
#include <cstdint>

#include "host/lwhost.h"
#include "module/alloc.h"
#include "objconv/object_layout.h"
#include "pmd/pmd_model.h"

namespace pmd {

struct ImportContext {
    LWObjectImport *request = nullptr;
    const PmdHeader *header = nullptr;
    const PmdModel *model = nullptr;
    bool colourTags = true;

    Table<NameText> boneNames;  // NUL-ended bone names, by bone index
    // The weight map of each bone: its name, or one of its own where an
    // earlier bone has that name (the skelegon's "BNWT" names it).
    struct WeightMapName {
        char text[kNameWidth + 1 + 7];  // "#" and a number of up to 6 digits
    };
    Table<WeightMapName> weightMaps;
    Table<LWPntID> points;      // host point of each vertex
    Table<uint8_t> boneUsed;    // a vertex writes a weight into the bone's map
    // The weights grouped by map: per bone the bone standing for its map,
    // the maps in the order vertices name them, where each map's shares
    // start, and the shares (up to two per vertex).
    struct WeightShare {
        uint32_t vertex;
        int32_t percent;
    };
    Table<uint16_t> weightMapOf;
    Table<uint16_t> weightOrder;
    Table<uint32_t> weightStart;
    Table<WeightShare> weightShares;
    Table<LWPolID> faces;       // host polygon of each triangle; null when skipped
    Table<LWPntID> heads;       // head point of each bone
    Table<LWPolID> skelegons;   // skelegon of each bone
    Table<LWPntID> baseSkin;    // host point of each base-skin entry; null when none
    Table<uint16_t> ikFirst;    // first IK record on each bone as controller, + 1; 0: none
    Table<uint16_t> ikNext;     // next record on the same controller, + 1; 0: none
    Table<char> ikList;         // room for the "PMDL" text of any one controller
    Table<char> textureRecord;  // the "PMDF" text
    Table<char> morphRecord;    // the "PMDM" text
    Table<char> groupRecord;    // the "PMDG" text; empty when the names need none
    Table<char> displayRecord;  // the "PMDD" text; empty when the layers give the order
    Table<LWImageID> textures;  // image loaded for each surface; null when none
    LWTextureFuncs *textureFuncs = nullptr;
    LWSurfaceFuncs *surfaceFuncs = nullptr;
    bool textureServicesMissing = false;  // the model names textures the host cannot take

    // For the extension layer: which of the equally named bones, morph maps
    // and groups each one is, and the names of the maps and group layers.
    struct SkinMapName {
        char text[kSkinNameSize];
    };
    struct GroupLayerName {
        char text[kGroupLayerNameSize];
    };
    Table<uint32_t> boneOccurrence;
    Table<uint32_t> skinOccurrence;   // skins after the base
    Table<uint32_t> groupOccurrence;
    Table<SkinMapName> skinMapNames;  // skins after the base
    Table<GroupLayerName> groupLayerNames;

    // Takes every table at once, before anything is sent to the host, so
    // that running out of memory leaves no half-built object.
    bool AllocateTables();
    bool NameWeightMaps();
    bool AllocateIkTables();
    bool AllocateTextureRecord();
    bool MakeGroupRecord();
    bool MakeDisplayRecord();
    bool AllocateExtensionTables();

    void Tag(LWPolID polygon, LWID tagType, const char *text) const {
        if (polygon) request->polTag(request->data, polygon, tagType, text);
    }
    LWPntID Point(const float xyz[3]) const {
        LWFVector pos = {xyz[0], xyz[1], xyz[2]};
        return request->point(request->data, pos);
    }
    void MarkerPoint() const {
        const float origin[3] = {0, 0, 0};
        Point(origin);
    }
};

// Stages of the import, in the order the loader runs them.
void DefineSurfaces(const ImportContext &ctx);
void BuildMeshLayer(ImportContext &ctx);
void BuildBoneLayer(ImportContext &ctx);
void WriteIkTags(ImportContext &ctx);
void BuildMorphMaps(ImportContext &ctx);
// Returns the index after the last marker layer.
long BuildMarkerLayers(const ImportContext &ctx);
void BuildExtensionLayer(const ImportContext &ctx, long layerIndex);
// The texture images found beside the file or in the images folder, loaded
// before layer 0 so that its record says which surfaces got one.
void LoadTextures(ImportContext &ctx, GlobalFunc *global);
void BuildTextureRecord(ImportContext &ctx);
void BuildHeaderLayer(const ImportContext &ctx);
// After done: the loaded images on the surfaces (without objects or query,
// no UV map), and a warning naming the textures when the host has no
// texture, surface or image-list service.
void AttachTextures(const ImportContext &ctx, const LWObjectFuncs *objects,
                    const LWStateQueryFuncs *query);
void TellUnattachedTextures(const ImportContext &ctx, const LWMessageFuncs *messages);
// A name of a texture file, not NUL-ended.
struct TextureName {
    const char *text;
    std::size_t length;
};
// The warning "Textures not attached: a.bmp, b.bmp" under the loader's
// title; nothing when no name is given or the host has no messages.
void WarnTexturesNotAttached(const LWMessageFuncs *messages, const char *title,
                             const TextureName *names, std::size_t count);
// The services the texture stage takes; without the first three nothing
// can be loaded or attached.
struct TextureServices {
    LWTextureFuncs *textures;
    LWSurfaceFuncs *surfaces;
    LWImageList *images;
    LWDirInfoFunc *dirInfo;
    bool Complete() const { return textures && surfaces && images; }
};
TextureServices GetTextureServices(GlobalFunc *global);
// The "Texture" map of the finished object, or null.
void *FindUvMap(const LWObjectFuncs *objects, const LWStateQueryFuncs *query);
// An image layer with the image, UV-mapped, on the colour of surface surfNNN.
void AttachSurfaceImage(LWSurfaceFuncs *surfaces, LWTextureFuncs *textures, const char *filename,
                        uint32_t surfaceIndex, LWImageID image, void *uvMap);

}  // namespace pmd

#endif
