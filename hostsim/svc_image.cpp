// "LW Image List 3" and "Directory Info".
#include <cstring>

#include "hostsim/impl.h"

namespace hostsim {

namespace {

Image *AsImage(LWImageID id) { return reinterpret_cast<Image *>(id); }

LWImageID First() {
    Host::Impl *impl = CurrentHost();
    if (!impl || impl->scene.images.empty()) return nullptr;
    return reinterpret_cast<LWImageID>(impl->scene.images.front().get());
}

LWImageID Next(LWImageID id) {
    Host::Impl *impl = CurrentHost();
    Image *image = AsImage(id);
    if (!impl || !image || image->index + 1 >= impl->scene.images.size()) return nullptr;
    return reinterpret_cast<LWImageID>(impl->scene.images[image->index + 1].get());
}

// The formats this host reads, told by their first bytes and checked for
// a header a reader could use; the file is not decoded further.
uint32_t Le(const uint8_t *b, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = (v << 8) | b[i];
    return v;
}
uint32_t Be32(const uint8_t *b) { return (uint32_t(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3]; }

bool IsPng(const uint8_t *h, std::size_t n, uint64_t size) {
    static const uint8_t sig[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    // Signature, IHDR (25 bytes), and room for an IDAT and an IEND chunk.
    if (n < 33 || size < 33 + 12 + 12 || std::memcmp(h, sig, 8) != 0) return false;
    if (Be32(h + 8) != 13 || std::memcmp(h + 12, "IHDR", 4) != 0) return false;
    const uint32_t w = Be32(h + 16), ht = Be32(h + 20);
    if (w == 0 || ht == 0 || w > 0x7FFFFFFFu || ht > 0x7FFFFFFFu) return false;
    const int depth = h[24], colour = h[25];
    const bool depthFits = (colour == 0 && (depth == 1 || depth == 2 || depth == 4 || depth == 8 || depth == 16)) ||
                           (colour == 3 && (depth == 1 || depth == 2 || depth == 4 || depth == 8)) ||
                           ((colour == 2 || colour == 4 || colour == 6) && (depth == 8 || depth == 16));
    return depthFits && h[26] == 0 && h[27] == 0 && h[28] <= 1;
}

bool IsBmp(const uint8_t *h, std::size_t n, uint64_t size) {
    if (n < 26 || h[0] != 'B' || h[1] != 'M') return false;
    const uint32_t offset = Le(h + 10, 4), info = Le(h + 14, 4);
    uint32_t w, ht, planes, bits;
    if (info == 12) {  // the OS/2 core header
        w = Le(h + 18, 2), ht = Le(h + 20, 2), planes = Le(h + 22, 2), bits = Le(h + 24, 2);
    } else if (info == 40 || info == 52 || info == 56 || info == 64 || info == 108 || info == 124) {
        if (n < 30) return false;
        // The height is signed (negative: top-down rows).
        w = Le(h + 18, 4), ht = Le(h + 22, 4), planes = Le(h + 26, 2), bits = Le(h + 28, 2);
        if (ht == 0x80000000u) return false;
        if (ht & 0x80000000u) ht = 0u - ht;
    } else {
        return false;
    }
    const bool bitsFit = bits == 1 || bits == 4 || bits == 8 || bits == 16 || bits == 24 || bits == 32;
    // The pixels start after both headers and inside the file.
    return w != 0 && w < 0x80000000u && ht != 0 && planes == 1 && bitsFit &&
           offset >= 14 + info && offset < size;
}

bool IsJpeg(const uint8_t *h, std::size_t n, uint64_t size) {
    if (n < 6 || h[0] != 0xFF || h[1] != 0xD8 || h[2] != 0xFF) return false;
    // The first segment after the start marker, whole inside the file.
    const int marker = h[3];
    const bool known = (marker >= 0xE0 && marker <= 0xEF) || marker == 0xDB || marker == 0xC4 ||
                       (marker >= 0xC0 && marker <= 0xC2) || marker == 0xFE || marker == 0xDD;
    const uint32_t length = (uint32_t(h[4]) << 8) | h[5];
    return known && length >= 2 && 4 + length <= size;
}

// A Targa file has no signature: its header must describe an image the
// file can hold, every field one a reader knows.
bool IsTga(const uint8_t *h, std::size_t n, uint64_t size) {
    if (n < 18) return false;
    const int idLength = h[0], mapType = h[1], type = h[2];
    const uint32_t mapLength = Le(h + 5, 2), mapBits = h[7];
    const uint32_t w = Le(h + 12, 2), ht = Le(h + 14, 2), bits = h[16], descriptor = h[17];
    const bool mapped = type == 1 || type == 9, truecolour = type == 2 || type == 10,
               grey = type == 3 || type == 11;
    if (!mapped && !truecolour && !grey) return false;
    if (w == 0 || ht == 0 || (descriptor & 0xC0) != 0 || (descriptor & 0x0F) > bits) return false;
    uint64_t mapBytes = 0;
    if (mapType == 1) {
        if (!mapped || mapLength == 0 ||
            (mapBits != 15 && mapBits != 16 && mapBits != 24 && mapBits != 32))
            return false;
        mapBytes = uint64_t(mapLength) * ((mapBits + 7) / 8);
    } else if (mapType != 0 || mapped) {
        return false;
    }
    const bool bitsFit = mapped ? (bits == 8 || bits == 16)
                         : truecolour ? (bits == 15 || bits == 16 || bits == 24 || bits == 32)
                                      : (bits == 8 || bits == 16);
    if (!bitsFit) return false;
    // Run-length pixels take at least a byte; plain ones all of theirs.
    const bool packed = type >= 9;
    const uint64_t pixels = packed ? 1 : uint64_t(w) * ht * ((bits + 7) / 8);
    return size >= 18 + uint64_t(idLength) + mapBytes + pixels;
}

// Whether the file is an image this host can load: an empty file, or one in
// a format it does not read, is not.
bool IsImageFile(std::FILE *file) {
    uint8_t head[64] = {0};
    const std::size_t n = std::fread(head, 1, sizeof head, file);
    if (std::fseek(file, 0, SEEK_END) != 0) return false;
    const long end = std::ftell(file);
    if (end <= 0) return false;
    const uint64_t size = static_cast<uint64_t>(end);
    return IsPng(head, n, size) || IsBmp(head, n, size) || IsJpeg(head, n, size) ||
           IsTga(head, n, size);
}

// Each load is a new image in the list, named after its file.
LWImageID Load(const char *path) {
    Host::Impl *impl = CurrentHost();
    if (!impl) return nullptr;
    LogCall(*impl, "image.load", [&] { return std::string(path ? path : "(null)"); });
    if (!path || !path[0]) return nullptr;
    std::FILE *file = OpenHostFile(path, "rb");
    if (!file) {
        impl->imageLoadFailures.push_back({path, "it does not open"});
        return nullptr;
    }
    const bool readable = IsImageFile(file);
    std::fclose(file);
    if (!readable) {
        impl->imageLoadFailures.push_back({path, "not an image this host reads"});
        return nullptr;
    }
    auto image = std::make_unique<Image>();
    const std::string full = path;
    image->name = FileNameOf(full);
    image->path = full;
    image->index = impl->scene.images.size();
    impl->scene.images.push_back(std::move(image));
    return reinterpret_cast<LWImageID>(impl->scene.images.back().get());
}

const char *Name(LWImageID id) { return id ? AsImage(id)->name.c_str() : nullptr; }
const char *Filename(LWImageID id, LWFrame) { return id ? AsImage(id)->path.c_str() : nullptr; }

const LWImageList g_answered = [] {
    LWImageList f{};
    f.first = HOST_ENTRY(First);
    f.next = HOST_ENTRY(Next);
    f.load = HOST_ENTRY(Load);
    f.name = HOST_ENTRY(Name);
    f.filename = HOST_ENTRY(Filename);
    return f;
}();
LWImageList g_images;

const char *DirInfo(const char *kind) {
    Host::Impl *impl = CurrentHost();
    if (!impl || !kind || std::string(kind) != "Images" || impl->imagesDirectory.empty())
        return nullptr;
    return impl->imagesDirectory.c_str();
}

}  // namespace

void InstallImageServices(Host::Impl &impl) {
    InstallTable(impl, LWIMAGELIST_GLOBAL, g_answered, g_images);
    LWDirInfoFunc *dirInfo = HOST_ENTRY(DirInfo);  // the host's signature, checked
    impl.services[LWDIRINFOFUNC_GLOBAL] = reinterpret_cast<void *>(dirInfo);
}

}  // namespace hostsim
