// Morv_PMX_Loader: Modeler offers a file, the loader reads it as PMX and
// builds the object a PMD model of the same content would give, with what
// only PMX says beside it.
#include <new>
#include <string>

#include "import/loader_checks.h"
#include "import/loader_limits.h"
#include "import/pmx_import.h"
#include "module/activation_guard.h"
#include "module/servers.h"
#include "module/services.h"
#include "pmd/pmd_file.h"
#include "pmx/pmx_file.h"

namespace pmd {

namespace {

const char kOutOfMemory[] = "can't alloc memory";

// The closing message: "Done.", and the texture files that were not found.
std::string ClosingMessage(const PmxImport &ctx) {
    std::string text = "Done.";
    if (ctx.missingTextures.empty()) return text;
    text += ctx.missingTextures.size() == 1 ? " Texture not found:" : " Textures not found:";
    for (std::size_t k = 0; k < ctx.missingTextures.size(); ++k)
        text += (k ? ", " : " ") + ctx.missingTextures[k];
    return text;
}

int Import(GlobalFunc *global, LWObjectImport *request) {
    if (!request) return AFUNC_OK;
    request->result = LWOBJIM_NOREC;
    if (!IsModeler(global)) return AFUNC_OK;
    if (!HasExtension(request->filename, "pmx")) return AFUNC_OK;
    const bool colourTags = ColourTagsFor(GetProductInfo(global));
    LWMessageFuncs *messages = GetMessageFuncs(global);
    // Both serve only the textures, after the object is done: without them
    // the images go on without their UV map.
    LWObjectFuncs *objects = GetObjectFuncs(global);
    LWStateQueryFuncs *query = GetStateQueryFuncs(global);

    const std::size_t failureRoom = PmdFailureRoom(request);
    pmx::Model model;
    std::string reason;
    switch (pmx::ReadPmxFile(request->filename, &model, &reason)) {
    case pmx::ReadStatus::kOk:
        break;
    case pmx::ReadStatus::kNotPmx:
        return AFUNC_OK;
    case pmx::ReadStatus::kCannotOpen:
        request->result = LWOBJIM_BADFILE;
        return AFUNC_OK;
    case pmx::ReadStatus::kMalformed:
        request->result = LWOBJIM_FAILED;
        PmdSetFailureText(request, failureRoom, reason.c_str());
        return AFUNC_OK;
    case pmx::ReadStatus::kOutOfMemory:
        request->result = LWOBJIM_FAILED;
        PmdSetFailureText(request, failureRoom, kOutOfMemory);
        return AFUNC_OK;
    }

    PmxImport ctx;
    ctx.request = request;
    ctx.model = &model;
    ctx.colourTags = colourTags;
    std::string closing;
    try {
        // A model the object cannot carry is refused before anything is made.
        char tooLarge[kLimitTextSize];
        if (!PmxFitsObject(model, tooLarge)) {
            request->result = LWOBJIM_FAILED;
            PmdSetFailureText(request, failureRoom, tooLarge);
            return AFUNC_OK;
        }
        // Everything the stages index by is taken before the first host call.
        PrepareNames(ctx);
        DefinePmxSurfaces(ctx);
        BuildPmxMesh(ctx);
        BuildPmxBones(ctx);
        BuildPmxMorphMaps(ctx);
        const long afterMarkers = BuildPmxMarkerLayers(ctx);
        BuildPmxExtensionLayer(ctx, afterMarkers);
        LoadPmxTextures(ctx, global);
        BuildPmxHeaderLayer(ctx);
        closing = ClosingMessage(ctx);
    } catch (const std::bad_alloc &) {
        request->result = LWOBJIM_FAILED;
        PmdSetFailureText(request, failureRoom, kOutOfMemory);
        return AFUNC_OK;
    }
    request->result = LWOBJIM_OK;
    request->done(request->data);

    AttachPmxTextures(ctx, objects, query, messages);
    if (messages && messages->info) messages->info("PMX Loader", closing.c_str());
    return AFUNC_OK;
}

}  // namespace

}  // namespace pmd

extern "C" int Morv_PMX_Loader(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(
        version, LWOBJECTIMPORT_VERSION,
        [&] { return pmd::Import(global, static_cast<LWObjectImport *>(local)); });
}
