// PNG encoding by Debian's stb_image_write.
#ifndef TOOLS_PMDLAB_PNG_WRITE_H
#define TOOLS_PMDLAB_PNG_WRITE_H

#include <cstdint>
#include <string>

namespace pmdlab {

// An RGB picture (rows from the top, three bytes a pixel) as PNG bytes;
// empty when it cannot be encoded.
std::string PngBytes(int width, int height, const uint8_t *rgb);

}  // namespace pmdlab

#endif
