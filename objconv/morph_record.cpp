/*
 * Writes and reads lists of text lines for morphs, bone groups and the display order. An Append
 * function writes one line at out and returns its length without the terminator, so the caller
 * adds that to its position and the next line overwrites the terminator. A Next function moves the
 * caller's text pointer only after a whole line has been read, and returns false both at the end
 * and at a bad line.
 */
#include "objconv/morph_record.h"

#include <cstdio>
#include <cstring>

namespace pmd {

std::size_t AppendMorphRecord(char *out, bool first, bool empty, const char *name) {
    std::size_t length = std::strlen(name);
    // Keeps at most 24 bytes, the longest name NextMorphRecord accepts.
    if (length >= kSkinNameSize) length = kSkinNameSize - 1;
    char *at = out;
    if (!first) *at++ = '\n';
    at += std::snprintf(at, 8, "%c %u ", empty ? 'E' : 'M', static_cast<unsigned>(length));
    std::memcpy(at, name, length);
    at[length] = '\0';
    return static_cast<std::size_t>(at + length - out);
}

namespace {

// "<length> <bytes>" at *at, the length below limit; moves past it.
bool ReadCounted(const char **text, std::size_t limit, const char **bytes, std::size_t *count) {
    const char *at = *text;
    std::size_t length = 0;
    int digits = 0;
    // Three digits at most keep the length below 1000; a fourth fails the test for a blank.
    while (*at >= '0' && *at <= '9' && digits < 3) {
        length = 10 * length + static_cast<std::size_t>(*at++ - '0');
        ++digits;
    }
    if (digits == 0 || *at != ' ' || length >= limit) return false;
    ++at;
    // The count is checked against the real text before anything is handed out. Since names are
    // counted, they may hold blanks and line feeds.
    for (std::size_t k = 0; k < length; ++k)
        if (at[k] == '\0') return false;
    *bytes = at;
    *count = length;
    *text = at + length;
    return true;
}

}  // namespace

bool NextMorphRecord(const char **text, MorphRecordEntry *entry) {
    const char *at = *text;
    if (!at || !*at) return false;
    // Skipped only if present, so the first line and later ones read alike.
    if (*at == '\n') ++at;
    if ((at[0] != 'M' && at[0] != 'E') || at[1] != ' ') return false;
    entry->empty = at[0] == 'E';
    at += 2;
    if (!ReadCounted(&at, kSkinNameSize, &entry->name, &entry->length)) return false;
    *text = at;
    return true;
}

std::size_t AppendGroupRecord(char *out, bool first, const char *name, std::size_t length) {
    if (length > kGroupNameWidth) length = kGroupNameWidth;
    char *at = out;
    if (!first) *at++ = '\n';
    at += std::snprintf(at, 5, "%u ", static_cast<unsigned>(length));
    std::memcpy(at, name, length);
    at[length] = '\0';
    return static_cast<std::size_t>(at + length - out);
}

bool NextGroupRecord(const char **text, const char **name, std::size_t *length) {
    const char *at = *text;
    if (!at || !*at) return false;
    if (*at == '\n') ++at;
    // ReadCounted wants a length below its limit, so the 1 lets a full 50-byte name through.
    if (!ReadCounted(&at, kGroupNameWidth + 1, name, length)) return false;
    *text = at;
    return true;
}

std::size_t AppendDisplayRecord(char *out, bool first, uint32_t position, uint8_t group) {
    const int written = std::snprintf(out, kDisplayRecordLineSize + 1, "%s%u %u", first ? "" : "\n",
                                      static_cast<unsigned>(position), static_cast<unsigned>(group));
    return written > 0 ? static_cast<std::size_t>(written) : 0;
}

bool NextDisplayRecord(const char **text, uint32_t *position, uint32_t *group) {
    const char *at = *text;
    if (!at || !*at) return false;
    if (*at == '\n') ++at;
    uint64_t values[2] = {0, 0};
    for (int v = 0; v < 2; ++v) {
        if (v == 1 && *at++ != ' ') return false;
        int digits = 0;
        // Ten digits fit easily in 64 bits, so the test against UINT32_MAX sees the true value.
        while (*at >= '0' && *at <= '9' && digits < 10) {
            values[v] = 10 * values[v] + static_cast<uint64_t>(*at++ - '0');
            ++digits;
        }
        if (digits == 0 || values[v] > UINT32_MAX) return false;
    }
    // Refuses an eleventh digit or anything else after the group. A group above 255 still passes,
    // so its range is the caller's to check.
    if (*at != '\0' && *at != '\n') return false;
    *position = static_cast<uint32_t>(values[0]);
    *group = static_cast<uint32_t>(values[1]);
    *text = at;
    return true;
}

}  // namespace pmd
