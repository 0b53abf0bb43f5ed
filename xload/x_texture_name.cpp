// Where a material's texture file is looked for.
#include <cstdio>
#include <cstring>

#include "module/services.h"
#include "platform/files.h"
#include "xload/x_import.h"

namespace pmd {

namespace {
// False when the composed path would not fit: such a path is never found.
bool Compose(char *out, const char *format, const char *first, const char *second) {
    const int length = std::snprintf(out, kXPathSize, format, first, second);
    return length >= 0 && static_cast<std::size_t>(length) < kXPathSize;
}
}  // namespace

int XTextureCandidates(const char *name, const char *lastDirectory, const char *imagesDirectory,
                       char candidates[2][kXPathSize]) {
    if (!name || std::strpbrk(name, "<>|*?/") || !std::strchr(name, '.')) return 0;
    int count = 0;
    if (name[0] && name[1] == ':') {
        if (Compose(candidates[count], "%s%s", name, "")) ++count;
        return count;
    }
    if (Compose(candidates[count], "%s%s", lastDirectory ? lastDirectory : "", name)) ++count;
    if (imagesDirectory && Compose(candidates[count], "%s\\%s", imagesDirectory, name)) ++count;
    return count;
}

LWImageID XResolveTexture(const XServices &services, const char *name) {
    char candidates[2][kXPathSize];
    const char *imagesDirectory = services.dirInfo ? services.dirInfo("Images") : nullptr;
    const int count = XTextureCandidates(name, LastUsedDirectory(), imagesDirectory, candidates);
    for (int i = 0; i < count; ++i) {
        // Backslashes in the name make subfolders, also on POSIX.
        std::FILE *file = platform::OpenFile(candidates[i], "rb");
        if (!file) continue;
        std::fclose(file);
        return services.images->load(candidates[i]);
    }
    return nullptr;
}

}  // namespace pmd
