// pmdlab info on a PMX file: its header and section counts, as text or JSON.
#include <iostream>
#include <nlohmann/json.hpp>
#include <string>

#include "pmx/pmx_file.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/pmx_files.h"

namespace pmdlab {
namespace {

using Json = nlohmann::ordered_json;

// Indexed by a vertex's weight type, so the order must stay that of the PMX type numbers. Deforms
// uses the same length, 5.
const char *const kDeformNames[] = {"BDEF1", "BDEF2", "BDEF4", "SDEF", "QDEF"};
// Indexed by morph type from 0 to 10: 3 is UV, 8 material, 10 impulse. A new name needs the bounds
// in MorphKinds raised as well.
const char *const kMorphKinds[] = {"group", "vertex", "bone", "UV", "additional UV1", "additional UV2",
                                   "additional UV3", "additional UV4", "material", "flip", "impulse"};

// Any version other than 2.1 is shown as 2.0, and below, any encoding other than UTF-8 as
// UTF-16LE.
std::string VersionText(const pmx::Header &h) { return h.version == pmx::kVersion21 ? "2.1" : "2.0"; }
std::string EncodingText(const pmx::Header &h) { return h.encoding == pmx::kUtf8 ? "UTF-8" : "UTF-16LE"; }

// A braced list of pairs that each begin with a string becomes a JSON object, and ordered_json
// keeps the keys in the order written.
Json IndexSizes(const pmx::Header &h) {
    return Json{{"vertex", h.vertexIndexSize},     {"texture", h.textureIndexSize},
                {"material", h.materialIndexSize}, {"bone", h.boneIndexSize},
                {"morph", h.morphIndexSize},       {"rigidBody", h.rigidBodyIndexSize}};
}

// Vertices by weight type, and morphs by kind: only the kinds present.
Json Deforms(const pmx::Model &m) {
    std::size_t counts[5] = {};
    // A type past the table is counted in slot 0, which keeps the index in range and makes the
    // parts add up to the number of vertices.
    for (const pmx::Vertex &v : m.vertices) ++counts[v.deform < 5 ? v.deform : 0];
    // Starts as an object so that a model without vertices gives {} and not null.
    Json out = Json::object();
    for (int k = 0; k < 5; ++k)
        if (counts[k]) out[kDeformNames[k]] = counts[k];
    return out;
}

Json MorphKinds(const pmx::Model &m) {
    std::size_t counts[11] = {};
    // Unlike weight types, a morph type past the table is left out, so the parts can add up to
    // less than the number of morphs.
    for (const pmx::Morph &mo : m.morphs)
        if (mo.type < 11) ++counts[mo.type];
    Json out = Json::object();
    for (int k = 0; k < 11; ++k)
        if (counts[k]) out[kMorphKinds[k]] = counts[k];
    return out;
}

std::size_t IkBones(const pmx::Model &m) {
    std::size_t n = 0;
    // The comparison gives a bool, which adds 1 for a bone with the IK flag and 0 for others.
    for (const pmx::Bone &b : m.bones) n += (b.flags & pmx::kIk) != 0;
    return n;
}

Json Counts(const pmx::Model &m) {
    Json counts;
    counts["vertices"] = m.vertices.size();
    counts["indices"] = m.indices.size();
    // Whole triangles only: 10 indices count as 3.
    counts["triangles"] = m.indices.size() / 3;
    counts["textures"] = m.textures.size();
    counts["materials"] = m.materials.size();
    counts["bones"] = m.bones.size();
    counts["morphs"] = m.morphs.size();
    counts["displayFrames"] = m.frames.size();
    counts["rigidBodies"] = m.rigidBodies.size();
    counts["joints"] = m.joints.size();
    const bool softSection = m.header.version == pmx::kVersion21 && m.softBodySection;
    // null means the file has no soft body section, 0 that it has an empty one. PrintText relies
    // on this difference too.
    counts["softBodies"] = softSection ? Json(m.softBodies.size()) : Json(nullptr);
    return counts;
}

// Every list of names, and beside each the English names.
template <class Records>
void AddNames(Json &names, const char *key, const char *englishKey, const Records &records) {
    // Both arrays get one entry for each record, empty names included, so the same index means the
    // same record in each; PrintList depends on that. Starting as arrays, they stay [] and not
    // null when there are no records.
    Json local = Json::array(), english = Json::array();
    for (const auto &r : records) {
        local.push_back(r.name);
        english.push_back(r.nameEnglish);
    }
    names[key] = local;
    names[englishKey] = english;
}

Json Names(const pmx::Model &m) {
    Json names;
    // Textures are plain paths without English names, so the vector converts straight to an array.
    names["textures"] = m.textures;
    AddNames(names, "materials", "englishMaterials", m.materials);
    AddNames(names, "bones", "englishBones", m.bones);
    AddNames(names, "morphs", "englishMorphs", m.morphs);
    AddNames(names, "displayFrames", "englishDisplayFrames", m.frames);
    AddNames(names, "rigidBodies", "englishRigidBodies", m.rigidBodies);
    AddNames(names, "joints", "englishJoints", m.joints);
    AddNames(names, "softBodies", "englishSoftBodies", m.softBodies);
    return names;
}

// The order of the assignments is the order of the keys in the output. Keys already in the
// document under other names are kept.
void FillJson(const pmx::Model &m, bool names, Json *document) {
    const pmx::Header &h = m.header;
    Json &out = *document;
    out["format"] = "PMX " + VersionText(h);
    out["encoding"] = EncodingText(h);
    out["globals"] = 8 + h.extraGlobals.size();
    out["additionalUvs"] = h.additionalUvCount;
    out["indexSizes"] = IndexSizes(h);
    out["modelName"] = h.name;
    out["englishModelName"] = h.nameEnglish;
    out["comment"] = h.comment;
    out["englishComment"] = h.commentEnglish;
    out["counts"] = Counts(m);
    out["deforms"] = Deforms(m);
    out["morphKinds"] = MorphKinds(m);
    out["ikBones"] = IkBones(m);
    out["trailingBytes"] = m.trailing.size();
    if (names) out["names"] = Names(m);
}

// Prints text indented under its title, accepting both line endings. For "a\r\nb" the first line
// runs up to the \n at 2, loses its \r and prints as a; the next starts at 3 and prints b. A line
// break at the very end adds no empty line, and empty text prints the title alone.
void PrintLines(const std::string &title, const std::string &text) {
    std::cout << title << ":\n";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        std::cout << "  " << line << "\n";
        // After the last line this is one past the size, which ends the loop.
        start = end + 1;
    }
}

// "3 (group 1, vertex 2)": a count and what it is made of.
std::string Parts(std::size_t total, const Json &parts) {
    std::string text = std::to_string(total);
    // With no kinds to list, the count stands alone, without empty brackets.
    if (parts.empty()) return text;
    text += " (";
    bool first = true;
    // The kinds come in the order they were inserted, which is that of their type numbers.
    for (const auto &part : parts.items()) {
        if (!first) text += ", ";
        text += part.key() + " " + std::to_string(part.value().get<std::size_t>());
        first = false;
    }
    return text + ")";
}

// Numbers start at 0, matching the indices by which records refer to each other. get gives the
// bare text, where streaming the Json value would print it quoted and escaped.
void PrintList(const char *title, const Json &local, const Json &english) {
    std::cout << title << ":\n";
    for (std::size_t i = 0; i < local.size(); ++i) {
        std::cout << "  " << i << "  " << local[i].get<std::string>();
        // The textures pass a null Json here, which is no array, so english is not indexed for
        // them.
        if (english.is_array() && !english[i].get<std::string>().empty())
            std::cout << " (" << english[i].get<std::string>() << ")";
        std::cout << "\n";
    }
}

void PrintText(const std::string &file, const pmx::Model &m, bool names) {
    const pmx::Header &h = m.header;
    std::cout << "file: " << file << "\n";
    std::cout << "format: PMX " << VersionText(h) << ", " << EncodingText(h) << ", "
              << 8 + h.extraGlobals.size() << " globals\n";
    // The casts to int make one-byte sizes print as numbers; streamed directly they would come out
    // as characters.
    std::cout << "index sizes: vertex " << int(h.vertexIndexSize) << ", texture " << int(h.textureIndexSize)
              << ", material " << int(h.materialIndexSize) << ", bone " << int(h.boneIndexSize)
              << ", morph " << int(h.morphIndexSize) << ", rigid body " << int(h.rigidBodyIndexSize) << "\n";
    std::cout << "model name: " << h.name << "\n";
    std::cout << "English model name: " << h.nameEnglish << "\n";
    PrintLines("comment", h.comment);
    PrintLines("English comment", h.commentEnglish);
    std::cout << "vertices: " << Parts(m.vertices.size(), Deforms(m)) << "\n";
    std::cout << "additional UVs: " << int(h.additionalUvCount) << "\n";
    std::cout << "indices: " << m.indices.size() << " (" << m.indices.size() / 3 << " triangles)\n";
    std::cout << "textures: " << m.textures.size() << "\n";
    std::cout << "materials: " << m.materials.size() << "\n";
    std::cout << "bones: " << m.bones.size() << " (" << IkBones(m) << " with IK)\n";
    std::cout << "morphs: " << Parts(m.morphs.size(), MorphKinds(m)) << "\n";
    std::cout << "display frames: " << m.frames.size() << "\n";
    std::cout << "rigid bodies: " << m.rigidBodies.size() << "\n";
    std::cout << "joints: " << m.joints.size() << "\n";
    // Taken from Counts so that the text and the JSON agree on when the section is absent.
    const Json soft = Counts(m)["softBodies"];
    std::cout << "soft bodies: " << (soft.is_null() ? std::string("not in the file") : soft.dump()) << "\n";
    // The text mentions these bytes only when there are some, while the JSON has trailingBytes
    // even at 0.
    if (!m.trailing.empty()) std::cout << "bytes after the last section: " << m.trailing.size() << "\n";
    if (!names) return;
    const Json n = Names(m);
    PrintList("textures", n["textures"], Json());
    // Each key must be one that Names sets: n is const, and operator[] on a const Json cannot add
    // a missing key.
    const struct {
        const char *key, *english, *title;
    } lists[] = {{"materials", "englishMaterials", "materials"},
                 {"bones", "englishBones", "bones"},
                 {"morphs", "englishMorphs", "morphs"},
                 {"displayFrames", "englishDisplayFrames", "display frames"},
                 {"rigidBodies", "englishRigidBodies", "rigid bodies"},
                 {"joints", "englishJoints", "joints"},
                 {"softBodies", "englishSoftBodies", "soft bodies"}};
    for (const auto &list : lists) PrintList(list.title, n[list.key], n[list.english]);
}

}  // namespace

// document is used only when json is set, and must then point to a Json. A failed read does not
// come back here, so nothing is printed or filled in for a bad file.
int PmxInfo(const std::string &file, bool json, bool names, Json *document) {
    pmx::Model model;
    ReadPmxOrFail(file, &model);
    if (json)
        FillJson(model, names, document);
    else
        PrintText(file, model, names);
    return kExitOk;
}

}  // namespace pmdlab
