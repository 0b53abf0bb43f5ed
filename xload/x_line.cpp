// Reading one line of an ".x" file and telling what it starts.
#include <cstdint>
#include <cstring>

#include "platform/files.h"
#include "xload/x_reader.h"
#include "xload/x_text.h"

namespace pmd {

namespace {
// What XReadLine makes of a line as the line reader gave it (null: none).
int32_t TakeLine(const char *read, char *buffer, std::size_t length) {
    // No line leaves an empty string behind, so a caller that scans the buffer without looking at
    // the -1 still finds terminated text.
    if (!read) {
        buffer[0] = '\0';
        return -1;
    }
    // A line that starts with a NUL byte reads as an empty line.
    if (length == 0) return 0;
    // The last character goes, as a rule the newline: "}\n" has length 2, becomes "}" and returns
    // 1.
    buffer[length - 1] = '\0';
    return static_cast<int32_t>(length - 1);
}
}  // namespace

int32_t XReadLine(std::FILE *file, char *buffer, int32_t size) {
    if (size <= 0) return -1;
    const char *read = platform::ReadTextLine(buffer, size, file);
    return TakeLine(read, buffer, read ? std::strlen(buffer) : 0);
}

// Reads from the source's own line reader when it has one, else from its file. A failed read or a
// size of 0 or less returns -1 and leaves consumed and depth as they were, so callers may compare
// depth before and after a call to see a block open or close.
int32_t XReadCounted(XLineSource *source, char *buffer, int32_t size) {
    int32_t length = -1;
    if (!source->lines)
        length = XReadLine(source->file, buffer, size);
    else if (size > 0) {
        std::size_t text = 0;
        const char *read = source->lines->ReadLine(buffer, size, &text);
        length = TakeLine(read, buffer, text);
    }
    if (length >= 0) {
        // The 1 stands for the character TakeLine cut off, so a line "}\n" adds 2.
        source->consumed += static_cast<uint64_t>(length) + 1;
        source->depth += XBraceBalance(buffer, static_cast<std::size_t>(length));
    }
    return length;
}

// Net braces of one line, negative when it closes more than it opens. The quote state starts anew
// with each call. For example, "{" in quotes followed by { // } gives 1: the quoted brace is
// passed over, the next counts, and the comment hides the last.
int32_t XBraceBalanceFrom(const char *line, std::size_t length) {
    int32_t balance = 0;
    bool quoted = false;
    for (std::size_t i = 0; i < length; ++i) {
        const char c = line[i];
        if (!XSpecial(c)) continue;
        if (c == '"') {
            quoted = !quoted;
        } else if (quoted) {
            continue;
        } else if (c == '{') {
            ++balance;
        } else if (c == '}') {
            --balance;
        } else if (c == '#' || (c == '/' && i + 1 < length && line[i + 1] == '/')) {
            break;  // a comment runs to the end of the line
        }
    }
    return balance;
}

namespace {
bool WordIs(const char *word, std::size_t length, const char *expected) {
    return std::strlen(expected) == length && std::memcmp(word, expected, length) == 0;
}
}  // namespace

// Only the first word decides, and whitespace must follow it: "Mesh {" is a Mesh, while "Mesh{" or
// a lone "Mesh" is None.
XLineKind XClassifyLine(const char *line) {
    const char *word = line;
    while (XIsSpace(*word)) ++word;
    const char *end = word;
    while (*end && !XIsSpace(*end)) ++end;
    if (!*end) return XLineKind::None;
    // Whole words are compared, length first, so "MeshNormals" cannot match "Mesh" and the order
    // of the tests does not matter.
    const std::size_t length = static_cast<std::size_t>(end - word);
    if (WordIs(word, length, "Mesh")) return XLineKind::Mesh;
    if (WordIs(word, length, "Material")) {
        while (XIsSpace(*end)) ++end;
        // "Material {" is inline; "Material Red {" is named, and so is a line with nothing after
        // the whitespace.
        return *end == '{' ? XLineKind::InlineMaterial : XLineKind::NamedMaterial;
    }
    if (WordIs(word, length, "MeshNormals")) return XLineKind::MeshNormals;
    if (WordIs(word, length, "MeshTextureCoords")) return XLineKind::TextureCoords;
    if (WordIs(word, length, "MeshMaterialList")) return XLineKind::MaterialList;
    if (WordIs(word, length, "MeshVertexColors")) return XLineKind::VertexColors;
    if (WordIs(word, length, "Frame")) return XLineKind::Frame;
    if (WordIs(word, length, "FrameTransformMatrix")) return XLineKind::FrameMatrix;
    if (WordIs(word, length, "Header") || WordIs(word, length, "template"))
        return XLineKind::SkipBlock;
    return XLineKind::None;
}

}  // namespace pmd
