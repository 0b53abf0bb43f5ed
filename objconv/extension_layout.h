// How the PMD extension sections (English names, toon textures, rigid
// bodies, joints) ride in a Modeler object: one layer after the marker
// layers, one single-point polygon per record, the record's values in
// polygon tags. The loader writes these texts, the exporter reads them.
#ifndef OBJCONV_EXTENSION_LAYOUT_H
#define OBJCONV_EXTENSION_LAYOUT_H

#include <climits>
#include <cstddef>
#include <cstdint>

#include "host/lwhost.h"
#include "objconv/object_layout.h"
#include "pmd/pmd_model.h"

namespace pmd {

// The layer's name: longer than any bone name, so the exporter never takes
// it for a bone's display layer, and neither "--" nor a digit and "_".
extern const char kLayerExtensionName[];  // "PMD extension sections"
bool IsExtensionLayerName(const char *name);

// Tags of the extension records. Names are the record's own bytes.
constexpr LWID kTagPMDH = LWID_('P', 'M', 'D', 'H');  // English flag and model name
constexpr LWID kTagPMDC = LWID_('P', 'M', 'D', 'C');  // English comment, as it is
constexpr LWID kTagPMDE = LWID_('P', 'M', 'D', 'E');  // an English name and what it names
constexpr LWID kTagPMDN = LWID_('P', 'M', 'D', 'N');  // a record's own (Japanese) name
constexpr LWID kTagPMDT = LWID_('P', 'M', 'D', 'T');  // a toon texture slot
constexpr LWID kTagPMDR = LWID_('P', 'M', 'D', 'R');  // a rigid body's values
constexpr LWID kTagPMDA = LWID_('P', 'M', 'D', 'A');  // the bone a rigid body is attached to
constexpr LWID kTagPMDJ = LWID_('P', 'M', 'D', 'J');  // a joint's values
// Beside "PMDA": the head of that bone when the file was loaded, and the
// bones above it then, nearest first. A rigid body whose bone is deleted
// follows the nearest of them that is left and keeps its place.
constexpr LWID kTagPMDU = LWID_('P', 'M', 'D', 'U');

// What an English name ("PMDE") belongs to; "PMDN" holds that one's name:
// the bone's name, the morph map's name ("%u_%s"), the group's name.
enum EnglishKind : char {
    kEnglishBone = 'B',
    kEnglishSkin = 'S',
    kEnglishGroup = 'G',
    kEnglishMaterial = 'M',  // a PMX material, by its surface's name; PMD has no room for it
};

// The first decimal field of a record's text whose value does not fit the
// file's field: it is refused, never wrapped. field is null while every
// field fits.
struct FieldRange {
    const char *field = nullptr;  // "group", "mask", "slot", ...
    uint32_t max = 0;             // the largest value the field takes
    bool bits = false;            // a float's eight hexadecimal digits, not a decimal
    char value[24] = {0};         // the digits as the text has them ("..." after 20)
};

// Texts of the form "<number> <name>": "PMDH" (flag, English model name),
// "PMDT" (slot 0-9, file name), "PMDA" (which of the bones of that name,
// 0 for the first, and the bone's name).
constexpr std::size_t kNumberedNameTextSize = 12 + 100 + 1;
void FormatNumberedName(char (&text)[kNumberedNameTextSize], uint32_t number, const char *name,
                        std::size_t length);
// The name after the number and one blank (empty when there is none); null
// when the text does not start with a number. A number above max (named
// field) is read as 0 and told in range, when given.
const char *ParseNumberedName(const char *text, uint32_t *number, uint32_t max = UINT32_MAX,
                              const char *field = "number", FieldRange *range = nullptr);

// "PMDE": "<kind> <occurrence> <English name>", occurrence counting the
// earlier records of the same kind and name.
constexpr std::size_t kEnglishNameTextSize = 2 + 12 + 50 + 1;
constexpr std::size_t kEnglishNameKept = kEnglishNameTextSize - 15;  // bytes of the name a text holds
void FormatEnglishName(char (&text)[kEnglishNameTextSize], EnglishKind kind, uint32_t occurrence,
                       const char *name, std::size_t length);
const char *ParseEnglishName(const char *text, char *kind, uint32_t *occurrence,
                             FieldRange *range = nullptr);

// "PMDR": the rigid body's number at loading (what joints name it by), then
// group, mask, shape, size, position, rotation, mass, linear and angular
// damping, restitution, friction, mode. "PMDJ": the numbers of its two
// rigid bodies, then position, rotation, the four limits and the two
// springs. Integers in decimal; floats as the eight hexadecimal digits of
// their bits, so that every value comes back as it was.
constexpr std::size_t kRigidBodyTextSize = 160;
constexpr std::size_t kJointTextSize = 240;
void FormatRigidBody(char (&text)[kRigidBodyTextSize], const PmdRigidBody &body, uint32_t number);
// Name and bone are not touched. Fields the text lacks read as 0; a field
// whose value does not fit reads as 0 and the first one is told in range.
void ParseRigidBody(const char *text, PmdRigidBody *body, uint32_t *number,
                    FieldRange *range = nullptr);
// bodyA and bodyB are written as given (the rigid bodies' numbers).
void FormatJoint(char (&text)[kJointTextSize], const PmdJoint &joint);
// False when the text does not name two rigid bodies. Other fields the text
// lacks read as 0; the name is not touched. Ranges as ParseRigidBody.
bool ParseJoint(const char *text, PmdJoint *joint, FieldRange *range = nullptr);

// "PMDU": the head's three floats, then "<occurrence> <length> <name>" per
// bone above, names being the bytes as they are.
constexpr std::size_t kBodyAncestorsMax = 64;
struct BodyAncestor {
    uint32_t occurrence;
    const char *name;  // not NUL-ended
    std::size_t length;
};
constexpr std::size_t kBodyBoneTextSize = 3 * 9 + kBodyAncestorsMax * (11 + 3 + kNameWidth + 1) + 1;
// At most kBodyAncestorsMax ancestors, names of at most kNameWidth bytes.
void FormatBodyBone(char (&text)[kBodyBoneTextSize], const float *head, const BodyAncestor *ancestors,
                    std::size_t count);
// False when the text holds no head. The names point into the text.
bool ParseBodyBone(const char *text, float *head, BodyAncestor (&ancestors)[kBodyAncestorsMax],
                   std::size_t *count);

// A name into a field of width bytes: the text, a terminator and 0xFD
// after it when shorter; a text as long as the field fills it without a
// terminator; a longer one is cut where no double-byte character is split.
void FillNameField(char *field, std::size_t width, const char *text);

// The standard toon texture of a slot: "toon01.bmp" ... "toon10.bmp",
// 0xFD-filled.
void StandardToonName(PmdToonName *toon, int slot);

// A name and which of the equal names it is, for matching records to
// bones, skins and groups whatever their order.
struct NameKey {
    const char *text;     // not NUL-ended
    uint32_t length;
    uint32_t occurrence;  // earlier keys of the same name
    uint32_t index;       // position in the caller's list
};
// Sorts the keys by name and, within a name, by index; sets occurrence.
void RankNameKeys(NameKey *keys, std::size_t count);
// The key of that name and occurrence among ranked keys, or null.
const NameKey *FindNameKey(const NameKey *keys, std::size_t count, const char *text,
                           std::size_t length, uint32_t occurrence);

}  // namespace pmd

#endif
