/*
 * Supplies the fixed layer, surface and map names and turns fixed-width PMD fields into C strings.
 * FieldLength bounds the reading of fields that may lack a terminator. EscapeComment and
 * DecodeComment are a pair and, like the cutting of long names, step over double-byte characters
 * whole.
 */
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
    // A field filled to its end has no NUL; its length is then the width, and nothing beyond it is
    // read.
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
    // Three digits are a minimum: 7 gives "surf007", 1000 gives "surf1000".
    std::snprintf(name, sizeof name, "surf%03u", static_cast<unsigned>(index));
}

void FormatSkinName(char (&name)[kSkinNameSize], const PmdSkinHead &skin) {
    const int length = static_cast<int>(FieldLength(skin.name, kNameWidth));
    // The precision stops the reading at the field's end even without a NUL.
    std::snprintf(name, sizeof name, "%u_%.*s", static_cast<unsigned>(skin.type), length,
                  skin.name);
}

void FormatGroupLayerName(char (&name)[kGroupLayerNameSize], const PmdBoneGroup &group) {
    std::size_t length = FieldLength(group.name, kGroupNameWidth);
    // Drops one line feed at the end, so it does not get into the layer name.
    if (length > 0 && group.name[length - 1] == '\n') --length;
    std::memcpy(name, kGroupLayerPrefix, 2);
    std::memcpy(name + 2, group.name, length);
    name[2 + length] = '\0';
}

std::size_t SjisCutLength(const char *text, std::size_t length, std::size_t limit) {
    if (length <= limit) return length;
    std::size_t at = 0;
    while (at < limit) {
        // A lead byte with nothing after it counts as a single character. With two double-byte
        // characters and a limit of 3, the second would end at 4, so the cut is at 2.
        const std::size_t step = IsSjisLead(text[at]) && at + 1 < length ? 2 : 1;
        if (at + step > limit) break;
        at += step;
    }
    return at;
}

namespace {

// What follows a backslash that the decoder would take as an escape.
bool EscapeFollows(char c) { return c == 'n' || c == 't' || c == '\\' || c == '\n' || c == '\t'; }

}  // namespace

void EscapeComment(char (&escaped)[kEscapedCommentSize], const char (&comment)[kCommentWidth]) {
    const std::size_t length = FieldLength(comment, kCommentWidth);
    char *out = escaped;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = comment[i];
        // The second byte of a Shift-JIS character can be 0x5C, the backslash, so the pair is
        // copied before escapes are considered. A lone backslash is doubled only where the decoder
        // would otherwise read an escape.
        if (IsSjisLead(c) && i + 1 < length) {
            *out++ = c;
            *out++ = comment[++i];
        } else if (c == '\n' || c == '\t') {
            *out++ = '\\';
            *out++ = c == '\n' ? 'n' : 't';
        } else if (c == '\\' && i + 1 < length && EscapeFollows(comment[i + 1])) {
            *out++ = '\\';
            *out++ = '\\';
        } else {
            *out++ = c;
        }
    }
    *out = '\0';
}

void DecodeComment(const char *text, char *comment, std::size_t width) {
    // One byte is kept for the terminator, so width must be at least 1.
    const std::size_t room = width - 1;
    std::size_t out = 0;
    for (std::size_t in = 0; text[in];) {
        char c = text[in];
        if (IsSjisLead(c) && text[in + 1]) {
            // A pair that does not fit whole ends the text, so no half character is stored.
            if (out + 2 > room) break;
            comment[out++] = c;
            comment[out++] = text[in + 1];
            in += 2;
            continue;
        }
        std::size_t used = 1;
        if (c == '\\') {
            const char next = text[in + 1];
            // Before another character the backslash stands for itself and takes one byte, which
            // matches what EscapeComment leaves single.
            if (next == 'n' || next == 't' || next == '\\') {
                c = next == 'n' ? '\n' : next == 't' ? '\t' : '\\';
                used = 2;
            }
        }
        if (out + 1 > room) break;
        comment[out++] = c;
        in += used;
    }
    comment[out] = '\0';
}

}  // namespace pmd
