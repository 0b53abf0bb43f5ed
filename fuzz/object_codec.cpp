/*
 * Translates between a flat byte string and a simulated Modeler scene with a list of command
 * steps. Decode builds the object straight into the host's scene and hands back the host version
 * and the steps; Encode walks the same fields in the same order to produce such a string. The
 * tables and limits below belong to the format and serve both directions, so a field, limit or
 * table entry changed for one side has to change for the other. Decode clips counts and wraps most
 * indices, which lets mutated bytes still describe a scene. Steps are not run here: a caller
 * applies a step's selection with Reselect before running its command.
 */
#include "fuzz/object_codec.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <tuple>

#include "host/lwsurf.h"
#include "host/lwtxtr.h"
#include "objconv/bone_tags.h"

namespace fuzzobject {

// The position in this table is the command byte of a step, so reordering changes what existing
// inputs run. Other code leans on the order too: the LightWave harness starts at 1 to leave out
// PMD_Exporter, and EveryCommand in make_seeds reverses its steps and expects PMD_PntNorm, the
// last entry, to come first.
const char *const kCommands[kCommandCount] = {
    "PMD_Exporter",  "PMD_Bn_Init",    "PMD_Bn_Parent", "PMD_IK_Chain",
    "PMD_Bn_Param",  "PMD_IK_Param",   "PMD_Bn_Info",   "PMD_Bn_Refine",
    "PMD_Bn_SelType", "PMD_Bn_SelIK",  "PMD_PntNorm",
};

namespace {

// Bounds: small enough that one input runs in milliseconds.
constexpr std::size_t kMaxLayers = 64;
// A budget shared by the layers: if the first holds 4000 points, a second that asks for 200 gets
// 96. Polygons are counted the same way.
constexpr std::size_t kMaxPoints = 4096;    // per object
constexpr std::size_t kMaxPolygons = 4096;  // per object
constexpr std::size_t kMaxCorners = 15;
constexpr std::size_t kMaxTags = 12;
// In bytes, and applied on both sides: Writer cuts longer strings, Reader clips the stated length.
constexpr std::size_t kMaxText = 600;
constexpr std::size_t kMaxMaps = 256;
constexpr std::size_t kMaxMapEntries = 8192;
// Decode takes the dimension byte modulo kMaxDim + 1, so 0 to 4 are possible and 4 itself survives
// the round trip.
constexpr int kMaxDim = 4;
constexpr std::size_t kMaxSurfaces = 32;
constexpr std::size_t kMaxChannels = 12;
constexpr std::size_t kMaxTextureLayers = 6;
// Leaves room for the seeds: EveryCommand makes one step for each of the eleven commands and
// repeats six, 17 in all. Steps past the limit would be dropped by Encode without notice.
constexpr std::size_t kMaxSteps = 24;
constexpr std::size_t kMaxAnswers = 6;
constexpr std::size_t kMaxKeys = 4;
constexpr std::size_t kMaxSelection = 16;

// Four entries because two bits of the first input byte select one.
const int kMajors[4] = {9, 8, 11, 5};

// Codes that mean something to the module; a table index past the end is
// followed by a raw four-character code.
const LWID kPolygonTypes[] = {LWPOLTYPE_FACE, LWPOLTYPE_BONE, LWID_('C', 'U', 'R', 'V'),
                              LWID_('P', 'T', 'C', 'H'), LWID_('S', 'U', 'B', 'D')};
// Matched by position, like the other code tables. A new entry at the end turns an index that used
// to announce a raw code into a table hit, which shifts the reading of older inputs that used that
// index.
const LWID kTagTypes[] = {
    LWPTAG_SURF, LWPTAG_PART, pmd::kTagBONE, pmd::kTagBNUP, pmd::kTagBNWT, LWPTAG_COLR,
    LWID_('P', 'M', 'D', 'B'), LWID_('P', 'M', 'D', 'K'), LWID_('P', 'M', 'D', 'I'),
    LWID_('P', 'M', 'D', 'X'), LWID_('P', 'M', 'D', 'O'), LWID_('P', 'M', 'D', 'L'),
    LWID_('P', 'M', 'D', 'F'), LWID_('P', 'M', 'D', 'H'), LWID_('P', 'M', 'D', 'C'),
    LWID_('P', 'M', 'D', 'E'), LWID_('P', 'M', 'D', 'N'), LWID_('P', 'M', 'D', 'T'),
    LWID_('P', 'M', 'D', 'R'), LWID_('P', 'M', 'D', 'A'), LWID_('P', 'M', 'D', 'J'),
};
const LWID kMapTypes[] = {LWVMAP_WGHT, LWVMAP_TXUV, LWVMAP_MORF, LWVMAP_NORM, LWVMAP_RGBA,
                          LWVMAP_RGB,  LWVMAP_PICK, LWVMAP_SPOT, LWVMAP_MNVW};
// Unlike the code tables this one has no raw escape: Decode wraps the index into the table, and
// Encode leaves out channels that are not listed.
const char *const kChannels[] = {SURF_COLR, SURF_LUMI, SURF_DIFF, SURF_SPEC, SURF_GLOS,
                                 SURF_TRAN, SURF_SMAN, SURF_ALPH, SURF_AVAL};
// Panel labels of the bone commands; "参照先" in Shift-JIS.
const char *const kLabels[] = {"Bone Type", "\x8E\x51\x8F\xC6\x90\xE6", "IK Param1", "IK Param2",
                               "Point Normal"};
// Return by the host's code, 100 and 13; Tab as its ASCII code.
const int kKeys[] = {LWDK_RETURN, 100, '\t', 13};

// Takes the array by reference, so the length is known at compile time and a plain pointer does
// not compile.
template <class T, std::size_t N>
constexpr std::size_t Count(const T (&)[N]) {
    return N;
}

class Reader {
public:
    Reader(const uint8_t *data, std::size_t size) : data_(data), size_(size) {}
    // Yields 0 once the input is used up. A count read there is 0 and its loop does not run, while
    // a loop already under way finishes on zeros, within its limit.
    uint8_t U8() { return pos_ < size_ ? data_[pos_++] : 0; }
    uint16_t U16() { return static_cast<uint16_t>(U8() | (U8() << 8)); }
    uint32_t U32() { return U16() | (static_cast<uint32_t>(U16()) << 16); }
    // Copies the bit pattern, so NaN, infinities and denormals reach the scene as they are.
    float F32() {
        const uint32_t bits = U32();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
    }
    // Takes two bytes whatever the limit, and clips instead of wrapping: 5000 with a limit of 4096
    // gives 4096.
    std::size_t Bounded(std::size_t max) { return std::min<std::size_t>(U16(), max); }
    std::string Text() {
        const std::size_t n = std::min(Bounded(kMaxText), size_ - std::min(pos_, size_));
        std::string s(reinterpret_cast<const char *>(data_ + pos_), n);
        pos_ += n;
        return s;
    }
    // A table entry, or a raw code after the table's last index.
    template <std::size_t N>
    LWID Code(const LWID (&table)[N]) {
        // With the five polygon types, bytes 0 to 4 are table entries and 5 to 255 announce four
        // more bytes with the raw code. Writer uses 0xFF as that announcement, so a table has to
        // stay shorter than 256 entries.
        const uint8_t i = U8();
        return i < N ? table[i] : U32();
    }

private:
    // Borrowed: the caller's buffer must outlive the reader.
    const uint8_t *data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

// The counterpart of Reader: each method appends what the Reader method of the same name takes in.
class Writer {
public:
    void U8(unsigned v) { out.push_back(static_cast<uint8_t>(v)); }
    // Low byte first: 0x1234 is written as 34 12. Higher bits are dropped, so callers clip their
    // counts before they get here.
    void U16(unsigned v) {
        U8(v & 0xFF);
        U8((v >> 8) & 0xFF);
    }
    void U32(uint32_t v) {
        U16(v & 0xFFFF);
        U16(v >> 16);
    }
    void F32(float f) {
        uint32_t bits;
        std::memcpy(&bits, &f, sizeof f);
        U32(bits);
    }
    // The length written is the clipped one, so the prefix agrees with the bytes that follow it.
    void Text(const std::string &s) {
        const std::size_t n = std::min(s.size(), kMaxText);
        U16(static_cast<unsigned>(n));
        out.insert(out.end(), s.begin(), s.begin() + static_cast<std::ptrdiff_t>(n));
    }
    template <std::size_t N>
    void Code(const LWID (&table)[N], LWID code) {
        const LWID *at = std::find(table, table + N, code);
        if (at != table + N) {
            U8(static_cast<unsigned>(at - table));
        } else {
            U8(0xFF);
            U32(code);
        }
    }
    std::vector<uint8_t> out;
};

// Gives -1 for text not in the table; Encode then skips a surface channel, but spells out a panel
// label in full.
int IndexOf(const char *const *table, std::size_t n, const std::string &text) {
    for (std::size_t i = 0; i < n; ++i)
        if (text == table[i]) return static_cast<int>(i);
    return -1;
}

}  // namespace

// Adds a new object to the scene of host and fills it in. The host version is only returned in the
// result, not set on the host.
Decoded Decode(const uint8_t *data, std::size_t size, hostsim::Host &host) {
    Reader in(data, size);
    Decoded run;
    const uint8_t version = in.U8();
    // Bits 0 and 1 pick the major version and bit 2 the older build: 5 is binary 101, so major 8
    // with build 1200.
    run.major = kMajors[version & 3];
    run.build = version & 4 ? 1200 : 2000;

    hostsim::Scene &scene = host.scene();
    hostsim::Object *object = scene.NewObject(in.Text());
    object->layers.clear();  // the input says which layers exist
    object->maxLayers = 0;
    const int maxLayers = in.U8();

    // Layers in input order; points and polygons by their position in it.
    std::vector<int> slots;
    std::size_t points = 0, polygons = 0;
    const std::size_t layerCount = std::min<std::size_t>(in.U8(), kMaxLayers);
    for (std::size_t l = 0; l < layerCount; ++l) {
        // A byte, so layer indices run from 0 to 255 and may come in any order or repeat. The
        // slots list gets an entry for each record, and the maps further down name layers by that
        // position, not by this index.
        const int index = in.U8();
        hostsim::Layer &layer = object->LayerAt(index);
        slots.push_back(index);
        const uint8_t flags = in.U8();
        // Read even when the flag is clear, so that the flag alters the layer and not the position
        // of what follows. The flag also keeps an empty name apart from no name.
        std::string name = in.Text();
        if (flags & 1) {
            layer.name = name;
            layer.hasName = true;
        }
        const std::size_t pointCount = std::min(in.Bounded(kMaxPoints), kMaxPoints - points);
        for (std::size_t i = 0; i < pointCount; ++i) {
            float pos[3];
            for (float &c : pos) c = in.F32();
            hostsim::Point *p = object->AddPoint(index, pos);
            p->selected = in.U8() & 1;
        }
        points += pointCount;
        const std::size_t polygonCount =
            std::min(in.Bounded(kMaxPolygons), kMaxPolygons - polygons);
        for (std::size_t i = 0; i < polygonCount; ++i) {
            const LWID type = in.Code(kPolygonTypes);
            const uint8_t polyFlags = in.U8();
            const std::size_t corners = std::min<std::size_t>(in.U8(), kMaxCorners);
            std::vector<hostsim::Point *> list;
            for (std::size_t c = 0; c < corners; ++c) {
                const uint16_t k = in.U16();
                // Wraps the index into the layer's points: 10 with four points is point 2. A layer
                // without points still uses up the index but adds no corner, so a polygon can end
                // up with fewer corners than stated, or none, and can name a point twice.
                if (!layer.points.empty()) list.push_back(layer.points[k % layer.points.size()]);
            }
            std::map<LWID, std::string> tags;
            const std::size_t tagCount = std::min<std::size_t>(in.U8(), kMaxTags);
            for (std::size_t t = 0; t < tagCount; ++t) {
                const LWID tagType = in.Code(kTagTypes);
                // Tags are gathered in a map, so a type given twice keeps its last text.
                tags[tagType] = in.Text();
            }
            hostsim::Polygon *polygon = object->AddPolygon(index, type, std::move(list));
            for (auto &tag : tags) polygon->tags[tag.first] = std::move(tag.second);
            polygon->selected = polyFlags & 1;
        }
        polygons += polygonCount;
    }
    // Done after the layers are in place: the input's byte can raise the number that stands by
    // then, but not lower it.
    object->maxLayers = std::max(object->maxLayers, maxLayers);

    const std::size_t mapCount = std::min(in.Bounded(kMaxMaps), kMaxMaps);
    for (std::size_t m = 0; m < mapCount; ++m) {
        const LWID type = in.Code(kMapTypes);
        const std::string name = in.Text();
        const int dim = in.U8() % (kMaxDim + 1);
        hostsim::VMap *map = object->GetVMap(type, name, dim);
        const std::size_t entries = in.Bounded(kMaxMapEntries);
        for (std::size_t e = 0; e < entries; ++e) {
            const uint8_t slot = in.U8();
            const uint16_t point = in.U16();
            const uint16_t polygon = in.U16();  // 0: per point; n: the layer's polygon n - 1
            // Sized by the dimension of the map GetVMap returned, not by the byte read above, so
            // that dimension decides how many floats are consumed.
            std::vector<float> values(static_cast<std::size_t>(map->dim));
            for (float &v : values) v = in.F32();
            // These checks come after the values are read, so an entry with nothing to attach to
            // is skipped without throwing the following entries out of step. They also keep the
            // modulo operations below from dividing by zero.
            if (slots.empty()) continue;
            const hostsim::Layer &layer = object->layers[slots[slot % slots.size()]];
            if (layer.points.empty()) continue;
            const hostsim::Point *p = layer.points[point % layer.points.size()];
            // Polygon 5 in a layer of three polygons becomes (5 - 1) % 3, the second one. In a
            // layer without polygons the value is kept per point instead.
            if (polygon == 0 || layer.polygons.empty())
                map->values[p] = std::move(values);
            else
                map->polyValues[{layer.polygons[(polygon - 1u) % layer.polygons.size()], p}] =
                    std::move(values);
        }
    }

    const std::size_t surfaceCount = std::min<std::size_t>(in.U8(), kMaxSurfaces);
    for (std::size_t s = 0; s < surfaceCount; ++s) {
        hostsim::Surface *surface = object->AddSurface(in.Text());
        const std::size_t floats = std::min<std::size_t>(in.U8(), kMaxChannels);
        for (std::size_t c = 0; c < floats; ++c) {
            const char *channel = kChannels[in.U8() % Count(kChannels)];
            // Zero to three values, so a channel can also be present with an empty list.
            std::vector<double> values(in.U8() % 4);
            for (double &v : values) v = in.F32();
            surface->floats[channel] = values;
        }
        const std::size_t ints = std::min<std::size_t>(in.U8(), kMaxChannels);
        for (std::size_t c = 0; c < ints; ++c) {
            const char *channel = kChannels[in.U8() % Count(kChannels)];
            surface->ints[channel] = static_cast<int32_t>(in.U32());
        }
        const std::size_t layers = std::min<std::size_t>(in.U8(), kMaxTextureLayers);
        // Created only when at least one layer follows; with none the pointer stays null and the
        // loop below does not touch it.
        hostsim::Texture *texture = layers ? surface->TextureOf(SURF_COLR, true) : nullptr;
        for (std::size_t t = 0; t < layers; ++t) {
            hostsim::TextureLayer *layer = texture->Append(in.U8() % 3);
            layer->enabled = in.U8() & 1;
            for (double &v : layer->value) v = in.F32();
            const std::string image = in.Text();
            if (!image.empty()) {
                auto record = std::make_unique<hostsim::Image>();
                record->name = image;
                record->path = image;
                // Taken before the record is appended, so it equals the record's own position in
                // the list. The scene owns the record and the layer holds a plain pointer, which
                // has to be fetched before the move.
                record->index = scene.images.size();
                layer->image = record.get();
                scene.images.push_back(std::move(record));
            }
        }
    }

    scene.foreground.clear();
    const std::size_t foreground = std::min<std::size_t>(in.U8(), kMaxLayers);
    // Not checked against the layers above, so the foreground may name layers that were never
    // made; Reselect looks each one up for that reason.
    for (std::size_t f = 0; f < foreground; ++f) scene.foreground.insert(in.U8());
    scene.selectionMode = in.U8() % 3;

    const std::size_t steps = std::min<std::size_t>(in.U8(), kMaxSteps);
    for (std::size_t s = 0; s < steps; ++s) {
        Step step;
        step.command = in.U8() % kCommandCount;
        const uint8_t flags = in.U8();
        step.answer.ok = flags & 1;
        // Stored inverted: a zero flag byte means a cancelled panel, an accepted requester and no
        // new selection.
        step.requesterOk = !(flags & 2);
        const std::size_t answers = std::min<std::size_t>(in.U8(), kMaxAnswers);
        for (std::size_t a = 0; a < answers; ++a) {
            const uint8_t label = in.U8();
            const std::string name = label < Count(kLabels) ? kLabels[label] : in.Text();
            hostsim::ControlValue value;
            switch (in.U8() % 3) {
            case 0: value = hostsim::ControlValue::OfInt(static_cast<int32_t>(in.U32())); break;
            case 1: value = hostsim::ControlValue::OfFloat(in.F32()); break;
            default: value = hostsim::ControlValue::OfText(in.Text()); break;
            }
            step.answer.values[name] = value;
        }
        const std::size_t keys = std::min<std::size_t>(in.U8(), kMaxKeys);
        for (std::size_t k = 0; k < keys; ++k) {
            const uint8_t key = in.U8();
            step.answer.keys.push_back(key < Count(kKeys) ? kKeys[key]
                                                          : static_cast<int32_t>(in.U32()));
        }
        if (flags & 4) {
            step.reselect = true;
            // Kept as raw numbers, because what they refer to depends on the polygons present when
            // the step runs; Reselect wraps them then.
            const std::size_t selected = std::min<std::size_t>(in.U8(), kMaxSelection);
            for (std::size_t k = 0; k < selected; ++k) step.selection.push_back(in.U16());
        }
        run.steps.push_back(std::move(step));
    }
    return run;
}

// Numbers the polygons of the foreground layers in one sequence and selects by position in it,
// wrapping around: {3, 4, 5} with four polygons selects the fourth, first and second. Points and
// polygons in other layers keep their selection. An empty selection leaves the foreground polygons
// unselected.
void Reselect(hostsim::Host &host, const Step &step) {
    hostsim::Object *object = host.scene().Current();
    if (!step.reselect || !object) return;
    std::vector<hostsim::Polygon *> polygons;
    for (int layer : host.scene().foreground) {
        const hostsim::Layer *l = object->FindLayer(layer);
        if (l) polygons.insert(polygons.end(), l->polygons.begin(), l->polygons.end());
    }
    // Cleared in a pass of its own, before any is selected, so that nothing carries over from the
    // previous command.
    for (hostsim::Polygon *p : polygons) p->selected = false;
    if (polygons.empty()) return;
    for (uint16_t k : step.selection) polygons[k % polygons.size()]->selected = true;
}

std::vector<uint8_t> Encode(const hostsim::Host &host, const Decoded &run) {
    Writer out;
    const hostsim::Scene &scene = host.scene();
    const hostsim::Object *object = scene.Current();
    // A major version not in the table gives position 4, which the mask turns into 0, so it is
    // stored as 9.
    const int major = static_cast<int>(std::find(kMajors, kMajors + 4, run.major) - kMajors) & 3;
    // Only the side of the range is kept: 1165 to 1531 comes back from Decode as 1200, any other
    // build as 2000.
    out.U8(static_cast<unsigned>(major) | (run.build >= 1165 && run.build <= 1531 ? 4 : 0));
    out.Text(object ? object->userName : "");
    // The result then ends after the name, and the steps in run are left out. Decode reads zeros
    // from there on: no layers, maps, surfaces or steps.
    if (!object) return out.out;
    out.U8(static_cast<unsigned>(std::min(object->maxLayers, 255)));

    // Where each point and polygon sits, for the maps.
    std::map<const hostsim::Point *, std::pair<std::size_t, std::size_t>> pointAt;
    std::map<const hostsim::Polygon *, std::size_t> polygonAt;
    std::vector<const hostsim::Layer *> slots;
    // Picked in a first pass because the count has to be written before the layers. An index above
    // 255 would not fit its byte.
    for (const auto &entry : object->layers)
        if (entry.second.exists && entry.first < 256 && slots.size() < kMaxLayers)
            slots.push_back(&entry.second);
    out.U8(static_cast<unsigned>(slots.size()));
    std::size_t points = 0, polygons = 0;
    std::size_t slot = 0;
    for (const auto &entry : object->layers) {
        // Walks the map in the same order as the pass above, so comparing addresses is enough to
        // skip the layers left out, and slot matches the position Decode will give the layer.
        if (slot >= slots.size() || &entry.second != slots[slot]) continue;
        const hostsim::Layer &layer = entry.second;
        out.U8(static_cast<unsigned>(entry.first));
        out.U8(layer.hasName ? 1 : 0);
        out.Text(layer.name);
        const std::size_t pointCount = std::min(layer.points.size(), kMaxPoints - points);
        out.U16(static_cast<unsigned>(pointCount));
        std::map<const hostsim::Point *, std::size_t> local;
        for (std::size_t i = 0; i < pointCount; ++i) {
            const hostsim::Point *p = layer.points[i];
            for (float c : p->pos) out.F32(c);
            out.U8(p->selected ? 1 : 0);
            local[p] = i;
            pointAt[p] = {slot, i};
        }
        points += pointCount;
        const std::size_t polygonCount = std::min(layer.polygons.size(), kMaxPolygons - polygons);
        out.U16(static_cast<unsigned>(polygonCount));
        for (std::size_t i = 0; i < polygonCount; ++i) {
            const hostsim::Polygon *p = layer.polygons[i];
            polygonAt[p] = i;
            out.Code(kPolygonTypes, p->type);
            out.U8(p->selected ? 1 : 0);
            std::vector<std::size_t> corners;
            for (const hostsim::Point *c : p->points) {
                auto it = local.find(c);
                // Corners whose point was clipped or lies in another layer are dropped, as are
                // those past the limit; the polygon itself stays, with the corners left.
                if (it != local.end() && corners.size() < kMaxCorners) corners.push_back(it->second);
            }
            out.U8(static_cast<unsigned>(corners.size()));
            for (std::size_t c : corners) out.U16(static_cast<unsigned>(c));
            const std::size_t tags = std::min(p->tags.size(), kMaxTags);
            out.U8(static_cast<unsigned>(tags));
            std::size_t t = 0;
            for (const auto &tag : p->tags) {
                if (t++ == tags) break;
                out.Code(kTagTypes, tag.first);
                out.Text(tag.second);
            }
        }
        polygons += polygonCount;
        ++slot;
    }

    const std::size_t maps = std::min(object->vmaps.size(), kMaxMaps);
    out.U16(static_cast<unsigned>(maps));
    for (std::size_t m = 0; m < maps; ++m) {
        const hostsim::VMap &map = *object->vmaps[m];
        out.Code(kMapTypes, map.type);
        out.Text(map.name);
        out.U8(static_cast<unsigned>(std::min(map.dim, kMaxDim)));
        struct Entry {
            std::size_t slot, point, polygon;
            const float *values;
            std::size_t count;
        };
        std::vector<Entry> entries;
        for (const auto &v : map.values) {
            auto at = pointAt.find(v.first);
            // Values on points that were not written have no position to refer to and are left
            // out. The 0 marks a per-point value, which is why polygon positions are stored plus
            // one below.
            if (at != pointAt.end()) entries.push_back({at->second.first, at->second.second, 0, v.second.data(), v.second.size()});
        }
        for (const auto &v : map.polyValues) {
            auto at = pointAt.find(v.first.second);
            auto poly = polygonAt.find(v.first.first);
            if (at != pointAt.end() && poly != polygonAt.end())
                entries.push_back({at->second.first, at->second.second, poly->second + 1, v.second.data(),
                                   v.second.size()});
        }
        // Map order is by address: sort so that seeds do not change from run to run.
        std::sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
            return std::tie(a.slot, a.point, a.polygon) < std::tie(b.slot, b.point, b.polygon);
        });
        // Cut after sorting, so the same entries survive in each run.
        if (entries.size() > kMaxMapEntries) entries.resize(kMaxMapEntries);
        out.U16(static_cast<unsigned>(entries.size()));
        for (const Entry &e : entries) {
            out.U8(static_cast<unsigned>(e.slot));
            out.U16(static_cast<unsigned>(e.point));
            out.U16(static_cast<unsigned>(e.polygon));
            // Writes as many floats as the dimension byte promised, padding short value lists with
            // zeros, since Decode counts by dimension and has no length per entry.
            for (int d = 0; d < std::min(map.dim, kMaxDim); ++d)
                out.F32(static_cast<std::size_t>(d) < e.count ? e.values[d] : 0.0f);
        }
    }

