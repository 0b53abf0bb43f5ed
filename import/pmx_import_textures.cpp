// The materials' texture images: looked for beside the file and in the
// images folder, '\' and '/' alike; the ones found go on their surfaces
// after the object is done, the others are named in the closing message.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "import/import_context.h"
#include "import/pmx_import.h"
#include "module/services.h"
#include "objconv/pmx_layout.h"
#include "platform/files.h"

namespace pmd {

namespace {

LWImageID LoadIfThere(const LWImageList *images, const std::string &path) {
    std::FILE *file = platform::OpenFile(path.c_str(), "rb");
    if (!file) return nullptr;
    std::fclose(file);
    return images->load(path.c_str());
}

}  // namespace

void LoadPmxTextures(PmxImport &ctx, GlobalFunc *global) {
    const pmx::Model &m = *ctx.model;
    if (m.materials.empty()) return;
    const TextureServices services = GetTextureServices(global);
    if (!services.Complete()) {
        // Nothing can be attached: every texture a material names is told.
        for (const pmx::Material &material : m.materials) {
            const int32_t t = material.texture;
            if (t < 0 || static_cast<std::size_t>(t) >= m.textures.size() || m.textures[t].empty()) continue;
            const std::string path = Shown(m.textures[t]);
            if (std::find(ctx.unattachedTextures.begin(), ctx.unattachedTextures.end(), path) ==
                ctx.unattachedTextures.end())
                ctx.unattachedTextures.push_back(path);
        }
        // Taken now: nothing may throw once the object is done.
        for (const std::string &path : ctx.unattachedTextures)
            ctx.unattachedNames.push_back({path.data(), path.size()});
        return;
    }
    LWImageList *const images = services.images;
    LWDirInfoFunc *const dirInfo = services.dirInfo;
    ctx.textureFuncs = services.textures;
    ctx.surfaceFuncs = services.surfaces;
    ctx.images.assign(m.materials.size(), nullptr);

    const char *filename = ctx.request->filename;
    const std::string fileDir(filename, platform::DirectoryPartLength(filename));
    const char *imagesDir = dirInfo ? dirInfo("Images") : nullptr;
    std::vector<std::pair<int32_t, LWImageID>> loaded;
    for (std::size_t i = 0; i < m.materials.size(); ++i) {
        const int32_t t = m.materials[i].texture;
        if (t < 0 || static_cast<std::size_t>(t) >= m.textures.size() || m.textures[t].empty()) continue;
        // One load per file, however many materials use it.
        auto seen = std::find_if(loaded.begin(), loaded.end(),
                                 [t](const std::pair<int32_t, LWImageID> &p) { return p.first == t; });
        if (seen != loaded.end()) {
            ctx.images[i] = seen->second;
            continue;
        }
        // A path Shift-JIS cannot spell cannot be opened through the host.
        const std::string path = Shown(m.textures[t]);
        LWImageID image = nullptr;
        if (ShownExactly(m.textures[t])) {
            image = LoadIfThere(images, fileDir + path);
            if (!image && imagesDir) image = LoadIfThere(images, std::string(imagesDir) + "\\" + path);
        }
        loaded.emplace_back(t, image);
        ctx.images[i] = image;
        if (!image) ctx.missingTextures.push_back(path);
    }
}

void AttachPmxTextures(const PmxImport &ctx, const LWObjectFuncs *objects,
                       const LWStateQueryFuncs *query, const LWMessageFuncs *messages) {
    void *const uvMap = FindUvMap(objects, query);
    for (std::size_t i = 0; i < ctx.images.size(); ++i)
        if (ctx.images[i])
            AttachSurfaceImage(ctx.surfaceFuncs, ctx.textureFuncs, ctx.request->filename,
                               static_cast<uint32_t>(i), ctx.images[i], uvMap);
    WarnTexturesNotAttached(messages, "PMX Loader", ctx.unattachedNames.data(), ctx.unattachedNames.size());
}

}  // namespace pmd
