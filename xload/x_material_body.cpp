// The lines of a Material block after its header line.
#include <cstdlib>
#include <cstring>

#include "xload/x_reader.h"
#include "xload/x_text.h"

namespace pmd {

namespace {

// "%f;%f;..." with kCount numbers; stops at the first that does not convert.
template <int kCount>
void ScanFloatList(const char *p, float (&out)[kCount]) {
    XScanFloats<false>(p, out);
}

// Writers differ in its case: "TextureFilename", "TextureFileName".
bool FirstWordIsTextureFilename(const char *line) {
    static const char kKeyword[] = "texturefilename";
    while (XIsBlank(*line)) ++line;
    std::size_t length = 0;
    while (line[length] && !XIsBlank(line[length])) ++length;
    // Only the first kXWordSize - 1 characters of a word would be kept, so a
    // longer word can never be the keyword.
    if (length >= static_cast<std::size_t>(kXWordSize) || length != sizeof kKeyword - 1) return false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = line[i];
        if ((c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c) != kKeyword[i]) return false;
    }
    return true;
}

// The text between the first two double quotes of a line, when there is
// any, replaces the name found so far. false when it cannot be stored.
bool TakeQuotedName(const char *line, XMaterial *material) {
    const char *open = std::strchr(line, '"');
    if (!open) return true;
    const char *close = std::strchr(open + 1, '"');
    if (!close || close == open + 1) return true;
    char *copy = CopyText(open + 1, static_cast<std::size_t>(close - open - 1));
    if (!copy) return false;
    Release(material->textureFile);
    material->textureFile = copy;
    return true;
}

}  // namespace

int32_t XReadMaterialBodyFrom(XLineSource *source, XMaterial *material) {
    // The header line has opened the body; it ends where its brace closes.
    const int64_t level = source->depth;
    char line[kXMaterialReadSize + 1];
    XReadCounted(source, line, kXMaterialReadSize);
    if (source->depth < level) return kXOk;
    ScanFloatList(line, material->faceColor);
    XReadCounted(source, line, kXMaterialReadSize);
    if (source->depth < level) return kXOk;
    material->power = static_cast<float>(std::strtod(line, nullptr));
    XReadCounted(source, line, kXMaterialReadSize);
    if (source->depth < level) return kXOk;
    ScanFloatList(line, material->specular);
    XReadCounted(source, line, kXMaterialReadSize);
    if (source->depth < level) return kXOk;
    ScanFloatList(line, material->emissive);

    // The texture block, from the line that opens it to the line that closes
    // it; its keyword line may leave the brace to the next line.
    int64_t texture = -1;
    bool keywordAlone = false;
    for (;;) {
        const int64_t before = source->depth;
        const int32_t length = XReadCounted(source, line, kXMaterialReadSize);
        if (length < 0) return kXEndInBlock;
        if (source->depth < level) return kXOk;
        if (keywordAlone) {
            keywordAlone = false;
            if (source->depth > before) texture = before;
        }
        if (texture < 0) {
            if (before != level || !FirstWordIsTextureFilename(line)) continue;
            if (source->depth > before) {
                texture = before;
            } else if (!std::strchr(line, '{')) {
                keywordAlone = true;
                continue;
            }
            // The name may stand on the keyword's line, the whole block too.
            if (!TakeQuotedName(line, material)) return kXNoMemory;
            continue;
        }
        if (!TakeQuotedName(line, material)) return kXNoMemory;
        if (source->depth <= texture) texture = -1;
    }
}

int32_t XReadMaterialBody(std::FILE *file, XMaterial *material) {
    XLineSource source{file, 0};
    return XReadMaterialBodyFrom(&source, material);
}

}  // namespace pmd
