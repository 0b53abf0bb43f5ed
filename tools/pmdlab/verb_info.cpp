// pmdlab info: what a PMD file holds, as text or JSON.
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "tools/pmdlab/common.h"
#include "tools/pmdlab/pmx_files.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

// The names flag adds the name lists to whichever output is chosen, text or JSON.
struct InfoOptions {
    std::vector<std::string> files;
    bool json = false;
    bool names = false;
};

// Bone group names end with a line feed; it is no part of the name shown.
std::string GroupName(const pmd::PmdBoneGroup &group) {
    // The loop below strips every trailing line feed and carriage return, so "arm\r\n" gives
    // "arm". A name made of nothing else becomes empty, which the test for empty allows for.
    std::string name = FieldText(group.name);
    while (!name.empty() && (name.back() == '\n' || name.back() == '\r')) name.pop_back();
    return name;
}

nlohmann::ordered_json Counts(const pmd::PmdModel &m) {
    nlohmann::ordered_json counts;
    counts["vertices"] = m.vertexCount;
    counts["indices"] = m.indexCount;
    // Three indices make a triangle, and the division drops a remainder: 3000 and 3001 both give
    // 1000. The raw index count stands beside it, so an odd count can still be seen.
    counts["triangles"] = m.indexCount / 3;
    counts["surfaces"] = m.surfaceCount;
    counts["bones"] = m.boneCount;
    counts["ikChains"] = m.ikCount;
    counts["skins"] = m.skinCount;
    counts["skinDisplay"] = m.skinDisplayCount;
    counts["boneGroups"] = m.boneGroupCount;
    counts["boneDisplay"] = m.boneDisplayCount;
    return counts;
}

// The extension sections the file has, by name.
nlohmann::ordered_json Extensions(const pmd::PmdModel &m) {
    // Starts as an empty object, so a file that ends before the extension sections gives {} and
    // not null.
    nlohmann::ordered_json sections = nlohmann::ordered_json::object();
    // The sections follow one another in the file, so extensionSections is compared by order:
    // reaching a later one implies the earlier ones. For the English names there are three
    // outcomes: no key when the file ends before the section, null when its flag is 0, and the
    // counts otherwise.
    if (m.extensionSections >= pmd::kPmdEnglish)
        sections["english"] = m.englishFlag == 0
                                  ? nlohmann::ordered_json(nullptr)
                                  : nlohmann::ordered_json{{"bones", m.boneCount},
                                                           {"skins", pmd::EnglishSkinCount(m)},
                                                           {"boneGroups", m.boneGroupCount}};
    if (m.extensionSections >= pmd::kPmdToons) sections["toonTextures"] = pmd::kPmdToonCount;
    if (m.extensionSections >= pmd::kPmdRigidBodies) sections["rigidBodies"] = m.rigidBodyCount;
    if (m.extensionSections >= pmd::kPmdJoints) sections["joints"] = m.jointCount;
    return sections;
}

// A template, as the record types share only a name field and the counts differ in type. A null
// array gives an empty list whatever the count says.
template <class Records, class Count>
nlohmann::ordered_json NameList(const Records *records, Count count) {
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (Count i = 0; records && i < count; ++i) list.push_back(FieldText(records[i].name));
    return list;
}

