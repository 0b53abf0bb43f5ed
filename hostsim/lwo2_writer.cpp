/*
 * Builds the whole object file in memory and only then puts it on disk. Small helpers append
 * big-endian values to a byte vector; Chunk and SubChunk wrap a finished vector with its id, size
 * and pad byte, so a size is known before it is written. ObjectFile first collects the tag texts
 * and images, because polygons and surfaces refer to them by number, then writes the layers, the
 * clips and the surfaces. What the format cannot hold is thrown as Unwritable from the helpers or
 * ObjectFile and becomes an error text in SaveLwo2.
 */
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <new>
#include <set>

#include "host/lwtxtr.h"
#include "hostsim/impl.h"
#include "hostsim/lwo2.h"
#include "platform/files.h"
#include "platform/replace_file.h"

namespace hostsim {
namespace {

using Bytes = std::vector<uint8_t>;

// What the object holds but the format cannot; SaveLwo2 turns it into its error.
struct Unwritable {
    std::string why;
};

void U2(Bytes &b, uint16_t v) {
    b.push_back(static_cast<uint8_t>(v >> 8));
    b.push_back(static_cast<uint8_t>(v));
}
void U4(Bytes &b, uint32_t v) {
    U2(b, static_cast<uint16_t>(v >> 16));
    U2(b, static_cast<uint16_t>(v));
}
void F4(Bytes &b, float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    U4(b, v);
}
void Id(Bytes &b, LWID id) { U4(b, id); }
// Takes exactly four bytes and needs no NUL after them; ReorderedBlock passes a pointer into the
// middle of raw block bytes.
void Id(Bytes &b, const char *id) { b.insert(b.end(), id, id + 4); }
// The two-byte form stops below 0xFF00, because a first byte of FF tells a reader to expect four
// bytes: 65279 is written FE FF, and 65280 is written FF 00 FF 00.
void Vx(Bytes &b, uint32_t i) {
    if (i > 0xFFFFFF) throw Unwritable{"more than 16777215 points or polygons in a layer"};
    if (i < 0xFF00) U2(b, static_cast<uint16_t>(i));
    else U4(b, i | 0xFF000000u);
}
// A text ends at its first NUL: the bytes after it could not be read back.
void S0(Bytes &b, const std::string &s) {
    const std::size_t n = std::min(s.size(), std::strlen(s.c_str()));
    b.insert(b.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    b.push_back(0);
    // "wood" with its NUL makes 5 bytes and gets a pad byte; "chair" makes 6 and gets none.
    if ((n + 1) & 1) b.push_back(0);
}
void Chunk(Bytes &out, const char *id, const Bytes &data) {
    if (data.size() > 0xFFFFFFF0u) throw Unwritable{std::string(id, 4) + " chunk too large"};
    Id(out, id);
    // The size leaves out the pad byte; a reader sees that the size is odd and skips one byte
    // more. SubChunk does the same with a 16-bit size.
    U4(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}
void SubChunk(Bytes &out, const char *id, const Bytes &data) {
    if (data.size() > 0xFFFF)
        throw Unwritable{std::string(id, 4) + " sub-chunk longer than 65535 bytes"};
    Id(out, id);
    U2(out, static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

// Null when the channel is absent or holds fewer than need values, so a result that is not null
// can be indexed up to need - 1. It points into the surface and is not a copy.
const double *Floats(const Surface &s, const char *channel, std::size_t need) {
    auto it = s.floats.find(channel);
    return it != s.floats.end() && it->second.size() >= need ? it->second.data() : nullptr;
}

// An image's file name as the object file keeps it: relative to the object's
// folder when it lies there or below (both compared in their absolute,
// canonical spelling), otherwise absolute in the neutral form
// ("C:dir/file.png", '/' between the parts).
std::string ClipName(const std::string &image, const std::string &objectPath) {
    char rest[platform::kMaxPath];
    if (platform::PathBelowDirectoryOf(image.c_str(), objectPath.c_str(), rest, sizeof rest))
        return rest;
    // A name from the root keeps its spelling; a relative one is made absolute.
    const bool rooted = (!image.empty() && (image[0] == '/' || image[0] == '\\')) ||
                        (image.size() >= 2 && std::isalpha(static_cast<unsigned char>(image[0])) &&
                         image[1] == ':');
    char absolute[platform::kMaxPath];
    std::string name = !rooted && platform::AbsolutePath(image.c_str(), absolute, sizeof absolute)
                           ? std::string(absolute)
                           : image;
    // The neutral form has no separator after the colon: "C:\tex\wood.png" becomes
    // "C:tex\wood.png" here and "C:tex/wood.png" below. The reader's ImagePath puts the separator
    // back.
    if (name.size() >= 3 && name[1] == ':' && (name[2] == '/' || name[2] == '\\')) name.erase(2, 1);
    // Steps by whole characters, because the second byte of a Shift-JIS character can be 0x5C, the
    // code of the backslash; replacing that byte would spoil the name.
    for (std::size_t i = 0; i < name.size(); i += platform::ShiftJisCharLength(name.c_str() + i))
        if (name[i] == '\\') name[i] = '/';
    return name;
}

// Texture blocks of the object file, by kind.
Bytes BlockHeader(const char *channel, const std::string &ordinal, bool enabled) {
    // The ordinal has to come first: ReadImageBlock and ReorderedBlock both take the text at the
    // start of the header before they go on to its sub-chunks. The callers wrap the result as IMAP
    // or PROC.
    Bytes header, v;
    S0(header, ordinal);
    Id(v, channel);
    SubChunk(header, "CHAN", v);
    v.clear();
    // Opacity 1.0 with envelope index 0. An index of 0 takes two bytes as a Vx, so U2 writes the
    // same bytes.
    U2(v, 0), F4(v, 1.0f), U2(v, 0);
    SubChunk(header, "OPAC", v);
    v.clear();
    U2(v, enabled ? 1 : 0);
    SubChunk(header, "ENAB", v);
    v.clear();
    U2(v, 0);
    SubChunk(header, "NEGA", v);
    return header;
}

// One neutral mapping for both kinds of block, with centre and rotation 0 and size 1; nothing from
// the layer goes into it.
Bytes TextureMapping() {
    Bytes tmap, v;
    for (const char *id : {"CNTR", "SIZE", "ROTA"}) {
        v.clear();
        const float f = std::strcmp(id, "SIZE") == 0 ? 1.0f : 0.0f;
        F4(v, f), F4(v, f), F4(v, f), U2(v, 0);
        SubChunk(tmap, id, v);
    }
    v.clear();
    U2(v, 0), F4(v, 0), F4(v, 0), F4(v, 0), U2(v, 0);
    SubChunk(tmap, "FALL", v);
    v.clear();
    S0(v, "");
    SubChunk(tmap, "OREF", v);
    v.clear();
    U2(v, 0);
    SubChunk(tmap, "CSYS", v);
    return tmap;
}

Bytes ProceduralBlock(const TextureLayer &layer, const char *channel, const std::string &ordinal) {
    Bytes block, v;
    SubChunk(block, "PROC", BlockHeader(channel, ordinal, layer.enabled));
    SubChunk(block, "TMAP", TextureMapping());
    U2(v, 2);
    SubChunk(block, "AXIS", v);
    v.clear();
    for (double c : layer.value) F4(v, static_cast<float>(c));
    SubChunk(block, "VALU", v);
    v.clear();
    S0(v, layer.procName.empty() ? "Value" : layer.procName);
    SubChunk(block, "FUNC", v);
    return block;
}

Bytes ImageBlock(const TextureLayer &layer, const char *channel, const std::string &ordinal,
                 const std::map<const Image *, uint32_t> &clips) {
    Bytes block, v;
    SubChunk(block, "IMAP", BlockHeader(channel, ordinal, layer.enabled));
    SubChunk(block, "TMAP", TextureMapping());
    U2(v, static_cast<uint16_t>(layer.projection));
    SubChunk(block, "PROJ", v);
    v.clear();
    U2(v, 2);
    SubChunk(block, "AXIS", v);
    // A layer without an image gets no IMAG sub-chunk, while the rest of its block is still
    // written.
    auto clip = layer.image ? clips.find(layer.image) : clips.end();
    if (clip != clips.end()) {
        v.clear();
        Vx(v, clip->second);
        SubChunk(block, "IMAG", v);
    }
    v.clear();
    U2(v, 1), U2(v, 1);
    SubChunk(block, "WRAP", v);
    // The linked map's present name goes before the remembered one, so a renamed map is written
    // under its new name. The remembered name serves when no map is linked.
    const std::string vmapName = layer.vmap ? layer.vmap->name : layer.vmapName;
    if (!vmapName.empty()) {
        v.clear();
        S0(v, vmapName);
        SubChunk(block, "VMAP", v);
    }
    return block;
}

// A block as a file or the loader gave it (the BLOK sub-chunk without its
// pad) under a new ordinal, the rest as it was; empty when it does not parse.
Bytes ReorderedBlock(const std::vector<uint8_t> &raw, const std::string &ordinal) {
    // Bytes 0 to 3 hold BLOK, 4 and 5 its size, 6 to 9 the header's id, 10 and 11 the header's
    // size, and the ordinal text starts at 12. The lambda checks no bounds, so the test for 12
    // bytes must come before its first call.
    auto u2 = [&](std::size_t at) { return static_cast<std::size_t>(raw[at] << 8 | raw[at + 1]); };
    if (raw.size() < 12 || std::memcmp(raw.data(), "BLOK", 4) != 0) return Bytes();
    const std::size_t blockEnd = std::min(raw.size(), 6 + u2(4));
    const std::size_t headerSize = u2(10);
    const std::size_t headerEnd = 12 + headerSize;
    if (headerEnd > blockEnd) return Bytes();
    std::size_t at = 12;
    while (at < headerEnd && raw[at]) ++at;
    if (at >= headerEnd) return Bytes();
    // A one-byte ordinal has its NUL at 13 and fills 2 bytes, so at becomes 14. A two-byte one has
    // its NUL at 14 and needs a pad after its 3 bytes, so at becomes 16.
    at += 1 + ((at - 12 + 1) & 1);  // the old ordinal and its pad
    if (at > headerEnd) return Bytes();
    Bytes header, block;
    S0(header, ordinal);
    header.insert(header.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
                  raw.begin() + static_cast<std::ptrdiff_t>(headerEnd));
    // The header's size is worked out anew, since the old ordinal may have had another length.
    // BLOK and its size are not put back; SurfaceChunk wraps the result itself.
    SubChunk(block, reinterpret_cast<const char *>(raw.data() + 6), header);
    const std::size_t rest = headerEnd + (headerSize & 1);
    if (rest < blockEnd)
        block.insert(block.end(), raw.begin() + static_cast<std::ptrdiff_t>(rest),
                     raw.begin() + static_cast<std::ptrdiff_t>(blockEnd));
    // An odd end is a last attribute without its pad, which belongs inside.
    if (block.size() & 1) block.push_back(0);
    return block;
}

Bytes SurfaceChunk(const Surface &s, const std::map<const Image *, uint32_t> &clips) {
    Bytes d, v;
    S0(d, s.name);
    S0(d, "");
    if (const double *c = Floats(s, SURF_COLR, 3)) {
        for (int i = 0; i < 3; ++i) F4(v, static_cast<float>(c[i]));
        U2(v, 0);
        SubChunk(d, "COLR", v);
    }
    // These share one layout, a float and an envelope index of 0. A channel the surface holds no
    // value for is left out.
    for (const char *id : {"DIFF", "LUMI", "SPEC", "REFL", "TRAN", "TRNL", "GLOS", "BUMP", "RIND"}) {
        const char *channel = SurfaceChannelName(LWID_(id[0], id[1], id[2], id[3]));
        if (const double *f = Floats(s, channel, 1)) {
            v.clear();
            F4(v, static_cast<float>(f[0]));
            U2(v, 0);
            SubChunk(d, id, v);
        }
    }
    if (const double *f = Floats(s, SURF_SMAN, 1)) {
        v.clear();
        F4(v, static_cast<float>(f[0]));
        SubChunk(d, "SMAN", v);
    }
    auto alpha = s.ints.find(SURF_ALPH);
    if (alpha != s.ints.end()) {
        // The mode is written even without a value, which then goes out as 0 so that the sub-chunk
        // keeps its full length.
        const double *f = Floats(s, SURF_AVAL, 1);
        v.clear();
        U2(v, static_cast<uint16_t>(alpha->second));
        F4(v, f ? static_cast<float>(f[0]) : 0.0f);
        SubChunk(d, "ALPH", v);
    }
    if (!s.colorVMapName.empty()) {
        v.clear();
        F4(v, 1.0f), U2(v, 0), Id(v, s.colorVMapType ? s.colorVMapType : LWVMAP_RGBA);
        S0(v, s.colorVMapName);
        SubChunk(d, "VCOL", v);
    }
    for (const auto &entry : s.textures) {
        const LWID id = SurfaceChannelId(entry.first);
        if (!id || !entry.second) continue;
        char channel[5];
        for (int k = 0; k < 4; ++k) channel[k] = static_cast<char>(id >> (24 - 8 * k));
        channel[4] = 0;
        // Readers order a channel's blocks by ordinal: they rise in layer order,
        // from the layer's own one where it does, and none is empty.
        int last = 0;
        // Ordinals 0x80, 0x80 and 0x20 are written as 0x80, 0x81 and 0x82. As last starts at 0, an
        // ordinal of 0 becomes 1; a zero byte would end the text at once.
        for (const auto &layer : entry.second->layers) {
            int ordinal = layer->ordinal;
            if (ordinal <= last) ordinal = last + 1;
            // The ordinal is a single byte, so the room depends on where the layers start: from
            // 0x80 on, 128 of them fit.
            if (ordinal > 0xFF) throw Unwritable{"more texture layers than ordinals on " + s.name};
            last = ordinal;
            const std::string text(1, static_cast<char>(ordinal));
            Bytes block;
            if (layer->type == TLT_IMAGE) {
                block = ImageBlock(*layer, channel, text, clips);
            } else {
                // Other kinds go back as the file or the loader gave them.
                block = ReorderedBlock(layer->rawBlock, text);
                // Without usable raw bytes a procedural layer is built from its own fields. A
                // layer of another kind is then left out, as its block stays empty.
                if (block.empty() && layer->type == TLT_PROC)
                    block = ProceduralBlock(*layer, channel, text);
            }
            if (!block.empty()) SubChunk(d, "BLOK", block);
        }
    }
    return d;
}

// Through a temporary beside the file: a failed save leaves what was there.
bool SaveBytes(const Bytes &file, const std::string &path, std::string *error) {
    switch (platform::ReplaceFileWith(path.c_str(), file.data(), file.size())) {
        case platform::ReplaceStatus::kOk: return true;
        case platform::ReplaceStatus::kRefused:
            *error = "cannot save " + path + ": it is read-only or not a file";
            return false;
        case platform::ReplaceStatus::kCannotCreate: *error = "cannot create " + path; return false;
        case platform::ReplaceStatus::kWriteFailed:
            *error = "cannot write " + path + " (the disk may be full); it is as it was";
            return false;
        case platform::ReplaceStatus::kCannotReplace: *error = "cannot replace " + path; return false;
    }
    return false;
}

Bytes ObjectFile(const Object &object, const std::string &path) {
    // Every tag text, once; the empty one last, where a reader that drops
    // empty texts shifts no other (a bone without a name keeps its weights).
    std::vector<std::string> tags;
    std::map<std::string, uint16_t> tagIndex;
    int emptyTag = -1;
    bool anyEmpty = false;
    // Runs in two passes. The first, before TAGS is written, collects the texts and ignores the
    // result; an empty text gives -1 there. The second, for PTAG, finds the texts in place and
    // gets their final numbers, with emptyTag set by then.
    auto tagOf = [&](const std::string &text) -> int {
        if (text.empty() || !text[0]) {  // a text ends at its first NUL
            anyEmpty = true;
            return emptyTag;
        }
        auto it = tagIndex.find(text);
        if (it != tagIndex.end()) return it->second;
        if (tags.size() >= 0xFFFF) throw Unwritable{"more than 65535 tag texts"};
        tagIndex[text] = static_cast<uint16_t>(tags.size());
        tags.push_back(text);
        return static_cast<int>(tags.size() - 1);
    };
    for (const auto &layer : object.layers)
        if (layer.second.exists)
            for (const Polygon *p : layer.second.polygons)
                for (const auto &tag : p->tags) tagOf(tag.second);
    if (anyEmpty) {
        if (tags.size() >= 0xFFFF) throw Unwritable{"more than 65535 tag texts"};
        // Each text that is not empty has its number by now, so none can come after this one.
        emptyTag = static_cast<int>(tags.size());
        tags.emplace_back();
    }

    std::map<const Image *, uint32_t> clips;
    std::vector<const Image *> clipOrder;
    for (const auto &s : object.surfaces)
        for (const auto &tex : s->textures)
            if (tex.second)
                for (const auto &layer : tex.second->layers)
                    if (layer->type == TLT_IMAGE && layer->image && !clips.count(layer->image)) {
                        // Clip numbers start at 1, so number n stands at clipOrder[n - 1], which
                        // the CLIP loop below relies on. The map is sorted by address; the vector
                        // is what keeps the order of first use.
                        clips[layer->image] = static_cast<uint32_t>(clipOrder.size() + 1);
                        clipOrder.push_back(layer->image);
                    }

    Bytes body;
    Id(body, "LWO2");
    Bytes d;
    for (const auto &t : tags) S0(d, t);
    if (!tags.empty()) Chunk(body, "TAGS", d);

    for (const auto &entry : object.layers) {
        const Layer &layer = entry.second;
        if (!layer.exists) continue;
        // 0xFFFF stays free because the reader takes it in the parent field as no parent.
        if (entry.first < 0 || entry.first > 0xFFFE) throw Unwritable{"a layer number above 65534"};
        d.clear();
        U2(d, static_cast<uint16_t>(entry.first));
        U2(d, 0);
        for (float f : layer.pivot) F4(d, f);
        S0(d, layer.name);
        if (layer.parent >= 0 && layer.parent <= 0xFFFE) U2(d, static_cast<uint16_t>(layer.parent));
        Chunk(body, "LAYR", d);

        // Point numbers start at 0 in each layer and follow the order in PNTS; VMAP, POLS and VMAD
        // below take their numbers from this map.
        std::unordered_map<const Point *, uint32_t> pointIndex;
        d.clear();
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        for (const Point *p : layer.points) {
            const uint32_t index = static_cast<uint32_t>(pointIndex.size());
            // A point listed twice is written once and uses up no second number: for A, B, A, C
            // the numbers are A 0, B 1 and C 2.
            if (!pointIndex.emplace(p, index).second) continue;
            for (int i = 0; i < 3; ++i) {
                F4(d, p->pos[i]);
                // The first point sets both bounds; starting from the zeros would stretch the box
                // to the origin.
                if (index == 0 || p->pos[i] < lo[i]) lo[i] = p->pos[i];
                if (index == 0 || p->pos[i] > hi[i]) hi[i] = p->pos[i];
            }
        }
        Chunk(body, "PNTS", d);
        if (!layer.points.empty()) {
            d.clear();
            for (float f : lo) F4(d, f);
            for (float f : hi) F4(d, f);
            Chunk(body, "BBOX", d);
        }
        for (const auto &map : object.vmaps) {
            d.clear();
            Id(d, map->type);
            U2(d, static_cast<uint16_t>(map->dim));
            S0(d, map->name);
            bool any = false;
            for (const Point *p : layer.points) {
                auto value = map->values.find(p);
                if (value == map->values.end()) continue;
                any = true;
                Vx(d, pointIndex[p]);
                // Writes exactly dim floats, filling up with 0 where fewer are stored: a reader
                // counts dim floats per entry, so a short one would shift the rest.
                for (int i = 0; i < map->dim; ++i)
                    F4(d, i < static_cast<int>(value->second.size()) ? value->second[i] : 0.0f);
            }
            if (any) Chunk(body, "VMAP", d);
        }
        // Runs of one polygon type keep the layer's scan order; each run is a
        // POLS with its own numbering for the PTAG and VMAD after it.
        const auto &polys = layer.polygons;
        // Types FACE, FACE, CURV, FACE give three POLS chunks, with polygons numbered 0 and 1,
        // then 0, then 0.
        for (std::size_t start = 0; start < polys.size();) {
            std::size_t end = start;
            while (end < polys.size() && polys[end]->type == polys[start]->type) ++end;
            d.clear();
            Id(d, polys[start]->type);
            std::set<LWID> tagTypes;
            for (std::size_t i = start; i < end; ++i) {
                const Polygon *p = polys[i];
                // Curves take the top four flag bits as more count bits.
                const bool curve = p->type == LWID_('C', 'U', 'R', 'V');
                const std::size_t n = p->points.size(), most = curve ? 0x3FFF : 0x3FF;
                if (n == 0 || n > most)
                    throw Unwritable{"a polygon of layer " + std::to_string(entry.first + 1) + " has " +
                                     std::to_string(n) + " points (1 to " + std::to_string(most) +
                                     " fit)"};
                // A curve of 1500 points (0x5DC) keeps the low ten bits 0x1DC, and the 1 above
                // them moves to bit 12, giving 0x11DC. For other types n is at most 0x3FF, so the
                // upper bits are 0.
                U2(d, static_cast<uint16_t>((n & 0x3FF) | ((n >> 10) << 12)));
                for (const Point *corner : p->points) {
                    // Uses find because [] would add the foreign point under number 0 and hide the
                    // error.
                    auto at = pointIndex.find(corner);
                    if (at == pointIndex.end())
                        throw Unwritable{"a polygon of layer " + std::to_string(entry.first + 1) +
                                         " uses a point that is not in it"};
                    Vx(d, at->second);
                }
                for (const auto &tag : p->tags) tagTypes.insert(tag.first);
            }
            Chunk(body, "POLS", d);
            for (LWID type : tagTypes) {
                d.clear();
                Id(d, type);
                bool any = false;
                for (std::size_t i = start; i < end; ++i) {
                    const std::string *text = polys[i]->Tag(type);
                    // TAGS is already written, so a text first met here would get a number the
                    // file does not have. The collecting pass at the top must therefore cover the
                    // same layers and polygons.
                    const int tag = text ? tagOf(*text) : -1;
                    if (tag < 0) continue;
                    any = true;
                    // Counted from the start of the run, because the reader empties its polygon
                    // list at each POLS.
                    Vx(d, static_cast<uint32_t>(i - start));
                    U2(d, static_cast<uint16_t>(tag));
                }
                if (any) Chunk(body, "PTAG", d);
            }
            // Per-polygon values by polygon and corner, as a reader meets them.
            for (const auto &map : object.vmaps) {
                if (map->polyValues.empty()) continue;
                d.clear();
                Id(d, map->type);
                U2(d, static_cast<uint16_t>(map->dim));
                S0(d, map->name);
                bool any = false;
                for (std::size_t i = start; i < end; ++i) {
                    const Polygon *p = polys[i];
                    for (std::size_t k = 0; k < p->points.size(); ++k) {
                        const Point *corner = p->points[k];
                        bool repeated = false;
                        // polyValues has one entry per polygon and point, so a point that is a
                        // corner twice is written at its first place only.
                        for (std::size_t j = 0; j < k && !repeated; ++j) repeated = p->points[j] == corner;
                        auto value = repeated ? map->polyValues.end() : map->polyValues.find({p, corner});
                        if (value == map->polyValues.end()) continue;
                        any = true;
                        // The POLS loop has already thrown for a corner outside the layer, so this
                        // lookup adds no new entry.
                        Vx(d, pointIndex[corner]);
                        Vx(d, static_cast<uint32_t>(i - start));
                        for (int c = 0; c < map->dim; ++c)
                            F4(d, c < static_cast<int>(value->second.size()) ? value->second[c] : 0.0f);
                    }
                }
                if (any) Chunk(body, "VMAD", d);
            }
            start = end;
        }
    }

    for (std::size_t i = 0; i < clipOrder.size(); ++i) {
        d.clear();
        U4(d, static_cast<uint32_t>(i + 1));
        Bytes still;
        S0(still, ClipName(clipOrder[i]->path.empty() ? clipOrder[i]->name : clipOrder[i]->path, path));
        SubChunk(d, "STIL", still);
        Chunk(body, "CLIP", d);
    }
    for (const auto &s : object.surfaces) Chunk(body, "SURF", SurfaceChunk(*s, clips));

    if (body.size() > 0xFFFFFFF0u) throw Unwritable{"the object is too large for one file"};
    Bytes file;
    Id(file, "FORM");
    // Counts "LWO2" and the chunks, but not the 8 bytes of id and size in front of them.
    U4(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());
    return file;
}

}  // namespace

bool SaveLwo2(const Scene &scene, const Object &object, const std::string &path,
              std::string *error) {
    (void)scene;
    Bytes file;
    // The disk is not written to until ObjectFile has returned, so both errors caught here leave
    // an existing file as it was.
    try {
        file = ObjectFile(object, path);
    } catch (const Unwritable &e) {
        *error = "cannot save " + path + " as LWO2: " + e.why;
        return false;
    } catch (const std::bad_alloc &) {
        *error = "cannot save " + path + ": out of memory";
        return false;
    }
    return SaveBytes(file, path, error);
}

}  // namespace hostsim
