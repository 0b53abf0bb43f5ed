/*
 * Picks the base image out of a surface's texture field, and keeps each field in a text record
 * from which it can be read back byte for byte. TextureBasePart walks the parts between '*' and
 * uses IsSphereMapName to pass over sphere maps. AppendTextureRecord writes the lines that
 * FindTextureRecord parses, so the two state words, the single spaces and the two-digit length
 * limit must change in both together. Nothing is allocated: results are offsets or pointers into
 * the caller's text.
 */
#include "objconv/texture_fields.h"

#include <cstdio>
#include <cstring>

namespace pmd {
namespace {

const char kAttached[] = "image";
const char kNotAttached[] = "none";

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The word at text up to the next space; advances past the space.
bool Word(const char **text, const char **word, std::size_t *length) {
    const char *space = std::strchr(*text, ' ');
    // Without a space *text stays where it was, and the caller takes the line as malformed.
    if (!space) return false;
    *word = *text;
    *length = static_cast<std::size_t>(space - *text);
    *text = space + 1;
    return true;
}

bool Is(const char *word, std::size_t length, const char *text) {
    return length == std::strlen(text) && std::memcmp(word, text, length) == 0;
}

}  // namespace

bool IsSphereMapName(const char *name, std::size_t length) {
    if (length < 4 || name[length - 4] != '.') return false;
    const char a = Lower(name[length - 3]), b = Lower(name[length - 2]), c = Lower(name[length - 1]);
    return a == 's' && b == 'p' && (c == 'h' || c == 'a');
}

bool TextureBasePart(const char *field, std::size_t length, std::size_t *start,
                     std::size_t *partLength) {
    // '*' is never the second byte of a double-byte character.
    for (std::size_t from = 0; from < length;) {
        // For "face.sph*face.png" the first part (0 to 8) is a sphere map, so the search resumes
        // at 9 and yields start 9, length 8.
        const void *star = std::memchr(field + from, '*', length - from);
        const std::size_t end = star ? static_cast<std::size_t>(static_cast<const char *>(star) - field) : length;
        if (end > from && !IsSphereMapName(field + from, end - from)) {
            *start = from;
            *partLength = end - from;
            return true;
        }
        // Without a further '*' end equals length, so this step ends the loop.
        from = end + 1;
    }
    return false;
}

bool PathEndsWithName(const char *path, const char *name, std::size_t length) {
    if (!path || length == 0) return false;
    const std::size_t pathLength = std::strlen(path);
    if (pathLength < length) return false;
    const char *tail = path + pathLength - length;
    for (std::size_t i = 0; i < length; ++i) {
        if (IsSeparator(tail[i]) && IsSeparator(name[i])) continue;
        if (tail[i] != name[i]) return false;
    }
    // tail[-1] is read only when the name does not start the path. "C:face.png" ends with
    // "face.png", "myface.png" does not.
    return tail == path || IsSeparator(tail[-1]) || tail[-1] == ':';
}

std::size_t AppendTextureRecord(char *out, bool first, const char *surface, bool attached,
                                const char *field, std::size_t length) {
    if (length > kNameWidth) length = kNameWidth;
    char head[kSurfaceNameSize + sizeof " image 20 "];
    // At most 1 + 15 + 10 characters and the NUL, exactly the 27 bytes of head; the precision cuts
    // longer surface names.
    const int written = std::snprintf(head, sizeof head, "%s%.*s %s %u ", first ? "" : "\n",
                                      static_cast<int>(kSurfaceNameSize - 1), surface,
                                      attached ? kAttached : kNotAttached,
                                      static_cast<unsigned>(length));
    const std::size_t headLength = written > 0 ? static_cast<std::size_t>(written) : 0;
    std::memcpy(out, head, headLength);
    // Copied by length, since a field that fills its width has no NUL.
    std::memcpy(out + headLength, field, length);
    out[headLength + length] = '\0';
    return headLength + length;
}

bool FindTextureRecord(const char *text, const char *surface, TextureRecord *record) {
    if (!text || !surface) return false;
    while (*text) {
        const char *name = nullptr, *state = nullptr, *number = nullptr;
        std::size_t nameLength = 0, stateLength = 0, numberLength = 0;
        if (!Word(&text, &name, &nameLength) || !Word(&text, &state, &stateLength) ||
            !Word(&text, &number, &numberLength))
            return false;
        const bool attached = Is(state, stateLength, kAttached);
        if (!attached && !Is(state, stateLength, kNotAttached)) return false;
        if (numberLength == 0 || numberLength > 2) return false;
        std::size_t length = 0;
        for (std::size_t k = 0; k < numberLength; ++k) {
            if (number[k] < '0' || number[k] > '9') return false;
            length = 10 * length + static_cast<std::size_t>(number[k] - '0');
        }
        if (length > kNameWidth) return false;
        // Checked before text moves on, so that a length larger than what is left cannot carry it
        // past the terminator.
        for (std::size_t k = 0; k < length; ++k)
            if (text[k] == '\0') return false;
        const char *field = text;
        text += length;
        // The field is skipped by its length, so spaces or line feeds inside it do no harm; only
        // what follows it must end the line.
        if (*text != '\0' && *text != '\n') return false;
        if (Is(name, nameLength, surface)) {
            *record = TextureRecord{attached, field, length};
            return true;
        }
        if (*text == '\n') ++text;
    }
    return false;
}

}  // namespace pmd