    const std::size_t surfaces = std::min(object->surfaces.size(), kMaxSurfaces);
    out.U8(static_cast<unsigned>(surfaces));
    for (std::size_t s = 0; s < surfaces; ++s) {
        const hostsim::Surface &surface = *object->surfaces[s];
        out.Text(surface.name);
        std::vector<std::pair<int, const std::vector<double> *>> floats;
        for (const auto &f : surface.floats) {
            const int c = IndexOf(kChannels, Count(kChannels), f.first);
            // Collected before writing because unlisted channels drop out and the count must come
            // first.
            if (c >= 0 && floats.size() < kMaxChannels) floats.push_back({c, &f.second});
        }
        out.U8(static_cast<unsigned>(floats.size()));
        for (const auto &f : floats) {
            out.U8(static_cast<unsigned>(f.first));
            // Decode takes this count modulo 4, so three is the largest that comes back unchanged.
            const std::size_t n = std::min<std::size_t>(f.second->size(), 3);
            out.U8(static_cast<unsigned>(n));
            for (std::size_t i = 0; i < n; ++i) out.F32(static_cast<float>((*f.second)[i]));
        }
        std::vector<std::pair<int, int>> ints;
        for (const auto &i : surface.ints) {
            const int c = IndexOf(kChannels, Count(kChannels), i.first);
            if (c >= 0 && ints.size() < kMaxChannels) ints.push_back({c, i.second});
        }
        out.U8(static_cast<unsigned>(ints.size()));
        for (const auto &i : ints) {
            out.U8(static_cast<unsigned>(i.first));
            out.U32(static_cast<uint32_t>(i.second));
        }
        // Only the colour channel's texture is part of the format; textures on other channels are
        // not written.
        auto texture = surface.textures.find(SURF_COLR);
        const std::size_t layers =
            texture == surface.textures.end()
                ? 0
                : std::min(texture->second->layers.size(), kMaxTextureLayers);
        out.U8(static_cast<unsigned>(layers));
        for (std::size_t t = 0; t < layers; ++t) {
            const hostsim::TextureLayer &layer = *texture->second->layers[t];
            out.U8(static_cast<unsigned>(layer.type) % 3);
            out.U8(layer.enabled ? 1 : 0);
            for (double v : layer.value) out.F32(static_cast<float>(v));
            // An empty name stands for no image. The path is not stored: Decode uses the name for
            // both.
            out.Text(layer.image ? layer.image->name : "");
        }
    }

