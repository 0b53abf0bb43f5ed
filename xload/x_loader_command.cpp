// PMD_X_Loader: a DirectX ".x" text file into a new Modeler object.
#include <cstdio>
#include <cstring>

#include "module/activation_guard.h"
#include "module/servers.h"
#include "module/services.h"
#include "platform/files.h"
#include "xload/x_import.h"
#include "xload/x_reader.h"

namespace pmd {

namespace {

// "X Loader:ファイルを指定" (choose the file)
const char kRequestTitle[] =
    "X Loader:\x83\x74\x83\x40\x83\x43\x83\x8B\x82\xF0\x8E\x77\x92\xE8";

// Fills every field before testing any, so after false some pointers may be null and the struct
// must not be used.
bool FetchServices(GlobalFunc *global, XServices *s) {
    s->global = global;
    s->messages = GetMessageFuncs(global);
    s->query = GetStateQueryFuncs(global);
    s->fileRequest = reinterpret_cast<LWFileReqFunc *>(global(LWFILEREQFUNC_GLOBAL, GFUSE_TRANSIENT));
    s->textures = GetTextureFuncs(global);
    s->surfaces = GetSurfaceFuncs(global);
    s->images = GetImageList(global);
    s->dirInfo = GetDirInfo(global);
    return s->messages && s->query && s->fileRequest && s->textures && s->surfaces && s->images &&
           s->dirInfo;
}

// At least one character must stand before the dot: "a.x" passes, ".x" does not.
bool HasXExtension(const char *name) {
    const std::size_t length = std::strlen(name);
    return length > 2 && name[length - 2] == '.' &&
           (name[length - 1] == 'x' || name[length - 1] == 'X');
}

int RunNew(const LWModCommand *local) {
    const LWCommandCode code = local->lookup(local->data, "NEW");
    return ExecuteCommand(local, code, 0, nullptr);
}

// The texture layers look up texture coordinates by the map's identifier,
// which exists only once the mesh edit has been committed.
int AttachMaps(const LWModCommand *local, const XServices &services, const XModel &model,
               const Table<LWSurfaceID> &surfaces) {
    // This edit is opened only to get the map's identifier; the null point means that no point is
    // given a value.
    MeshEditOp *edit = local->editBegin(0, 0, OPSEL_USER);
    if (!edit) return AFUNC_BADGLOBAL;
    void *uvMap = edit->pointVSet(edit->state, nullptr, LWVMAP_TXUV, model.options.uvMapName);
    // Ending with an error code discards the edit, so looking up the map leaves the mesh
    // unchanged. The identifier is used after this.
    edit->done(edit->state, EDERR_USERABORT, 0);

    if (uvMap) {
        for (LWSurfaceID surface : surfaces) {
            // A surface may lack a colour texture or a layer in it; each step yields null then and
            // the surface is passed over.
            const LWTextureID texture = surface ? services.surfaces->getTex(surface, SURF_COLR) : nullptr;
            const LWTLayerID layer = texture ? services.textures->firstLayer(texture) : nullptr;
            // The parameter is passed by address, hence the pointer to the identifier and not the
            // identifier itself.
            if (layer) services.textures->setParam(layer, TXTAG_VMAP, &uvMap);
        }
    }
    // Needs both the reader's bit and the panel's: the file held vertex colours and the user wants
    // them. The map is given by name here, so this does not depend on uvMap.
    if ((model.flags & kXVertexColorsRead) && (model.flags & kXUseVertexColors)) {
        for (LWSurfaceID surface : surfaces)
            if (surface) services.surfaces->setColorVMap(surface, model.options.vcolMapName, LWVMAP_RGBA);
    }
    return AFUNC_OK;
}

// Runs from the file request through panel, reading, new object, surfaces and mesh to the maps.
// All refusals of the file come before RunNew, so a cancelled or unreadable import creates no
// object. Such endings return AFUNC_OK; AFUNC_BADGLOBAL is kept for a missing service or a mesh
// edit that does not begin.
int RunXLoader(GlobalFunc *global, const LWModCommand *local) {
    XServices services;
    if (!local || !FetchServices(global, &services)) return AFUNC_BADGLOBAL;

    char name[kLastDirLength] = "<*.x";
    char fullName[kLastDirLength] = "";
    char *directory = LastUsedDirectory();
    if (!services.fileRequest(kRequestTitle, name, directory, fullName, kLastDirLength))
        return AFUNC_OK;
    // Terminated before the checks below, which take the length of the text.
    fullName[kLastDirLength - 1] = '\0';
    // A cut path could open an unrelated file.
    if (RequesterNameFillsBuffer(fullName, kLastDirLength)) {
        services.messages->warning("File path too long", nullptr);
        return AFUNC_OK;
    }
    if (!HasXExtension(fullName)) {
        services.messages->warning("Mismatch .Ext", nullptr);
        return AFUNC_OK;
    }

    XModel model;
    name[kLastDirLength - 1] = '\0';
    // The panel's choices go into the same flags word that holds the reader's findings; AttachMaps
    // later tests bits of both kinds.
    if (!XAskOptions(global, name, directory, model.options.uvMapName, model.options.vcolMapName,
                     &model.flags))
        return AFUNC_OK;

    std::FILE *file = platform::OpenFile(fullName, "r");
    if (!file) return AFUNC_OK;
    const int32_t status = XReadFile(file, &model);
    // Closed before the status is looked at, so none of the returns below has to do it.
    std::fclose(file);
    // The user can save these as text; other files the reader refuses are
    // not text X files at all, or broken.
    if (status == kXBinary) services.messages->warning("binary DirectX file: save it as text", nullptr);
    if (status == kXCompressed)
        services.messages->warning("compressed DirectX file: save it as uncompressed text", nullptr);
    if (status != kXOk) return AFUNC_OK;
    // Must precede XCreateSurfaces and XBuildMesh, since the surfaces go by these names.
    if (XGenerateMaterialNames(&model) != kXOk) return AFUNC_OK;

    if (RunNew(local) != CSERR_NONE) return AFUNC_OK;
    // Asked only after NEW, so that the name is the new object's and the surfaces are created for
    // it.
    const char *objectName = services.query->object();
    if (!objectName) return AFUNC_OK;

    Table<LWSurfaceID> surfaces;
    if (XCreateSurfaces(local, services, model, objectName, &surfaces) != kXOk) return AFUNC_OK;
    const int32_t built = XBuildMesh(local, &model);
    // The 2 that XBuildMesh returns when its edit does not begin equals AFUNC_BADGLOBAL and is
    // passed on; running out of memory, -2, ends the command quietly.
    if (built == AFUNC_BADGLOBAL) return AFUNC_BADGLOBAL;
    if (built != kXOk) return AFUNC_OK;
    return AttachMaps(local, services, model, surfaces);
}

}  // namespace

}  // namespace pmd

// The host's entry point. The work is handed to GuardActivation as a closure, and a null local is
// caught inside, by RunXLoader.
extern "C" int PMD_X_Loader(int version, GlobalFunc *global, void *local, void *) {
    return pmd::GuardActivation(version, LWMODCOMMAND_VERSION, 
        [&] { return pmd::RunXLoader(global, static_cast<const LWModCommand *>(local)); });
}
