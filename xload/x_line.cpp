// Reading one line of an ".x" file and telling what it starts.
#include <cstring>

#include "platform/files.h"
#include "xload/x_reader.h"
#include "xload/x_text.h"

namespace pmd {

int32_t XReadLine(std::FILE *file, char *buffer, int32_t size) {
    if (size <= 0) return -1;
    if (!platform::ReadTextLine(buffer, size, file)) {
        buffer[0] = '\0';
        return -1;
    }
    const std::size_t length = std::strlen(buffer);
    // A line that starts with a NUL byte reads as an empty line.
    if (length == 0) return 0;
    buffer[length - 1] = '\0';
    return static_cast<int32_t>(length - 1);
}

int32_t XReadCounted(XLineSource *source, char *buffer, int32_t size) {
    const int32_t length = XReadLine(source->file, buffer, size);
    if (length >= 0) source->consumed += static_cast<uint64_t>(length) + 1;
    return length;
}

namespace {
bool WordIs(const char *word, std::size_t length, const char *expected) {
    return std::strlen(expected) == length && std::memcmp(word, expected, length) == 0;
}
}  // namespace

XLineKind XClassifyLine(const char *line) {
    const char *word = line;
    while (*word == ' ') ++word;
    const char *space = std::strchr(word, ' ');
    if (!space) return XLineKind::None;
    const std::size_t length = static_cast<std::size_t>(space - word);
    if (WordIs(word, length, "Mesh")) return XLineKind::Mesh;
    if (WordIs(word, length, "Material"))
        return space[1] == '{' ? XLineKind::InlineMaterial : XLineKind::NamedMaterial;
    if (WordIs(word, length, "MeshNormals")) return XLineKind::MeshNormals;
    if (WordIs(word, length, "MeshTextureCoords")) return XLineKind::TextureCoords;
    if (WordIs(word, length, "MeshMaterialList")) return XLineKind::MaterialList;
    if (WordIs(word, length, "MeshVertexColors")) return XLineKind::VertexColors;
    if (WordIs(word, length, "Header") || WordIs(word, length, "template"))
        return XLineKind::SkipBlock;
    return XLineKind::None;
}

}  // namespace pmd
