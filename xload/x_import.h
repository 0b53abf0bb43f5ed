// The PMD_X_Loader command's parts: options panel, surfaces, mesh, textures.
#ifndef XLOAD_X_IMPORT_H
#define XLOAD_X_IMPORT_H

#include <cstddef>
#include <cstdint>

#include "host/lwhost.h"
#include "module/alloc.h"
#include "xload/x_model.h"

namespace pmd {

// Room for a composed texture path, its NUL included.
constexpr std::size_t kXPathSize = 264;

// Host services the command fetches at its start.
struct XServices {
    GlobalFunc *global;
    LWMessageFuncs *messages;
    LWStateQueryFuncs *query;
    LWFileReqFunc *fileRequest;
    LWTextureFuncs *textures;
    LWSurfaceFuncs *surfaces;
    LWImageList *images;
    LWDirInfoFunc *dirInfo;
};

// The options panel. Non-zero on OK, which fills both names (kXMapNameSize
// bytes each) and sets kXFlipV / kXUseVertexColors in flags as chosen;
// 0 on cancel or without a panel, which changes nothing.
int XAskOptions(GlobalFunc *global, const char *fileName, const char *directory, char *uvMapName,
                char *vcolMapName, uint32_t *flags);

// Paths to try for a texture name, in order; returns how many (0 to 2).
// A directory and the name are joined by a backslash unless the directory
// ends with a separator. Texts are Shift-JIS: characters, not bytes, are
// tested. Candidates that would not fit kXPathSize are left out.
int XTextureCandidates(const char *name, const char *lastDirectory, const char *imagesDirectory,
                       char candidates[2][kXPathSize]);
// The image of the first candidate that opens, loaded by the host; null
// when none opens or the host cannot load it.
LWImageID XResolveTexture(const XServices &services, const char *name);

// One surface per entry of the material lists, entries that name the same
// top-level material sharing one. 0, or -2 when the surface table cannot be made.
int32_t XCreateSurfaces(const LWModCommand *local, const XServices &services, const XModel &model,
                        const char *objectName, Table<LWSurfaceID> *surfaces);

// Points, maps and faces in one mesh edit. 0, 2 when the edit does not
// begin, -2 out of memory. Faces XFaceBuildable refuses are passed over.
// Flip V changes the model.
int32_t XBuildMesh(const LWModCommand *local, XModel *model);

}  // namespace pmd

#endif
