#include <cstdio>
#include <cstring>
#include <map>
#include <set>

#include "host/lwpanel.h"
#include "host/lwtxtr.h"
#include "hostsim/lwo2.h"

namespace hostsim {
namespace {

using Bytes = std::vector<uint8_t>;

void U1(Bytes &b, uint8_t v) { b.push_back(v); }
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
void Id(Bytes &b, const char *id) { b.insert(b.end(), id, id + 4); }
void Vx(Bytes &b, uint32_t i) {
    if (i < 0xFF00) U2(b, static_cast<uint16_t>(i));
    else U4(b, i | 0xFF000000u);
}
void S0(Bytes &b, const std::string &s) {
    b.insert(b.end(), s.begin(), s.end());
    b.push_back(0);
    if ((s.size() + 1) & 1) b.push_back(0);
}
void Chunk(Bytes &out, const char *id, const Bytes &data) {
    Id(out, id);
    U4(out, static_cast<uint32_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}
void SubChunk(Bytes &out, const char *id, const Bytes &data) {
    Id(out, id);
    U2(out, static_cast<uint16_t>(data.size()));
    out.insert(out.end(), data.begin(), data.end());
    if (data.size() & 1) out.push_back(0);
}

const double *Floats(const Surface &s, const char *channel, std::size_t need) {
    auto it = s.floats.find(channel);
    return it != s.floats.end() && it->second.size() >= need ? it->second.data() : nullptr;
}

// LWO2 channel IDs of the texture channels we keep.
const char *ChannelId(const std::string &channel) {
    static const std::map<std::string, const char *> ids = {
        {"BaseColor", "COLR"}, {"Diffuse", "DIFF"}, {"Luminosity", "LUMI"},
        {"Specularity", "SPEC"}, {"Glossiness", "GLOS"}, {"Transparency", "TRAN"}};
    auto it = ids.find(channel);
    return it == ids.end() ? nullptr : it->second;
}

Bytes TextureBlock(const TextureLayer &layer, const char *channel, uint8_t ordinal,
                   const std::map<const Image *, uint32_t> &clips) {
    Bytes header, body, block;
    U1(header, ordinal);
    U1(header, 0);
    Bytes chan;
    Id(chan, channel);
    SubChunk(header, "CHAN", chan);
    Bytes opac;
    U2(opac, 0), F4(opac, 1.0f), U2(opac, 0);
    SubChunk(header, "OPAC", opac);
    Bytes enab;
    U2(enab, layer.enabled ? 1 : 0);
    SubChunk(header, "ENAB", enab);
    Bytes nega;
    U2(nega, 0);
    SubChunk(header, "NEGA", nega);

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
    SubChunk(body, "TMAP", tmap);

    if (layer.type == TLT_PROC) {
        v.clear();
        U2(v, 2);
        SubChunk(body, "AXIS", v);
        v.clear();
        for (double c : layer.value) F4(v, static_cast<float>(c));
        SubChunk(body, "VALU", v);
        v.clear();
        S0(v, layer.procName.empty() ? "Value" : layer.procName);
        SubChunk(body, "FUNC", v);
        SubChunk(block, "PROC", header);
    } else {
        v.clear();
        U2(v, static_cast<uint16_t>(layer.projection));
        SubChunk(body, "PROJ", v);
        v.clear();
        U2(v, 2);
        SubChunk(body, "AXIS", v);
        auto clip = layer.image ? clips.find(layer.image) : clips.end();
        if (clip != clips.end()) {
            v.clear();
            Vx(v, clip->second);
            SubChunk(body, "IMAG", v);
        }
        v.clear();
        U2(v, 1), U2(v, 1);
        SubChunk(body, "WRAP", v);
        const std::string vmapName = layer.vmap ? layer.vmap->name : layer.vmapName;
        if (!vmapName.empty()) {
            v.clear();
            S0(v, vmapName);
            SubChunk(body, "VMAP", v);
        }
        SubChunk(block, "IMAP", header);
    }
    block.insert(block.end(), body.begin(), body.end());
    return block;
}

Bytes SurfaceChunk(const Surface &s, const std::map<const Image *, uint32_t> &clips) {
    Bytes d, v;
    S0(d, s.name);
    S0(d, "");
    if (const double *c = Floats(s, "BaseColor", 3)) {
        v.clear();
        for (int i = 0; i < 3; ++i) F4(v, static_cast<float>(c[i]));
        U2(v, 0);
        SubChunk(d, "COLR", v);
    }
    const struct {
        const char *channel, *id;
    } levels[] = {{"Diffuse", "DIFF"}, {"Luminosity", "LUMI"}, {"Specularity", "SPEC"},
                  {"Transparency", "TRAN"}, {"Glossiness", "GLOS"}};
    for (const auto &level : levels)
        if (const double *f = Floats(s, level.channel, 1)) {
            v.clear();
            F4(v, static_cast<float>(f[0]));
            U2(v, 0);
            SubChunk(d, level.id, v);
        }
    if (const double *f = Floats(s, "SmoothingAngle", 1)) {
        v.clear();
        F4(v, static_cast<float>(f[0]));
        SubChunk(d, "SMAN", v);
    }
    auto alpha = s.ints.find("AlphaOptions");
    if (alpha != s.ints.end()) {
        const double *f = Floats(s, "AlphaValue", 1);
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
        const char *channel = ChannelId(entry.first);
        if (!channel || !entry.second) continue;
        // Ordinals must rise in layer order: the layer's own one where it does.
        int last = -1;
        for (const auto &layer : entry.second->layers) {
            int ordinal = layer->ordinal;
            if (ordinal <= last) ordinal = last + 1;
            if (ordinal > 0xFF) ordinal = 0xFF;
            last = ordinal;
            // A procedural block goes back as the loader sent it.
            if (layer->type == TLT_PROC && !layer->rawBlock.empty()) {
                d.insert(d.end(), layer->rawBlock.begin(), layer->rawBlock.end());
                continue;
            }
            SubChunk(d, "BLOK", TextureBlock(*layer, channel, static_cast<uint8_t>(ordinal), clips));
        }
    }
    return d;
}

}  // namespace

bool SaveLwo2(const Scene &scene, const Object &object, const std::string &path,
              std::string *error) {
    (void)scene;
    // Every non-empty tag text, once.
    std::vector<std::string> tags;
    std::map<std::string, uint16_t> tagIndex;
    auto tagOf = [&](const std::string &text) -> int {
        if (text.empty()) return -1;
        auto it = tagIndex.find(text);
        if (it != tagIndex.end()) return it->second;
        if (tags.size() >= 0xFFFF) return -1;
        tagIndex[text] = static_cast<uint16_t>(tags.size());
        tags.push_back(text);
        return static_cast<int>(tags.size() - 1);
    };
    for (const auto &layer : object.layers)
        for (const Polygon *p : layer.second.polygons)
            for (const auto &tag : p->tags) tagOf(tag.second);

    std::map<const Image *, uint32_t> clips;
    std::vector<const Image *> clipOrder;
    for (const auto &s : object.surfaces)
        for (const auto &tex : s->textures)
            if (tex.second)
                for (const auto &layer : tex.second->layers)
                    if (layer->image && !clips.count(layer->image)) {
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
        d.clear();
        U2(d, static_cast<uint16_t>(entry.first));
        U2(d, 0);
        for (float f : layer.pivot) F4(d, f);
        S0(d, layer.name);
        if (layer.parent >= 0) U2(d, static_cast<uint16_t>(layer.parent));
        Chunk(body, "LAYR", d);

        std::unordered_map<const Point *, uint32_t> pointIndex;
        d.clear();
        float lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
        for (const Point *p : layer.points) {
            pointIndex[p] = static_cast<uint32_t>(pointIndex.size());
            for (int i = 0; i < 3; ++i) {
                F4(d, p->pos[i]);
                if (pointIndex.size() == 1 || p->pos[i] < lo[i]) lo[i] = p->pos[i];
                if (pointIndex.size() == 1 || p->pos[i] > hi[i]) hi[i] = p->pos[i];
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
                for (int i = 0; i < map->dim; ++i)
                    F4(d, i < static_cast<int>(value->second.size()) ? value->second[i] : 0.0f);
            }
            if (any) Chunk(body, "VMAP", d);
        }
        // Runs of one polygon type keep the layer's scan order.
        const auto &polys = layer.polygons;
        for (std::size_t start = 0; start < polys.size();) {
            std::size_t end = start;
            while (end < polys.size() && polys[end]->type == polys[start]->type) ++end;
            d.clear();
            Id(d, polys[start]->type);
            std::set<LWID> tagTypes;
            std::unordered_map<const Polygon *, uint32_t> polyIndex;
            for (std::size_t i = start; i < end; ++i) {
                const Polygon *p = polys[i];
                polyIndex[p] = static_cast<uint32_t>(i - start);
                const std::size_t n = p->points.size() > 1023 ? 1023 : p->points.size();
                U2(d, static_cast<uint16_t>(n));
                for (std::size_t k = 0; k < n; ++k) Vx(d, pointIndex[p->points[k]]);
                for (const auto &tag : p->tags) tagTypes.insert(tag.first);
            }
            Chunk(body, "POLS", d);
            for (LWID type : tagTypes) {
                d.clear();
                Id(d, type);
                bool any = false;
                for (std::size_t i = start; i < end; ++i) {
                    const std::string *text = polys[i]->Tag(type);
                    const int tag = text ? tagOf(*text) : -1;
                    if (tag < 0) continue;
                    any = true;
                    Vx(d, static_cast<uint32_t>(i - start));
                    U2(d, static_cast<uint16_t>(tag));
                }
                if (any) Chunk(body, "PTAG", d);
            }
            for (const auto &map : object.vmaps) {
                if (map->polyValues.empty()) continue;
                d.clear();
                Id(d, map->type);
                U2(d, static_cast<uint16_t>(map->dim));
                S0(d, map->name);
                bool any = false;
                for (const auto &value : map->polyValues) {
                    auto poly = polyIndex.find(value.first.first);
                    auto point = pointIndex.find(value.first.second);
                    if (poly == polyIndex.end() || point == pointIndex.end()) continue;
                    any = true;
                    Vx(d, point->second);
                    Vx(d, poly->second);
                    for (int i = 0; i < map->dim; ++i)
                        F4(d, i < static_cast<int>(value.second.size()) ? value.second[i] : 0.0f);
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
        S0(still, clipOrder[i]->path.empty() ? clipOrder[i]->name : clipOrder[i]->path);
        SubChunk(d, "STIL", still);
        Chunk(body, "CLIP", d);
    }
    for (const auto &s : object.surfaces) Chunk(body, "SURF", SurfaceChunk(*s, clips));

    Bytes file;
    Id(file, "FORM");
    U4(file, static_cast<uint32_t>(body.size()));
    file.insert(file.end(), body.begin(), body.end());

    std::FILE *f = std::fopen(path.c_str(), "wb");
    if (!f) {
        *error = "cannot create " + path;
        return false;
    }
    const bool ok = std::fwrite(file.data(), 1, file.size(), f) == file.size();
    if (std::fclose(f) != 0 || !ok) {
        *error = "cannot write " + path;
        std::remove(path.c_str());
        return false;
    }
    return true;
}

}  // namespace hostsim
