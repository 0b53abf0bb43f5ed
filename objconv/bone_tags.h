// The PMD data kept on skelegons as polygon tags, and the codec the bone
// tools use to read and write it inside a mesh edit.
#ifndef OBJCONV_BONE_TAGS_H
#define OBJCONV_BONE_TAGS_H

#include <cstddef>
#include <cstdint>

#include "host/lwhost.h"
#include "pmd/pmd_model.h"

namespace pmd {

constexpr LWID kTagPMDB = LWID_('P', 'M', 'D', 'B');  // parent, tip, type, refer
constexpr LWID kTagPMDK = LWID_('P', 'M', 'D', 'K');  // IK record head
constexpr LWID kTagPMDI = LWID_('P', 'M', 'D', 'I');  // IK chain list
constexpr LWID kTagPMDX = LWID_('P', 'M', 'D', 'X');  // bone index at the last numbering
constexpr LWID kTagCOLR = LWID_('C', 'O', 'L', 'R');  // skelegon colour
// The bone's ancestors at the last numbering, its parent first: what lets
// PMD_Bn_Refine hang a deleted bone's children on the bone above it.
constexpr LWID kTagPMDP = LWID_('P', 'M', 'D', 'P');
// On an IK controller: the file position of its "PMDK" record, and the
// further records of the file on the same controller.
constexpr LWID kTagPMDO = LWID_('P', 'M', 'D', 'O');
constexpr LWID kTagPMDL = LWID_('P', 'M', 'D', 'L');
// Skelegon tags Modeler's own skelegon tools keep.
constexpr LWID kTagBONE = LWID_('B', 'O', 'N', 'E');  // skelegon (bone) name
constexpr LWID kTagBNUP = LWID_('B', 'N', 'U', 'P');  // bone up vector
constexpr LWID kTagBNWT = LWID_('B', 'N', 'W', 'T');  // bone weight-map name

// Skelegon colours.
extern const char kColourBlue[];   // "Blue"
extern const char kColourOrange[]; // "Orang"
extern const char kColourBlack[];  // "Black"
extern const char kColourWhite[];  // "White"

// Bone-type labels, Shift-JIS, null-ended: the popup position is the type.
extern const char *const kBoneTypeLabels[9];

// Whether a bone of this type names a bone with its refer field. Types above
// 7 come from files and give the field a meaning of their own (type 9 keeps
// its rotation ratio there), so renumbering must leave it alone.
constexpr bool ReferNamesBone(uint8_t type) { return type <= 7; }

// 0: tag read; 1: absent (defaults parent -1, tip 0, type 0, refer 0).
int ReadBoneTag(const MeshEditOp *edit, PmdBone *bone, LWPolID polygon);
// 0: tag read; 1: absent (all five fields 0).
int ReadIkTag(const MeshEditOp *edit, PmdIkChainHead *ik, LWPolID polygon);
// Number of entries stored; -1 without tag; -2 when more than capacity.
int ReadChainTag(const MeshEditOp *edit, uint16_t *out, LWPolID polygon, uint8_t capacity);
// "PMDX". 0: read; 1: absent, or no number in it (index untouched).
int ReadBoneIndexTag(const MeshEditOp *edit, uint32_t *index, LWPolID polygon);
void WriteBoneTag(const MeshEditOp *edit, const PmdBone *bone, LWPolID polygon);
void WriteIkTag(const MeshEditOp *edit, const PmdIkChainHead *ik, LWPolID polygon);
// values[first .. end-1]; requires first < end. False when the text could
// not be allocated: the tag is then as it was.
bool WriteChainTag(const MeshEditOp *edit, const uint16_t *values, LWPolID polygon, int first,
                   int end);
// "%04X" of the index.
void WriteBoneIndexTag(const MeshEditOp *edit, uint32_t index, LWPolID polygon);

// The readers' parsing, for texts got through other host calls (the
// exporter's mesh info). Numbers are read as scanf's conversions read them,
// but kept modulo 2^32, so that a number too large for its field gives the
// same low bits on every leg. The first field that is not there ends the
// text: it and every later field read as 0.
void ParseBoneTag(const char *text, PmdBone *bone);
// The chain length is returned whole; ik->chainLength gets its low 8 bits.
uint32_t ParseIkTag(const char *text, PmdIkChainHead *ik);
// Entry k of a "PMDI" text, read at character 5k; requires 5k < strlen(text).
uint16_t ParseChainEntry(const char *text, std::size_t k);

// The text forms, for writers that set tags through other host calls (the
// loader's import request). Buffers hold the longest text of each form.
constexpr std::size_t kBoneTagTextSize = 24;    // "-32768 65535 255 65535"
constexpr std::size_t kIkTagTextSize = 80;      // 32-bit chain length, param2 of 47 chars
constexpr std::size_t kBoneIndexTextSize = 12;  // "%04X"
// "%hd %hu %u %hu"
void FormatBoneTag(char (&text)[kBoneTagTextSize], int16_t parent, uint16_t tip, uint8_t type,
                   uint16_t refer);
// "%hu %hu %u %hu %f"
void FormatIkTag(char (&text)[kIkTagTextSize], const PmdIkChainHead *ik);
// The same with the chain length whole, as PMD_IK_Param writes back what it read.
void FormatIkTag(char (&text)[kIkTagTextSize], const PmdIkChainHead *ik, uint32_t chainLength);
// "%04X " per entry, the last space dropped; text holds 5 * count bytes
// (at least 1: no entries give the empty text).
void FormatChainTag(char *text, const uint16_t *values, std::size_t count);
// "%04X": the "PMDX" text.
void FormatBoneIndexTag(char (&text)[kBoneIndexTextSize], uint32_t index);

// "PMDP": "%04X" per ancestor as in "PMDI", at most kMaxAncestors of them
// (deeper ones are not kept).
constexpr std::size_t kMaxAncestors = 64;
constexpr std::size_t kAncestorTextSize = 5 * kMaxAncestors;
// Bone's ancestors into path, parent first; parentOf(b) gives b's parent,
// negative or not below count for none. Stops at the bone itself (a loop).
template <class ParentOf>
std::size_t AncestorPath(uint16_t (&path)[kMaxAncestors], std::size_t bone, std::size_t count,
                         ParentOf parentOf) {
    std::size_t length = 0;
    long long up = parentOf(bone);
    while (length < kMaxAncestors && up >= 0 && static_cast<unsigned long long>(up) < count &&
           static_cast<std::size_t>(up) != bone) {
        path[length++] = static_cast<uint16_t>(up);
        up = parentOf(static_cast<std::size_t>(up));
    }
    return length;
}
// Entries read into path; 0 without tag.
std::size_t ReadAncestorTag(const MeshEditOp *edit, uint16_t (&path)[kMaxAncestors], LWPolID polygon);
// The tag's text for a path; none for an empty one.
void WriteAncestorTag(const MeshEditOp *edit, const uint16_t *path, std::size_t length, LWPolID polygon);

// "PMDO": a record's position among the file's IK records, "%u".
constexpr std::size_t kIkOrderTextSize = 12;
void FormatIkOrder(char (&text)[kIkOrderTextSize], uint32_t position);
// False when the text holds no number.
bool ParseIkOrder(const char *text, uint32_t *position);

// "PMDL": one line per record, "<position> <PMDK text>:<PMDI text>", the
// lines joined by line feeds.
struct IkListRecord {
    uint32_t position;
    PmdIkChainHead head;  // chainLength: the entries of chain
    uint16_t chain[255];
};
constexpr std::size_t kIkListLineSize = kIkOrderTextSize + kIkTagTextSize + 5 * 255 + 1;
// One line without its line feed, NUL-ended; returns its length (below
// kIkListLineSize).
std::size_t FormatIkListLine(char *out, uint32_t position, const PmdIkChainHead *head,
                             const uint16_t *chain, std::size_t count);
// Reads the line at *text and moves past it and its line feed. False at the
// end of the text and at a line without ':' (the rest is not read). As with
// "PMDK" and "PMDI", a chain length of 0 means no chain; otherwise the
// chain text decides how many entries there are.
bool NextIkListRecord(const char **text, IkListRecord *record);
// Lines of a "PMDL" text: an upper bound of the records it holds.
std::size_t CountIkListLines(const char *text);

}  // namespace pmd

#endif
