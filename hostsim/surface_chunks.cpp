// Surface sub-chunks of the object file format (big-endian), as a loader
// hands them over: channel values and texture blocks. Every size is checked
// against the bytes that remain; whatever does not fit is ignored.
#include <cstring>

#include "hostsim/impl.h"
#include "host/lwtxtr.h"

namespace hostsim {

namespace {

constexpr LWID Id(const char (&s)[5]) { return LWID_(s[0], s[1], s[2], s[3]); }

// A bounded view of bytes.
struct Reader {
    const uint8_t *p;
    std::size_t size;
    std::size_t at = 0;

    std::size_t Left() const { return size - at; }
    uint32_t U4(std::size_t off) const {
        return (uint32_t(p[off]) << 24) | (uint32_t(p[off + 1]) << 16) |
               (uint32_t(p[off + 2]) << 8) | uint32_t(p[off + 3]);
    }
    uint16_t U2(std::size_t off) const { return uint16_t((p[off] << 8) | p[off + 1]); }
    float F4(std::size_t off) const {
        uint32_t bits = U4(off);
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
};

// One sub-chunk: id, data and its length (within the parent's bounds).
struct SubChunk {
    LWID id;
    const uint8_t *data;
    std::size_t size;
};

// Next sub-chunk of r; false at the end or when a header does not fit. A
// size that runs past the end is cut to what remains.
bool NextSubChunk(Reader &r, SubChunk *out) {
    if (r.Left() < 6) return false;
    out->id = r.U4(r.at);
    std::size_t size = r.U2(r.at + 4);
    r.at += 6;
    if (size > r.Left()) size = r.Left();
    out->data = r.p + r.at;
    out->size = size;
    r.at += size;
    if ((size & 1) && r.Left() > 0) ++r.at;  // pad byte
    return true;
}

// A NUL-ended name inside the data; without a NUL, the bytes up to the end.
std::string Text(const uint8_t *data, std::size_t size) {
    std::size_t n = 0;
    while (n < size && data[n]) ++n;
    return std::string(reinterpret_cast<const char *>(data), n);
}

// Length of an even-padded NUL-ended string (S0) within size.
std::size_t TextLength(const uint8_t *data, std::size_t size) {
    std::size_t n = 0;
    while (n < size && data[n]) ++n;
    n = n < size ? n + 1 : n;
    if ((n & 1) && n < size) ++n;
    return n;
}

void SetFloat(Surface &surface, const char *channel, double a, double b = 0, double c = 0) {
    // Three values always, so that readers of the first value and readers of a
    // colour both stay inside.
    surface.floats[channel] = {a, b, c};
}

// Header attributes of a block: CHAN, OPAC, ENAB, NEGA, AXIS.
void ReadBlockHeader(const SubChunk &header, TextureLayer &layer, LWID *channel) {
    Reader r{header.data, header.size};
    std::string ordinal = Text(r.p, r.size);
    layer.ordinal = ordinal.empty() ? 0 : static_cast<uint8_t>(ordinal[0]);
    r.at = TextLength(r.p, r.size);
    SubChunk sub;
    while (NextSubChunk(r, &sub)) {
        Reader s{sub.data, sub.size};
        if (sub.id == Id("CHAN") && sub.size >= 4)
            *channel = s.U4(0);
        else if (sub.id == Id("ENAB") && sub.size >= 2)
            layer.enabled = s.U2(0) != 0;
    }
}

void ReadBlock(Surface &surface, const SubChunk &block, const uint8_t *whole, std::size_t wholeSize) {
    Reader r{block.data, block.size};
    SubChunk header;
    if (!NextSubChunk(r, &header)) return;
    auto layer = std::make_unique<TextureLayer>();
    if (header.id == Id("PROC"))
        layer->type = TLT_PROC;
    else if (header.id == Id("IMAP"))
        layer->type = TLT_IMAGE;
    else if (header.id == Id("GRAD"))
        layer->type = TLT_GRAD;
    else
        return;  // shaders are not texture layers
    LWID channel = 0;
    ReadBlockHeader(header, *layer, &channel);
    SubChunk sub;
    while (NextSubChunk(r, &sub)) {
        Reader s{sub.data, sub.size};
        if (sub.id == Id("VALU")) {
            const std::size_t n = sub.size / 4 < 3 ? sub.size / 4 : 3;
            for (std::size_t i = 0; i < n; ++i) layer->value[i] = s.F4(4 * i);
            // A single value stands for a grey.
            if (n == 1) layer->value[1] = layer->value[2] = layer->value[0];
        } else if (sub.id == Id("FUNC")) {
            layer->procName = Text(sub.data, sub.size);
        } else if (sub.id == Id("PROJ") && sub.size >= 2) {
            layer->projection = s.U2(0);
        } else if (sub.id == Id("VMAP")) {
            layer->vmapName = Text(sub.data, sub.size);
        }
    }
    const char *name = SurfaceChannelName(channel);
    if (!name) return;
    layer->rawBlock.assign(whole, whole + wholeSize);
    surface.TextureOf(name, true)->InsertByOrdinal(std::move(layer));
}

}  // namespace

const char *SurfaceChannelName(LWID id) {
    switch (id) {
        case Id("COLR"): return SURF_COLR;
        case Id("DIFF"): return SURF_DIFF;
        case Id("LUMI"): return SURF_LUMI;
        case Id("SPEC"): return SURF_SPEC;
        case Id("GLOS"): return SURF_GLOS;
        case Id("TRAN"): return SURF_TRAN;
        case Id("REFL"): return "Reflectivity";
        case Id("TRNL"): return "Translucency";
        case Id("BUMP"): return "Bump";
        case Id("RIND"): return "IOR";
        default: return nullptr;
    }
}

LWID SurfaceChannelId(const std::string &channel) {
    for (LWID id : {Id("COLR"), Id("DIFF"), Id("LUMI"), Id("SPEC"), Id("GLOS"), Id("TRAN"),
                    Id("REFL"), Id("TRNL"), Id("BUMP"), Id("RIND")})
        if (channel == SurfaceChannelName(id)) return id;
    return 0;
}

void ApplySurfaceChunks(Surface &surface, const uint8_t *chunk, std::size_t size) {
    if (!chunk) return;
    Reader r{chunk, size};
    for (;;) {
        const std::size_t start = r.at;
        SubChunk sub;
        if (!NextSubChunk(r, &sub)) break;
        Reader s{sub.data, sub.size};
        switch (sub.id) {
            case Id("COLR"):
                if (sub.size >= 12) SetFloat(surface, SURF_COLR, s.F4(0), s.F4(4), s.F4(8));
                break;
            case Id("DIFF"):
            case Id("LUMI"):
            case Id("SPEC"):
            case Id("TRAN"):
            case Id("GLOS"):
            case Id("REFL"):
            case Id("TRNL"):
            case Id("BUMP"):
            case Id("RIND"):
                if (sub.size >= 4) SetFloat(surface, SurfaceChannelName(sub.id), s.F4(0));
                break;
            case Id("SMAN"):
                if (sub.size >= 4) SetFloat(surface, SURF_SMAN, s.F4(0));
                break;
            case Id("ALPH"):
                if (sub.size >= 6) {
                    surface.ints[SURF_ALPH] = s.U2(0);
                    SetFloat(surface, SURF_AVAL, s.F4(2));
                }
                break;
            case Id("BLOK"):
                ReadBlock(surface, sub, chunk + start, static_cast<std::size_t>(sub.data - chunk) -
                                                           start + sub.size);
                break;
            default:
                break;
        }
    }
}

}  // namespace hostsim
