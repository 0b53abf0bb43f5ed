#include "objconv/object_layout.h"

#include <cstdio>
#include <cstring>

namespace pmd {

const char kLayerMeshName[] = "Model";
const char kLayerBonesName[] = "Bones";
const char kLayerMorphsName[] = "--\x95\x5C\x8F\xEE";  // --表情
const char kGroupLayerPrefix[] = "--";

const char kSurfaceBone[] = "Bone";
const char kSurfaceDefault[] = "Default";

const char kMapTexture[] = "Texture";
const char kMapEdgeLine[] = "PMDEdgeLine";
const char kMapNormal[] = "PMDNormal";

const char kBoneUpText[] = "0.000000 1.000000 0.000000";

std::size_t FieldLength(const char *field, std::size_t width) {
    const void *nul = std::memchr(field, 0, width);
    return nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - field) : width;
}

NameText FieldName(const char (&field)[kNameWidth]) {
    NameText name;
    const std::size_t length = FieldLength(field, kNameWidth);
    std::memcpy(name.text, field, length);
    name.text[length] = '\0';
    return name;
}

void FormatSurfaceName(char (&name)[kSurfaceNameSize], uint32_t index) {
    std::snprintf(name, sizeof name, "surf%03u", static_cast<unsigned>(index));
}

void FormatSkinName(char (&name)[kSkinNameSize], const PmdSkinHead &skin) {
    const int length = static_cast<int>(FieldLength(skin.name, kNameWidth));
    std::snprintf(name, sizeof name, "%u_%.*s", static_cast<unsigned>(skin.type), length,
                  skin.name);
}

void FormatGroupLayerName(char (&name)[kGroupLayerNameSize], const PmdBoneGroup &group) {
    std::size_t length = FieldLength(group.name, kGroupNameWidth);
    if (length > 0 && group.name[length - 1] == '\n') --length;
    std::memcpy(name, kGroupLayerPrefix, 2);
    std::memcpy(name + 2, group.name, length);
    name[2 + length] = '\0';
}

void EscapeComment(char (&escaped)[kEscapedCommentSize], const char (&comment)[kCommentWidth]) {
    const std::size_t length = FieldLength(comment, kCommentWidth);
    char *out = escaped;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = comment[i];
        if (c == '\n' || c == '\t') {
            *out++ = '\\';
            *out++ = c == '\n' ? 'n' : 't';
        } else {
            *out++ = c;
        }
    }
    *out = '\0';
}

}  // namespace pmd
