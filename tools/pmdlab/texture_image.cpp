// Texture images for the pictures, decoded by Debian's stb_image.
#include <cstdio>
#include <vector>

#include "platform/files.h"
#include "tools/pmdlab/render.h"

// The library's own code, compiled here once (a system header: its warnings
// are not ours). Only the formats a PMD or LightWave texture comes in.
#define STB_IMAGE_STATIC
#define STB_IMAGE_IMPLEMENTATION
#define STBI_NO_STDIO
#define STBI_ONLY_PNG
#define STBI_ONLY_BMP
#define STBI_ONLY_TGA
#define STBI_ONLY_JPEG
#define STBI_MAX_DIMENSIONS 8192
#include <stb/stb_image.h>

namespace pmdlab {
namespace {

// A texture file larger than this is no texture we draw.
constexpr long kMaxTextureFile = 64L << 20;

bool ReadWhole(const std::string &path, std::vector<unsigned char> *bytes) {
    std::FILE *file = platform::OpenFile(path.c_str(), "rb");
    if (!file) return false;
    bool ok = platform::IsRegularFile(file) && std::fseek(file, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(file) : -1;
    ok = ok && size > 0 && size <= kMaxTextureFile && std::fseek(file, 0, SEEK_SET) == 0;
    if (ok) {
        bytes->resize(static_cast<std::size_t>(size));
        ok = std::fread(bytes->data(), 1, bytes->size(), file) == bytes->size();
    }
    std::fclose(file);
    return ok;
}

}  // namespace

bool DecodeTexture(const std::string &path, TextureImage *image) {
    std::vector<unsigned char> bytes;
    if (!ReadWhole(path, &bytes)) return false;
    const int length = static_cast<int>(bytes.size());
    int w = 0, h = 0, channels = 0;
    // The header first: a file may claim a size it would take gigabytes to hold.
    if (!stbi_info_from_memory(bytes.data(), length, &w, &h, &channels)) return false;
    if (w <= 0 || h <= 0 || w > kMaxTextureSide || h > kMaxTextureSide) return false;
    unsigned char *pixels = stbi_load_from_memory(bytes.data(), length, &w, &h, &channels, 3);
    if (!pixels) return false;
    image->width = w;
    image->height = h;
    image->rgb.assign(pixels, pixels + static_cast<std::size_t>(w) * h * 3);
    stbi_image_free(pixels);
    return true;
}

}  // namespace pmdlab
