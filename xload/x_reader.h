// Reads ".x" text files by tokens, on any line layout.
#ifndef XLOAD_X_READER_H
#define XLOAD_X_READER_H

#include <cstdint>
#include <cstdio>

#include "xload/x_model.h"

namespace pmd {

// Reading sizes handed to XReadLine; buffers are one byte larger.
constexpr int kXHeaderReadSize = 31;
constexpr int kXBlockReadSize = 127;
constexpr int kXMaterialReadSize = 287;
constexpr int kXWordSize = 32;

enum class XLineKind {
    None,
    Mesh,
    InlineMaterial,
    NamedMaterial,
    MeshNormals,
    TextureCoords,
    MaterialList,
    VertexColors,
    Frame,
    FrameMatrix,
    SkipBlock,
};

// One line of at most size - 1 characters, Windows text-mode style; the last
// character read (the line feed, or whatever ended the piece) is removed.
// Returns the remaining length, -1 at end of file (the buffer is then empty).
int32_t XReadLine(std::FILE *file, char *buffer, int32_t size);

// By the line's first word; spaces and tabs are blanks alike.
XLineKind XClassifyLine(const char *line);

// The lines of a Material after its header, up to its closing brace. 0, -1
// at end of file, -2.
int32_t XReadMaterialBody(std::FILE *file, XMaterial *material);

// The whole file into a fresh model: every mesh, placed by its frames; the
// reader status (kX... constants). Blocks, matrices and lists read alike on
// any line layout. It reads ahead in large blocks, so the file is left at
// no particular place.
int32_t XReadFile(std::FILE *file, XModel *model);

}  // namespace pmd

#endif
