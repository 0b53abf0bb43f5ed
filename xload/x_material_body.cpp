// The lines of a Material block after its header line.
#include <cstdlib>
#include <cstring>

#include "xload/x_reader.h"
#include "xload/x_text.h"

namespace pmd {

namespace {

// "%f;%f;..." with count numbers; stops at the first that does not convert.
void ScanFloatList(const char *p, float *out, int count) {
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !XMatch(p, ';')) return;
        if (!XScanFloat(p, &out[i])) return;
    }
}

bool FirstWordIsTextureFilename(const char *line) {
    static const char kKeyword[] = "TextureFilename";
    while (XIsBlank(*line)) ++line;
    std::size_t length = 0;
    while (line[length] && !XIsBlank(line[length])) ++length;
    // Only the first kXWordSize - 1 characters of a word would be kept, so a
    // longer word can never be the keyword.
    if (length >= static_cast<std::size_t>(kXWordSize)) return false;
    return length == sizeof kKeyword - 1 && std::memcmp(line, kKeyword, length) == 0;
}

}  // namespace

int32_t XReadMaterialBodyFrom(XLineSource *source, XMaterial *material) {
    char line[kXMaterialReadSize + 1];
    XReadCounted(source, line, kXMaterialReadSize);
    ScanFloatList(line, material->faceColor, 4);
    XReadCounted(source, line, kXMaterialReadSize);
    material->power = static_cast<float>(std::strtod(line, nullptr));
    XReadCounted(source, line, kXMaterialReadSize);
    ScanFloatList(line, material->specular, 3);
    XReadCounted(source, line, kXMaterialReadSize);
    ScanFloatList(line, material->emissive, 3);

    for (;;) {
        int32_t length = XReadCounted(source, line, kXMaterialReadSize);
        if (length < 0) return kXEndInBlock;
        if (length == 0) continue;
        if (line[length - 1] == '}') return kXOk;
        if (!FirstWordIsTextureFilename(line)) continue;
        // The texture block: its quoted name, up to the block's closing brace.
        for (;;) {
            length = XReadCounted(source, line, kXMaterialReadSize);
            if (length < 0 || (length > 0 && line[length - 1] == '}')) break;
            if (length == 0) continue;
            const char *open = std::strchr(line, '"');
            if (!open) continue;
            const char *close = std::strchr(open + 1, '"');
            if (!close || close == open + 1) continue;
            char *copy = CopyText(open + 1, static_cast<std::size_t>(close - open - 1));
            if (!copy) return kXNoMemory;
            Release(material->textureFile);
            material->textureFile = copy;
        }
    }
}

int32_t XReadMaterialBody(std::FILE *file, XMaterial *material) {
    XLineSource source{file, 0};
    return XReadMaterialBodyFrom(&source, material);
}

}  // namespace pmd
