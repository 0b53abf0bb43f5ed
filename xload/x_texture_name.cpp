// Where a material's texture file is looked for.
#include <cstdio>
#include <cstring>

#include "module/services.h"
#include "platform/files.h"
#include "xload/x_import.h"

namespace pmd {

namespace {

// Bytes of the Shift-JIS character at text: a lead byte and the byte after it.
std::size_t SjisCharLength(const char *text) {
    const unsigned char c = static_cast<unsigned char>(text[0]);
    const bool lead = (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC);
    return lead && text[1] ? 2 : 1;
}

// Whether a character of the set stands in the text (a second byte of a
// double-byte character is none of them, even 0x7C '|').
bool HasCharOf(const char *text, const char *set) {
    for (; *text; text += SjisCharLength(text))
        if (std::strchr(set, *text) && SjisCharLength(text) == 1) return true;
    return false;
}

bool EndsWithSeparator(const char *text) {
    const char *last = nullptr;
    for (; *text; text += SjisCharLength(text)) last = text;
    return last && SjisCharLength(last) == 1 && (*last == '\\' || *last == '/');
}

// directory + separator + name; false when the path would not fit, and
// such a path is never found.
bool Join(char *out, const char *directory, const char *name) {
    const char *separator = !*directory || EndsWithSeparator(directory) ? "" : "\\";
    const int length = std::snprintf(out, kXPathSize, "%s%s%s", directory, separator, name);
    return length >= 0 && static_cast<std::size_t>(length) < kXPathSize;
}

}  // namespace

int XTextureCandidates(const char *name, const char *lastDirectory, const char *imagesDirectory,
                       char candidates[2][kXPathSize]) {
    if (!name || HasCharOf(name, "<>|*?/") || !HasCharOf(name, ".")) return 0;
    int count = 0;
    if (name[0] && name[1] == ':') {
        if (Join(candidates[count], "", name)) ++count;
        return count;
    }
    if (Join(candidates[count], lastDirectory ? lastDirectory : "", name)) ++count;
    if (imagesDirectory && Join(candidates[count], imagesDirectory, name)) ++count;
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
