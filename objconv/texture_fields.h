// Texture fields of PMD surfaces: the base colour image and sphere maps in
// one 20-byte name ("face.png*face.sph"), and the record the loader leaves
// in the object so that the exporter can write each field back as it was.
#ifndef OBJCONV_TEXTURE_FIELDS_H
#define OBJCONV_TEXTURE_FIELDS_H

#include <cstddef>

#include "host/lwhost.h"
#include "objconv/object_layout.h"

namespace pmd {

// On the polygon of layer 0: the texture field of every surface that had one.
constexpr LWID kTagPMDF = LWID_('P', 'M', 'D', 'F');

// A part of a field that names a sphere map (".sph" or ".spa", any case).
bool IsSphereMapName(const char *name, std::size_t length);
// The part of a field (between '*') that names the base colour image: the
// first one that is not empty and no sphere map. False when there is none.
bool TextureBasePart(const char *field, std::size_t length, std::size_t *start,
                     std::size_t *partLength);
// Whether a file path ends with the given relative name, '/' and '\' alike,
// the name starting the path or following a separator or a drive colon.
bool PathEndsWithName(const char *path, const char *name, std::size_t length);

// One line per surface, "<surface> image|none <length> <field bytes>":
// "image" when the loader attached the field's base image, "none" when it
// attached nothing. The length keeps the line apart from bytes of the field.
constexpr std::size_t kTextureRecordLineSize = kSurfaceNameSize + sizeof " image 20 " + kNameWidth;
// Appends a line (after a line feed unless out is at the start of the
// text); returns the bytes written, at most kTextureRecordLineSize, and
// keeps the text NUL-ended.
std::size_t AppendTextureRecord(char *out, bool first, const char *surface, bool attached,
                                const char *field, std::size_t length);

struct TextureRecord {
    bool attached;
    const char *field;  // inside the record text; not NUL-ended
    std::size_t length;
};
// The line of a surface in a record text. False when it has none; a text
// that does not have the form ends the search there.
bool FindTextureRecord(const char *text, const char *surface, TextureRecord *record);

}  // namespace pmd

#endif
