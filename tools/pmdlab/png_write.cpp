#include "tools/pmdlab/png_write.h"

// The library's own code, compiled here once (a system header: its warnings
// are not ours).
#define STB_IMAGE_WRITE_STATIC
#define STB_IMAGE_WRITE_IMPLEMENTATION
#define STBI_WRITE_NO_STDIO
#include <stb/stb_image_write.h>

namespace pmdlab {
namespace {

void Append(void *context, void *data, int size) {
    if (size > 0) static_cast<std::string *>(context)->append(static_cast<const char *>(data), static_cast<std::size_t>(size));
}

}  // namespace

std::string PngBytes(int width, int height, const uint8_t *rgb) {
    std::string bytes;
    if (width <= 0 || height <= 0 || !rgb) return bytes;
    if (!stbi_write_png_to_func(Append, &bytes, width, height, 3, rgb, width * 3)) bytes.clear();
    return bytes;
}

}  // namespace pmdlab
