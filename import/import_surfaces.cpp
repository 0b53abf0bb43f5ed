// Surfaces before the layers, texture images after the object is done.
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "import/import_context.h"
#include "import/surface_chunk.h"
#include "module/services.h"
#include "objconv/texture_fields.h"
#include "platform/files.h"

namespace pmd {

void DefineSurfaces(const ImportContext &ctx) {
    LWObjectImport *req = ctx.request;
    // The host only reads the chunk; its declaration is not const.
    void *fixedColour = const_cast<uint8_t *>(kFixedColourChunk);
    // Both fixed surfaces share one constant chunk and do not depend on the model, so they exist
    // even when it has no surfaces.
    req->surface(req->data, kSurfaceBone, nullptr, static_cast<int>(kFixedColourChunkSize),
                 fixedColour);
    req->surface(req->data, kSurfaceDefault, nullptr, static_cast<int>(kFixedColourChunkSize),
                 fixedColour);
    uint8_t chunk[kSurfaceChunkSize];
    char name[kSurfaceNameSize];
    for (uint32_t i = 0; i < ctx.model->surfaceCount; ++i) {
        BuildSurfaceChunk(ctx.model->surfaces[i], chunk);
        // The name comes from the surface's index alone. AddTriangles, BuildTextureRecord and
        // AttachSurfaceImage form it from the same index, so a change of numbering has to be made
        // in all of them.
        FormatSurfaceName(name, i);
        req->surface(req->data, name, nullptr, static_cast<int>(kSurfaceChunkSize), chunk);
    }
}

namespace {

// Loads directory + name when that file opens; null otherwise.
LWImageID LoadCandidate(const LWImageList *images, char *path, std::size_t dirLength,
                        const char *name, std::size_t nameLength) {
    // The caller's buffer holds the directory in its first dirLength characters and needs room for
    // the name and a terminator. With "C:\m\" (5) and "a.bmp" (5) the terminator goes to index 10.
    // The directory stays intact, so the buffer serves the next name as well.
    std::memcpy(path + dirLength, name, nameLength);
    path[dirLength + nameLength] = '\0';
    // The trial opening keeps images->load from being asked for a file that is not there.
    std::FILE *file = platform::OpenFile(path, "rb");
    if (!file) return nullptr;
    std::fclose(file);
    return images->load(path);
}

}  // namespace

// Sizes the record for BuildTextureRecord by counting the fields with the same length test that
// function uses, so every line it appends has its room.
bool ImportContext::AllocateTextureRecord() {
    const PmdModel &m = *model;
    std::size_t fields = 0;
    for (uint32_t i = 0; i < m.surfaceCount; ++i)
        if (FieldLength(m.surfaces[i].textureName, kNameWidth) > 0) ++fields;
    // Without texture names the record stays empty, which is success and not a failure; the later
    // steps check for it.
    if (fields == 0) return true;
    constexpr std::size_t kLine = kTextureRecordLineSize + 1;
    // The bound keeps fields * kLine + 1 from wrapping. The extra 1 is for the terminator.
    return fields < (SIZE_MAX - 1) / kLine && textureRecord.Allocate(fields * kLine + 1);
}

void LoadTextures(ImportContext &ctx, GlobalFunc *global) {
    const PmdModel &model = *ctx.model;
    if (model.surfaceCount == 0) return;
    const TextureServices services = GetTextureServices(global);
    // Without these nothing can be loaded or attached; the object stays as it
    // is, and the loader says which textures it could not attach.
    if (!services.Complete()) {
        // Read later by TellUnattachedTextures, which names the textures to the user.
        ctx.textureServicesMissing = true;
        return;
    }
    LWImageList *const images = services.images;
    LWDirInfoFunc *const dirInfo = services.dirInfo;

    // The directory part of the file name, and the images directory with a
    // backslash after it (none when the host does not say).
    const char *filename = ctx.request->filename;
    const std::size_t fileDirLength = platform::DirectoryPartLength(filename);
    const char *imagesDir = dirInfo ? dirInfo("Images") : nullptr;
    // The + 1 counts the backslash: "C:\Images" has 9 characters, giving 10, and the backslash is
    // written at index 9. A length of 0 means there is no such directory.
    const std::size_t imagesDirLength = imagesDir ? std::strlen(imagesDir) + 1 : 0;
    const std::size_t longestDir = fileDirLength > imagesDirLength ? fileDirLength : imagesDirLength;
    Table<char> fileDir, imageDirPath;
    // A name is part of a field, so kNameWidth + 1 holds the longest one and its terminator. On
    // failure ctx.textures stays empty and nothing is attached later.
    if (!fileDir.Allocate(fileDirLength + kNameWidth + 1)) return;
    std::memcpy(fileDir.data(), filename, fileDirLength);
    if (imagesDir) {
        if (!imageDirPath.Allocate(longestDir + kNameWidth + 1)) return;
        std::memcpy(imageDirPath.data(), imagesDir, imagesDirLength - 1);
        imageDirPath[imagesDirLength - 1] = '\\';
    }
    if (!ctx.textures.Allocate(model.surfaceCount)) return;
    // Set only once the table is allocated, so a table that is not empty implies that both
    // function sets are there. AttachTextures relies on this.
    ctx.textureFuncs = services.textures;
    ctx.surfaceFuncs = services.surfaces;

    // The base colour image of each field; sphere maps are not attached.
    for (uint32_t i = 0; i < model.surfaceCount; ++i) {
        const char *field = model.surfaces[i].textureName;
        std::size_t start = 0, nameLength = 0;
        if (!TextureBasePart(field, FieldLength(field, kNameWidth), &start, &nameLength)) continue;
        const char *name = field + start;
        // The object's own directory is tried first and wins over the images directory when both
        // hold the file.
        LWImageID image = LoadCandidate(images, fileDir.data(), fileDirLength, name, nameLength);
        if (!image && imagesDir)
            image = LoadCandidate(images, imageDirPath.data(), imagesDirLength, name, nameLength);
        // May be null when neither directory gave an image; the slot then counts as not attached.
        ctx.textures[i] = image;
    }
}

TextureServices GetTextureServices(GlobalFunc *global) {
    return TextureServices{GetTextureFuncs(global), GetSurfaceFuncs(global), GetImageList(global),
                           GetDirInfo(global)};
}

// Measures the message first and fills it in a second pass, so both loops must agree on what each
// name takes. If memory runs out, no warning is shown.
void WarnTexturesNotAttached(const LWMessageFuncs *messages, const char *title,
                             const TextureName *names, std::size_t count) {
    if (count == 0 || !messages || !messages->warning) return;
    static const char kHead[] = "Textures not attached: ";
    // The sizeof includes the terminator, so room starts at 24. Names of 5 and 7 characters make
    // it 40, of which 38 are used, since the first name has no separator before it.
    std::size_t room = sizeof kHead;
    for (std::size_t k = 0; k < count; ++k) {
        if (names[k].length > SIZE_MAX - room - 2) return;
        room += names[k].length + 2;
    }
    Table<char> text;
    if (!text.Allocate(room)) return;
    char *out = text.data();
    std::memcpy(out, kHead, sizeof kHead - 1);
    out += sizeof kHead - 1;
    for (std::size_t k = 0; k < count; ++k) {
        if (k) {
            *out++ = ',';
            *out++ = ' ';
        }
        // Copied by length, because a name points into its field and need not end in a null.
        std::memcpy(out, names[k].text, names[k].length);
        out += names[k].length;
    }
    *out = '\0';
    messages->warning(title, text.data());
}

void TellUnattachedTextures(const ImportContext &ctx, const LWMessageFuncs *messages) {
    const PmdModel &model = *ctx.model;
    // Speaks only when the host services were missing. A texture whose file was not found is not
    // reported here.
    if (!ctx.textureServicesMissing) return;
    Table<TextureName> names;
    if (!names.Allocate(model.surfaceCount)) return;
    std::size_t count = 0;
    for (uint32_t i = 0; i < model.surfaceCount; ++i) {
        const char *field = model.surfaces[i].textureName;
        std::size_t start = 0, nameLength = 0;
        // The same test as in LoadTextures, so the list holds just the names it would have tried.
        // A name used by two surfaces is listed twice.
        if (!TextureBasePart(field, FieldLength(field, kNameWidth), &start, &nameLength)) continue;
        names[count++] = TextureName{field + start, nameLength};
    }
    WarnTexturesNotAttached(messages, "PMD Loader", names.data(), count);
}

void BuildTextureRecord(ImportContext &ctx) {
    const PmdModel &model = *ctx.model;
    if (ctx.textureRecord.empty()) return;
    char *out = ctx.textureRecord.data();
    // Leaves a valid empty string if no line follows; BuildHeaderLayer looks at this first
    // character before it writes the tag.
    out[0] = '\0';
    char name[kSurfaceNameSize];
    for (uint32_t i = 0; i < model.surfaceCount; ++i) {
        const char *field = model.surfaces[i].textureName;
        const std::size_t length = FieldLength(field, kNameWidth);
        if (length == 0) continue;
        FormatSurfaceName(name, i);
        // The table is empty when LoadTextures gave up early, and then every texture is recorded
        // as not attached.
        const bool attached = !ctx.textures.empty() && ctx.textures[i];
        // Moves on by what was appended; out still being at the start marks the first line.
        out += AppendTextureRecord(out, out == ctx.textureRecord.data(), name, attached, field, length);
    }
}

void *FindUvMap(const LWObjectFuncs *objects, const LWStateQueryFuncs *query) {
    if (!objects || !query) return nullptr;
    // A negative index means there is no current object, and the result is then null like that of
    // each other failure here.
    const int object = FindCurrentObject(query, objects);
    if (object < 0) return nullptr;
    LWMeshInfo *mesh = objects->layerMesh(object, 0);
    if (!mesh) return nullptr;
    // Looks for the type and name under which AddVertices created the map, so these must change
    // together.
    void *map = mesh->pntVLookup ? mesh->pntVLookup(mesh, LWVMAP_TXUV, kMapTexture) : nullptr;
    // Runs whether or not the map was found; a return added between layerMesh and this line would
    // leave the mesh info unreleased.
    if (mesh->destroy) mesh->destroy(mesh);
    return map;
}

void AttachSurfaceImage(LWSurfaceFuncs *surfaces, LWTextureFuncs *textures, const char *filename,
                        uint32_t surfaceIndex, LWImageID image, void *uvMap) {
    char surfName[kSurfaceNameSize];
    FormatSurfaceName(surfName, surfaceIndex);
    // The file name narrows the search to this object's surfaces, as other loaded objects can have
    // surfaces of the same name. The first match is used.
    LWSurfaceID *found = surfaces->byName(surfName, filename);
    if (!found || !found[0]) return;
    LWTextureID texture = surfaces->getTex(found[0], SURF_COLR);
    if (!texture) return;
    // The checks before this one leave the surface as it was; from here on it has a new image
    // layer.
    LWTLayerID layer = textures->layerAdd(texture, TLT_IMAGE);
    if (!layer) return;
    int projection = TXPRJ_UVMAP;
    // The parameters are passed by address, hence the local variables for the map and the
    // projection.
    void *map = uvMap;
    textures->setParam(layer, TXTAG_IMAGE, &image);
    textures->setParam(layer, TXTAG_PROJ, &projection);
    textures->setParam(layer, TXTAG_VMAP, &map);
}

void AttachTextures(const ImportContext &ctx, const LWObjectFuncs *objects,
                    const LWStateQueryFuncs *query) {
    const PmdModel &model = *ctx.model;
    // Looked up once and shared by all surfaces. The object must already exist in the host, or
    // there is no map to find.
    void *const uvMap = FindUvMap(objects, query);
    if (model.surfaceCount == 0 || ctx.textures.empty()) return;
    for (uint32_t i = 0; i < model.surfaceCount; ++i)
        if (ctx.textures[i])
            AttachSurfaceImage(ctx.surfaceFuncs, ctx.textureFuncs, ctx.request->filename, i,
                               ctx.textures[i], uvMap);
}

}  // namespace pmd