// Builds the lists for both outputs: FillJson stores them as they are and PrintText prints from
// them. The first four keys are set for every model, even if their lists are empty; the others
// exist only when the file has the section.
nlohmann::ordered_json Names(const pmd::PmdModel &m) {
    nlohmann::ordered_json names;
    names["textures"] = nlohmann::ordered_json::array();
    for (uint32_t i = 0; i < m.surfaceCount; ++i)
        names["textures"].push_back(FieldText(m.surfaces[i].textureName));
    names["bones"] = nlohmann::ordered_json::array();
    for (uint16_t i = 0; i < m.boneCount; ++i) names["bones"].push_back(FieldText(m.bones[i].name));
    names["skins"] = nlohmann::ordered_json::array();
    for (uint16_t i = 0; i < m.skinCount; ++i)
        names["skins"].push_back(FieldText(m.skins[i].head.name));
    names["boneGroups"] = nlohmann::ordered_json::array();
    for (uint8_t i = 0; i < m.boneGroupCount; ++i) names["boneGroups"].push_back(GroupName(m.boneGroups[i]));
    // The same test as in Extensions and FillJson, so that names, counts and model name of the
    // English section appear together or not at all.
    if (m.extensionSections >= pmd::kPmdEnglish && m.englishFlag != 0) {
        names["englishBones"] = NameList(m.englishBoneNames, m.boneCount);
        // The English bone and group lists reuse the counts of the main lists, but the skins have
        // a count of their own, from EnglishSkinCount. Using skinCount here could give a different
        // number of entries.
        names["englishSkins"] = NameList(m.englishSkinNames, pmd::EnglishSkinCount(m));
        names["englishBoneGroups"] = nlohmann::ordered_json::array();
        // Not done by NameList, because group names need their line feed removed by GroupName. The
        // null test in the loop condition does the same as the one there.
        for (uint8_t i = 0; m.englishGroupNames && i < m.boneGroupCount; ++i)
            names["englishBoneGroups"].push_back(GroupName(m.englishGroupNames[i]));
    }
    if (m.extensionSections >= pmd::kPmdToons)
        names["toonTextures"] = NameList(m.toonNames, pmd::kPmdToonCount);
    if (m.extensionSections >= pmd::kPmdRigidBodies)
        names["rigidBodies"] = NameList(m.rigidBodies, m.rigidBodyCount);
    if (m.extensionSections >= pmd::kPmdJoints) names["joints"] = NameList(m.joints, m.jointCount);
    return names;
}

// Adds to the document it is given and replaces nothing but its own keys. The model must have been
// read before this is called.
void FillJson(const InfoOptions &options, const LoadedModel &loaded, nlohmann::ordered_json *document) {
    nlohmann::ordered_json &out = *document;
    out["modelName"] = FieldText(loaded.header.modelName);
    out["comment"] = FieldText(loaded.header.comment);
    out["counts"] = Counts(loaded.model);
    out["extensions"] = Extensions(loaded.model);
    // The keys are left out, not set to empty strings, when there are no English names, so an
    // empty string means that the file has the field but nothing in it.
    if (loaded.model.extensionSections >= pmd::kPmdEnglish && loaded.model.englishFlag != 0) {
        out["englishModelName"] = FieldText(loaded.model.english.modelName);
        out["englishComment"] = FieldText(loaded.model.english.comment);
    }
    if (options.names) out["names"] = Names(loaded.model);
}

// Numbers count from 0 and follow the order of the records, so they match the indices used within
// the file. Each entry must be a JSON string, as the conversion throws on anything else.
void PrintList(const char *title, const nlohmann::ordered_json &names) {
    std::cout << title << ":\n";
    int index = 0;
    for (const auto &name : names) std::cout << "  " << index++ << "  " << name.get<std::string>() << "\n";
}

// The sections after the bone display list: a line each, "not in the file"
// where the file ends before it.
void PrintExtensions(const pmd::PmdModel &m) {
    const char *absent = "not in the file";
    // No line is ended where its value is printed: each following label begins with the line feed
    // for the one before it, and the last statement ends the joints line. A new section has to
    // keep to this pattern.
    std::cout << "English names: ";
    if (m.extensionSections < pmd::kPmdEnglish)
        std::cout << absent;
    else if (m.englishFlag == 0)
        std::cout << "none";
    else
        std::cout << "model name \"" << FieldText(m.english.modelName) << "\", " << m.boneCount
                  << " bones, " << pmd::EnglishSkinCount(m) << " skins, "
                  << static_cast<unsigned>(m.boneGroupCount) << " bone groups";
    std::cout << "\ntoon textures: ";
    if (m.extensionSections < pmd::kPmdToons)
        std::cout << absent;
    else
        std::cout << pmd::kPmdToonCount;
    std::cout << "\nrigid bodies: ";
    if (m.extensionSections < pmd::kPmdRigidBodies)
        std::cout << absent;
    else
        std::cout << m.rigidBodyCount;
    std::cout << "\njoints: ";
    if (m.extensionSections < pmd::kPmdJoints)
        std::cout << absent;
    else
        std::cout << m.jointCount;
    std::cout << "\n";
}

