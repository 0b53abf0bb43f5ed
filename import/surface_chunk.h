// The surface description the loader hands to the host: object-file
// surface sub-chunks, big-endian.
#ifndef IMPORT_SURFACE_CHUNK_H
#define IMPORT_SURFACE_CHUNK_H

#include <cstddef>
#include <cstdint>

#include "pmd/pmd_model.h"

namespace pmd {

constexpr std::size_t kFixedColourChunkSize = 20;
constexpr std::size_t kSurfaceChunkSize = 496;
constexpr std::size_t kTextureBlockSize = 196;

// The colour of "Bone" and "Default": 200/255 grey.
extern const uint8_t kFixedColourChunk[kFixedColourChunkSize];
// A disabled "Value" procedural on the colour channel; ordinal and colour
// are filled in per block.
extern const uint8_t kTextureBlockTemplate[kTextureBlockSize];

// toonIndex * 10 + edgeFlag, modulo 256, as a fraction of 255.
float SurfaceAlphaValue(uint8_t toonIndex, uint8_t edgeFlag);
void BuildSurfaceChunk(const PmdSurface &surface, uint8_t (&chunk)[kSurfaceChunkSize]);

}  // namespace pmd

#endif
