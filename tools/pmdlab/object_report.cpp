/*
 * Describes an object in the simulated Modeler, and the message boxes shown, in two forms: JSON
 * values and indented text. PrintObject builds on ObjectJson for layers, vertex maps and
 * skelegons, but reads surfaces from the object itself, because the text shows their numbers and
 * textures in another form. Object, layer, surface and map names go through Text before they enter
 * the JSON, whose strings nlohmann::json expects in UTF-8 and by default refuses to dump
 * otherwise. The objects and messages are read, never changed.
 */
#include "tools/pmdlab/object_report.h"

#include <iomanip>
#include <map>
#include <sstream>

#include "platform/sjis.h"
#include "tools/pmdlab/glosses.h"

namespace pmdlab {

using nlohmann::json;

namespace {

std::string Text(const std::string &sjis) { return platform::SjisToUtf8(sjis); }

// Seven significant digits suit values that began as floats: 0.8f widened to double is
// 0.800000011920929 and prints as 0.8.
std::string Number(double v) {
    std::ostringstream s;
    s << std::setprecision(7) << v;
    return s.str();
}

std::string Numbers(const std::vector<double> &values) {
    std::string out;
    for (double v : values) out += (out.empty() ? "" : " ") + Number(v);
    return out;
}

// Channels that hold a colour ("BaseColor"); every other one is one value,
// whatever the host keeps behind it.
bool IsColourChannel(const std::string &channel) {
    // A test of the ending, with the length checked first because size() is unsigned and the
    // subtraction would wrap for a short name.
    static const std::string kColour = "Color";
    return channel.size() >= kColour.size() &&
           channel.compare(channel.size() - kColour.size(), kColour.size(), kColour) == 0;
}

// {0.5, 0, 0} under "Diffuse" becomes {0.5}, under "BaseColor" it stays whole. An empty list is
// passed through, as values[0] needs an element.
std::vector<double> ChannelValues(const std::string &channel, const std::vector<double> &values) {
    if (IsColourChannel(channel) || values.empty()) return values;
    return {values[0]};
}

// How many polygons of a layer carry each surface, and each "PART" text
// outside the skelegons (those are listed with their tags).
struct LayerTags {
    // Keys are still Shift-JIS; std::map keeps them sorted, so repeated runs list them in the same
    // order.
    std::map<std::string, std::size_t> surfaces, parts;
    std::size_t untagged = 0;  // polygons without a surface
};

// Surfaces are counted for skelegons too, so the surface counts and untagged add up to the layer's
// polygon count: three polygons, two tagged A, give A: 2 and untagged 1.
LayerTags TagsOf(const hostsim::Layer &layer) {
    LayerTags tags;
    for (const hostsim::Polygon *p : layer.polygons) {
        if (const std::string *surface = p->Tag(LWPTAG_SURF))
            ++tags.surfaces[*surface];
        else
            ++tags.untagged;
        if (p->type == LWPOLTYPE_BONE) continue;
        if (const std::string *part = p->Tag(LWPTAG_PART)) ++tags.parts[*part];
    }
    return tags;
}

std::string ProjectionName(int projection) {
    static const char *const kNames[] = {"planar", "cylindrical", "spherical", "cubic", "front", "UV"};
    if (projection >= 0 && projection < 6) return kNames[projection];
    return std::to_string(projection);
}

const char *LayerTypeName(int type) {
    switch (type) {
        case 0: return "image";
        case 1: return "procedural";
        case 2: return "gradient";
        default: return "other";
    }
}

// Type and enabled are given for every layer, the rest by type: 1 adds the procedure, 0 the image
// and its mapping. Readers must test type before they ask for the other keys.
json TextureLayerJson(const hostsim::TextureLayer &layer) {
    json j = {{"type", LayerTypeName(layer.type)}, {"enabled", layer.enabled}};
    if (layer.type == 1) {
        j["ordinal"] = layer.ordinal;
        j["procedure"] = layer.procName;
        j["value"] = {layer.value[0], layer.value[1], layer.value[2]};
    }
    if (layer.type == 0) {
        j["projection"] = layer.projection;
        // null marks a missing image, which an empty path would not; both branches are wrapped in
        // json because ?: needs one common type.
        j["image"] = layer.image ? json(Text(layer.image->path)) : json(nullptr);
        j["uvMap"] = layer.vmap ? json(Text(layer.vmap->name)) : json(nullptr);
    }
    return j;
}

json TagsJson(const hostsim::Polygon &polygon) {
    json tags = json::object();
    for (const auto &tag : polygon.tags) tags[FourCC(tag.first)] = Text(tag.second);
    return tags;
}

const char *KindName(hostsim::MessageKind kind) {
    switch (kind) {
        case hostsim::MessageKind::Info: return "info";
        case hostsim::MessageKind::Error: return "error";
        default: return "warning";
    }
}

}  // namespace

std::string FourCC(LWID id) {
    std::string s;
    // Takes the highest byte first: 0x53555246 gives 53, 55, 52, 46, which is "SURF".
    for (int shift = 24; shift >= 0; shift -= 8) s += static_cast<char>((id >> shift) & 0xFF);
    return s;
}

json ObjectJson(const hostsim::Object &object) {
    json j;
    j["name"] = Text(object.DisplayName());
    json layers = json::array();
    json skelegons = json::array();
    for (const auto &entry : object.layers) {
        const hostsim::Layer &layer = entry.second;
        // Skipped layers leave gaps in the numbers: with entries 0 and 2 in existence, the output
        // shows layers 1 and 3.
        if (!layer.exists) continue;
        const LayerTags tags = TagsOf(layer);
        json surfaces = json::object(), parts = json::object();
        for (const auto &t : tags.surfaces) surfaces[Text(t.first)] = t.second;
        for (const auto &t : tags.parts) parts[Text(t.first)] = t.second;
        // Numbered as Modeler shows them, from 1.
        layers.push_back({{"layer", entry.first + 1},
                          {"name", Text(layer.name)},
                          {"points", layer.points.size()},
                          {"polygons", layer.polygons.size()},
                          {"surfaces", surfaces},
                          {"withoutSurface", tags.untagged},
                          {"parts", parts}});
        // Counts skelegons within this layer alone, so a bone is identified by layer and bone
        // together. In the order face, bone, face, bone the bones get 0 and 1.
        int bone = 0;
        for (const hostsim::Polygon *p : layer.polygons) {
            if (p->type != LWPOLTYPE_BONE) continue;
            skelegons.push_back({{"layer", entry.first + 1}, {"bone", bone++}, {"tags", TagsJson(*p)}});
        }
    }
    j["layers"] = layers;

    json surfaces = json::array();
    for (const auto &surface : object.surfaces) {
        json s = {{"name", Text(surface->name)}};
        json channels = json::object();
        for (const auto &f : surface->floats) {
            const std::vector<double> values = ChannelValues(f.first, f.second);
            channels[f.first] = values.size() == 1 ? json(values[0]) : json(values);
        }
        // Integer settings are listed apart too: a channel may take one beside
        // its value (a texture switched on for "BaseColor"), which it must not hide.
        json settings = json::object();
        for (const auto &i : surface->ints) {
            // Float {1, 0, 0} and integer 1, both named "BaseColor", give the channel [1, 0, 0]
            // and the setting 1; without the float, the channel is 1 as well.
            if (!channels.contains(i.first)) channels[i.first] = i.second;
            settings[i.first] = i.second;
        }
        s["channels"] = channels;
        s["settings"] = settings;
        json textures = json::object();
        for (const auto &t : surface->textures) {
            json list = json::array();
            for (const auto &layer : t.second->layers) list.push_back(TextureLayerJson(*layer));
            textures[t.first] = list;
        }
        s["textures"] = textures;
        surfaces.push_back(s);
    }
    j["surfaces"] = surfaces;

    json maps = json::array();
    for (const auto &map : object.vmaps)
        maps.push_back({{"type", FourCC(map->type)},
                        {"name", Text(map->name)},
                        {"dimension", map->dim},
                        {"values", map->values.size()}});
    j["vmaps"] = maps;
    j["skelegons"] = skelegons;
    return j;
}

json MessagesJson(const std::vector<hostsim::Message> &messages) {
    json list = json::array();
    for (const hostsim::Message &m : messages) {
        json entry = {{"kind", KindName(m.kind)}, {"text", Text(m.text)}};
        entry["second"] = m.hasSecond ? json(Text(m.second)) : json(nullptr);
        // Looked up by the raw Shift-JIS text, since the converted one would miss the Japanese
        // entries.
        const std::string gloss = MessageGloss(m.text);
        entry["meaning"] = gloss.empty() ? json(nullptr) : json(gloss);
        list.push_back(entry);
    }
    return list;
}

// Fills the whole JSON before the first line is printed, so an exception while building it leaves
// out untouched.
void PrintObject(std::ostream &out, const hostsim::Object &object) {
    const json j = ObjectJson(object);
    // Modeler marks a new, never saved object by a leading 0x07 in its name.
    std::string name = j["name"].get<std::string>();
    if (!name.empty() && name[0] == '\x07') name = name.substr(1) + " (new, not saved)";
    out << "object " << name << "\n";
    out << "layers:\n";
    // get<std::string>() is needed for bare text: a json string sent to a stream prints with
    // quotes and escapes.
    for (const json &l : j["layers"]) {
        out << "  layer " << l["layer"].get<int>() << "  " << l["name"].get<std::string>()
            << "  (" << l["points"].get<std::size_t>() << " points, "
            << l["polygons"].get<std::size_t>() << " polygons)\n";
        for (const auto &t : l["surfaces"].items())
            out << "          surface " << t.key() << ": " << t.value().get<std::size_t>()
                << " polygons\n";
        if (const std::size_t untagged = l["withoutSurface"].get<std::size_t>())
            out << "          no surface: " << untagged << " polygons\n";
        for (const auto &t : l["parts"].items())
            out << "          part \"" << t.key() << "\": " << t.value().get<std::size_t>()
                << " polygons\n";
    }
    out << "surfaces:\n";
    // Floats and integers of one name are both printed, on separate lines, so there is no merging
    // as in the JSON channels.
    for (const auto &surface : object.surfaces) {
        out << "  " << Text(surface->name) << "\n";
        for (const auto &f : surface->floats)
            out << "    " << f.first << " = " << Numbers(ChannelValues(f.first, f.second)) << "\n";
        for (const auto &i : surface->ints) out << "    " << i.first << " = " << i.second << "\n";
        for (const auto &t : surface->textures) {
            for (const auto &layer : t.second->layers) {
                out << "    texture " << t.first << ": " << LayerTypeName(layer->type)
                    << (layer->enabled ? "" : " (disabled)");
                // std::dec restores the base, which otherwise would stay hexadecimal for later
                // counts; the cast makes the ordinal print as a number even if it has a character
                // type. 255 shows as FF.
                if (layer->type == 1)
                    out << " " << layer->procName << " ordinal " << std::hex << std::uppercase
                        << int(layer->ordinal) << std::dec << " value "
                        << Numbers({layer->value[0], layer->value[1], layer->value[2]});
                if (layer->type == 0)
                    out << " " << (layer->image ? Text(layer->image->path) : "(no image)")
                        << ", " << ProjectionName(layer->projection) << " projection, "
                        << (layer->vmap ? "map " + Text(layer->vmap->name) : "no map");
                out << "\n";
            }
        }
    }
    out << "vertex maps:\n";
    for (const json &m : j["vmaps"])
        out << "  " << m["type"].get<std::string>() << " " << m["name"].get<std::string>()
            << "  dim " << m["dimension"].get<int>() << ", " << m["values"].get<std::size_t>()
            << " values\n";
    out << "skelegons:\n";
    for (const json &s : j["skelegons"]) {
        // setw covers just the next item, so it is set again for each skelegon; bone 7 is padded
        // with three blanks.
        out << "  layer " << s["layer"].get<int>() << " bone " << std::setw(4) << s["bone"].get<int>();
        for (const auto &tag : s["tags"].items())
            out << "  " << tag.key() << "=\"" << tag.value().get<std::string>() << "\"";
        out << "\n";
    }
}

void PrintMessages(std::ostream &out, const std::vector<hostsim::Message> &messages) {
    for (const hostsim::Message &m : messages) {
        // MessageLine wants the original Shift-JIS text, both for its conversion and for the
        // gloss.
        out << "message (" << KindName(m.kind) << "): " << MessageLine(m.text, m.hasSecond, m.second)
            << "\n";
    }
}

}  // namespace pmdlab
