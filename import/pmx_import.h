// The working state of one PMX import. The object is laid out as a PMD
// model's where PMD says the same thing; what only PMX says rides beside it
// (objconv/pmx_layout.h).
#ifndef IMPORT_PMX_IMPORT_H
#define IMPORT_PMX_IMPORT_H

#include <cstdint>
#include <string>
#include <vector>

#include "host/lwhost.h"
#include "import/import_context.h"
#include "objconv/pmx_rules.h"
#include "pmx/pmx_model.h"

namespace pmd {

struct PmxImport {
    LWObjectImport *request = nullptr;
    const pmx::Model *model = nullptr;
    bool colourTags = true;

    std::vector<std::string> boneNames;    // as Modeler shows them (Shift-JIS)
    std::vector<uint32_t> boneOccurrence;  // among the bones of the same shown name
    std::vector<PmdBoneView> views;
    std::vector<LWPntID> points;
    std::vector<LWPntID> heads;
    std::vector<LWPolID> skelegons;
    std::vector<uint8_t> boneUsed;
    std::vector<std::string> morphMaps;  // map name of each morph ("%u_%s")
    std::vector<std::string> missingTextures;
    std::vector<std::string> unattachedTextures;  // the host cannot take textures
    std::vector<TextureName> unattachedNames;     // into unattachedTextures
    std::vector<LWImageID> images;  // per material
    LWTextureFuncs *textureFuncs = nullptr;
    LWSurfaceFuncs *surfaceFuncs = nullptr;

    void Tag(LWPolID polygon, LWID type, const char *text) const {
        if (polygon) request->polTag(request->data, polygon, type, text);
    }
    void Tag(LWPolID polygon, LWID type, const std::string &text) const { Tag(polygon, type, text.c_str()); }
    LWPntID Point(const float xyz[3]) const {
        LWFVector pos = {xyz[0], xyz[1], xyz[2]};
        return request->point(request->data, pos);
    }
    // A one-point polygon at the origin, as the marker layers and records have.
    LWPolID Record() const;
    // "PMXN" with the exact name when the shown form does not give it back,
    // and "PMXE" with the English name when there is one.
    void NameTags(LWPolID polygon, const std::string &name, const std::string &english) const;
};

void PrepareNames(PmxImport &ctx);
void DefinePmxSurfaces(const PmxImport &ctx);
void BuildPmxMesh(PmxImport &ctx);
void BuildPmxBones(PmxImport &ctx);
void BuildPmxMorphMaps(PmxImport &ctx);
long BuildPmxMarkerLayers(const PmxImport &ctx);
void BuildPmxExtensionLayer(const PmxImport &ctx, long layerIndex);
void LoadPmxTextures(PmxImport &ctx, GlobalFunc *global);
void BuildPmxHeaderLayer(const PmxImport &ctx);
// After done: the images on their surfaces, and the warning naming the
// textures when the host has no texture, surface or image-list service.
void AttachPmxTextures(const PmxImport &ctx, const LWObjectFuncs *objects,
                       const LWStateQueryFuncs *query, const LWMessageFuncs *messages);

}  // namespace pmd

#endif