    const std::size_t foreground = std::min(scene.foreground.size(), kMaxLayers);
    out.U8(static_cast<unsigned>(foreground));
    std::size_t f = 0;
    for (int layer : scene.foreground)
        if (f++ < foreground) out.U8(static_cast<unsigned>(layer));
    out.U8(static_cast<unsigned>(scene.selectionMode));

    const std::size_t steps = std::min(run.steps.size(), kMaxSteps);
    out.U8(static_cast<unsigned>(steps));
    for (std::size_t s = 0; s < steps; ++s) {
        const Step &step = run.steps[s];
        out.U8(static_cast<unsigned>(step.command));
        // The bits Decode tests: an accepted panel and requester with a new selection give 1 + 4 =
        // 5.
        out.U8((step.answer.ok ? 1 : 0) | (step.requesterOk ? 0 : 2) | (step.reselect ? 4 : 0));
        const std::size_t answers = std::min(step.answer.values.size(), kMaxAnswers);
        out.U8(static_cast<unsigned>(answers));
        std::size_t a = 0;
        for (const auto &value : step.answer.values) {
            if (a++ == answers) break;
            const int label = IndexOf(kLabels, Count(kLabels), value.first);
            if (label >= 0) {
                out.U8(static_cast<unsigned>(label));
            } else {
                out.U8(0xFF);
                out.Text(value.first);
            }
            // The byte before the value is Decode's case number: 0 integer, 1 float, 2 text. Kinds
            // not named here are written as integers.
            switch (value.second.kind) {
            case hostsim::ControlValue::Float:
                out.U8(1);
                out.F32(static_cast<float>(value.second.f));
                break;
            case hostsim::ControlValue::Text:
                out.U8(2);
                out.Text(value.second.s);
                break;
            default:
                out.U8(0);
                out.U32(static_cast<uint32_t>(value.second.i));
                break;
            }
        }
        const std::size_t keys = std::min(step.answer.keys.size(), kMaxKeys);
        out.U8(static_cast<unsigned>(keys));
        for (std::size_t k = 0; k < keys; ++k) {
            const int key = step.answer.keys[k];
            // A key not found gives the table's length, which leads to the raw form below.
            const int known = static_cast<int>(std::find(kKeys, kKeys + Count(kKeys), key) - kKeys);
            if (known < static_cast<int>(Count(kKeys))) {
                out.U8(static_cast<unsigned>(known));
            } else {
                out.U8(0xFF);
                out.U32(static_cast<uint32_t>(key));
            }
        }
        // Written only under flag 4, because Decode looks for a count here only when that flag is
        // set; an extra byte would shift the steps after it.
        if (step.reselect) {
            const std::size_t selected = std::min(step.selection.size(), kMaxSelection);
            out.U8(static_cast<unsigned>(selected));
            for (std::size_t k = 0; k < selected; ++k) out.U16(step.selection[k]);
        }
    }
    return out.out;
}

}  // namespace fuzzobject
