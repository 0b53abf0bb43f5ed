// How a PMD model sits in a Modeler object: layers, surfaces, vertex maps and
// fixed tag texts. The loader writes these, the exporter and the bone tools
// read them back; all of them take the names from here.
#ifndef OBJCONV_OBJECT_LAYOUT_H
#define OBJCONV_OBJECT_LAYOUT_H

#include <cstddef>
#include <cstdint>

#include "pmd/pmd_model.h"

namespace pmd {

// Layer indices as the host's layer operation takes them (shown one higher).
constexpr int16_t kLayerHeader = 0;       // named after the model
constexpr int16_t kLayerMesh = 1;         // "Model"
constexpr int16_t kLayerBones = 2;        // "Bones"
constexpr int16_t kLayerMorphs = 3;       // "--表情"
constexpr int16_t kLayerFirstMarker = 4;  // skin-display, then bone-group layers

extern const char kLayerMeshName[];    // "Model"
extern const char kLayerBonesName[];   // "Bones"
extern const char kLayerMorphsName[];  // "--表情", Shift-JIS 2D 2D 95 5C 8F EE
extern const char kGroupLayerPrefix[]; // "--"

// Surfaces.
extern const char kSurfaceBone[];     // "Bone"
extern const char kSurfaceDefault[];  // "Default"
constexpr float kFixedGrey = 0.78431374f;  // 200 / 255, of "Bone" and "Default"

// Vertex maps of the mesh layer.
extern const char kMapTexture[];   // "TXUV", 2
extern const char kMapEdgeLine[];  // "WGHT", 1
extern const char kMapNormal[];    // "NORM", 3

// Fixed tag texts.
extern const char kBoneUpText[];  // "BNUP" of every skelegon

// Field widths of names in the file; a name filling its field has no NUL.
constexpr std::size_t kNameWidth = 20;
constexpr std::size_t kCommentWidth = 256;
constexpr std::size_t kGroupNameWidth = 50;

// Length of a fixed-width name: up to its NUL, at most the field width.
std::size_t FieldLength(const char *field, std::size_t width);

// A name field as a NUL-ended text.
struct NameText {
    char text[kNameWidth + 1];
};
NameText FieldName(const char (&field)[kNameWidth]);

// "surf%03u": surface 7 is surf007, surface 1000 surf1000.
constexpr std::size_t kSurfaceNameSize = 16;
void FormatSurfaceName(char (&name)[kSurfaceNameSize], uint32_t index);

// "%u_%s" from a skin's type and name: its morph map and display layer.
constexpr std::size_t kSkinNameSize = 4 + kNameWidth + 1;
void FormatSkinName(char (&name)[kSkinNameSize], const PmdSkinHead &skin);

// "--" and the group name, one trailing line feed dropped.
constexpr std::size_t kGroupLayerNameSize = 2 + kGroupNameWidth + 1;
void FormatGroupLayerName(char (&name)[kGroupLayerNameSize], const PmdBoneGroup &group);

// The first byte of a double-byte Shift-JIS character.
inline bool IsSjisLead(char c) {
    const unsigned char u = static_cast<unsigned char>(c);
    return (u >= 0x81 && u <= 0x9F) || (u >= 0xE0 && u <= 0xFC);
}
// How much of text (length bytes) to keep in limit bytes: all of it when it
// fits, otherwise the most whole characters, so that no cut leaves the first
// half of a double-byte character behind.
std::size_t SjisCutLength(const char *text, std::size_t length, std::size_t limit);

// The header comment with line feeds as "\n" and tabs as "\t", and a
// backslash that would read as the start of one of them (or of another
// backslash) doubled. Double-byte characters are copied whole: their second
// byte may be a backslash and is never read as one.
constexpr std::size_t kEscapedCommentSize = 2 * kCommentWidth + 1;
void EscapeComment(char (&escaped)[kEscapedCommentSize], const char (&comment)[kCommentWidth]);
// The reverse, into width bytes: at most width - 1 bytes of text (whole
// characters) and a terminator. A backslash before any other byte stays.
void DecodeComment(const char *text, char *comment, std::size_t width);

}  // namespace pmd

#endif