void PrintText(const std::string &file, const InfoOptions &options, const LoadedModel &loaded) {
    const pmd::PmdModel &m = loaded.model;
    std::cout << "file: " << file << "\n";
    std::cout << "model name: " << FieldText(loaded.header.modelName) << "\n";
    std::cout << "comment:\n";
    const std::string comment = FieldText(loaded.header.comment);
    std::size_t start = 0;
    // Indents each line of the comment. For "ab\ncd" the first round finds the line feed at 2 and
    // prints "ab", start becomes 3, and the second round finds none, prints "cd" and stops. A
    // comment that ends in a line feed gives one more, blank line, since start may equal the size.
    // An empty comment prints nothing under its title.
    while (start <= comment.size() && !comment.empty()) {
        const std::size_t end = comment.find('\n', start);
        std::cout << "  " << comment.substr(start, end == std::string::npos ? end : end - start) << "\n";
        if (end == std::string::npos) break;
        start = end + 1;
    }
    std::cout << "vertices: " << m.vertexCount << "\n";
    std::cout << "indices: " << m.indexCount << " (" << m.indexCount / 3 << " triangles)\n";
    std::cout << "surfaces: " << m.surfaceCount << "\n";
    std::cout << "bones: " << m.boneCount << "\n";
    std::cout << "IK chains: " << m.ikCount << "\n";
    std::cout << "skins: " << m.skinCount << "\n";
    // The cast makes the stream print a number; a count held in an unsigned char would come out as
    // a character. The bone group count needs it for the same reason.
    std::cout << "skin display: " << static_cast<unsigned>(m.skinDisplayCount) << "\n";
    std::cout << "bone groups: " << static_cast<unsigned>(m.boneGroupCount) << "\n";
    std::cout << "bone display: " << m.boneDisplayCount << "\n";
    PrintExtensions(m);
    if (!options.names) return;
    // The object is const, so looking up a key that is not there is not allowed. The four lists
    // printed next are set by Names for every model and need no test.
    const nlohmann::ordered_json names = Names(m);
    PrintList("textures", names["textures"]);
    PrintList("bones", names["bones"]);
    PrintList("skins", names["skins"]);
    PrintList("bone groups", names["boneGroups"]);
    // Pairs the keys set by Names with the titles to print. A list added there under a condition
    // has to be entered here too, or only the JSON output will show it.
    const struct {
        const char *key, *title;
    } extensionLists[] = {{"englishBones", "English bone names"},
                          {"englishSkins", "English skin names"},
                          {"englishBoneGroups", "English bone group names"},
                          {"toonTextures", "toon textures"},
                          {"rigidBodies", "rigid bodies"},
                          {"joints", "joints"}};
    // Lists of sections the file does not have are passed over without a line, as PrintExtensions
    // has already said so.
    for (const auto &list : extensionLists)
        if (names.contains(list.key)) PrintList(list.title, names[list.key]);
}

}  // namespace

void AddInfoVerb(CLI::App &app) {
    auto options = std::make_shared<InfoOptions>();
    CLI::App *verb = app.add_subcommand(
        "info", "Show the header and section counts of PMD files, the extension sections included");
    verb->add_option("FILE", options->files, "PMD files to read, each reported on its own")->required();
    verb->add_flag("--json", options->json, "Print the information as JSON");
    verb->add_flag("--names", options->names,
                   "Also list texture, bone, skin and bone group names, and those of the extension "
                   "sections (English names, toon textures, rigid bodies, joints)");
    verb->callback([options] {
        ReportEach(options->files, options->json, [&](const std::string &file, nlohmann::ordered_json *document) {
            // PMX input is handled completely by PmxInfo, in text and JSON, and its result is
            // returned as the status for this file.
            if (IsPmxInput(file)) return PmxInfo(file, options->json, options->names, document);
            // A new model for each file, so nothing read from one can show up in the report of the
            // next.
            LoadedModel loaded;
            ReadOrFail(loaded, file);
            if (options->json)
                FillJson(*options, loaded, document);
            else
                PrintText(file, *options, loaded);
            return kExitOk;
        });
    });
}

}  // namespace pmdlab
