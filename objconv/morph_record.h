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

}  // namespace pmd

#endif
