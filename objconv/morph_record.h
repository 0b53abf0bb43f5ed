// "PMDM" on the polygon of layer 0: the file's morphs in their order, so
// that an export writes them back in it. Object files keep no map without
// values, so a morph that moves no point rides here alone.
#ifndef OBJCONV_MORPH_RECORD_H
#define OBJCONV_MORPH_RECORD_H

#include <cstddef>
#include <cstdint>

#include "host/lwhost.h"
#include "objconv/object_layout.h"

namespace pmd {

constexpr LWID kTagPMDM = LWID_('P', 'M', 'D', 'M');

// One line per morph: "M" (moves points) or "E" (moves none), blank, the
// map name's length, blank, its bytes; lines joined by line feeds.
constexpr std::size_t kMorphRecordLineSize = 2 + 3 + 1 + kSkinNameSize;

struct MorphRecordEntry {
    bool empty;
    const char *name;  // the morph map's name, not NUL-ended
    std::size_t length;
};

// Appends a line (with the line feed before it unless first); returns the
// bytes written, at most kMorphRecordLineSize, NUL-ended.
std::size_t AppendMorphRecord(char *out, bool first, bool empty, const char *name);
// Reads the entry at *text and moves past it; false at the end or at a line
// that does not read (the rest is not read).
bool NextMorphRecord(const char **text, MorphRecordEntry *entry);

// "PMDG" on the same polygon: the bone groups' names as the file had them
// (their bytes up to the terminator), in the file's order, when one of them
// is not the name and the line feed an export gives every group. One line
// each: the length, blank, the bytes.
constexpr LWID kTagPMDG = LWID_('P', 'M', 'D', 'G');
constexpr std::size_t kGroupRecordLineSize = 1 + 3 + 1 + kGroupNameWidth + 1;
std::size_t AppendGroupRecord(char *out, bool first, const char *name, std::size_t length);
bool NextGroupRecord(const char **text, const char **name, std::size_t *length);

// "PMDD" on the same polygon: the bone display list's order, when it is
// not the order of the marker layers (every group's members after its
// header). One line per entry in the file's order: its position among the
// entries in layer order, blank, its group.
constexpr LWID kTagPMDD = LWID_('P', 'M', 'D', 'D');
constexpr std::size_t kDisplayRecordLineSize = 1 + 10 + 1 + 3 + 1;
std::size_t AppendDisplayRecord(char *out, bool first, uint32_t position, uint8_t group);
bool NextDisplayRecord(const char **text, uint32_t *position, uint32_t *group);

}  // namespace pmd

#endif
