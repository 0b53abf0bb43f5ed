#include "tools/pmdlab/verb_xload.h"

#include <cstdio>
#include <array>
#include <cstring>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "platform/files.h"
#include "platform/sjis.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/object_report.h"
#include "tools/pmdlab/verbs.h"
#include "xload/x_import.h"
#include "xload/x_model.h"
#include "xload/x_reader.h"

namespace pmdlab {

namespace {

const char *StatusText(int32_t status) {
    switch (status) {
        case pmd::kXEndInBlock: return "ends inside a block (a closing brace is missing)";
        case pmd::kXNoMemory: return "is too large to read (out of memory)";
        case pmd::kXMalformed:
            return "is malformed (a Mesh or Material line without its brace or name, a count "
                   "that does not match the mesh, or one larger than the file could hold)";
        case pmd::kXNoFaceCount: return "ends before the mesh's face count";
        case pmd::kXNoVertexCount: return "ends before the mesh's vertex count";
        case pmd::kXNotTextX:
            return "is not a DirectX text file (no \"xof 0302txt\" or \"xof 0303txt\" header)";
        case pmd::kXBinary: return "is a binary DirectX file: save it as text";
        case pmd::kXCompressed: return "is a compressed DirectX file: save it as uncompressed text";
        default: return "cannot be read";
    }
}

bool HasXExtension(const std::string &name) {
    return name.size() > 2 && name[name.size() - 2] == '.' &&
           (name.back() == 'x' || name.back() == 'X');
}

// What the reader says of the file, before the command (which stays silent).
bool ReaderAccepts(const std::string &path, pmd::XModel &model, std::ostream &err) {
    const std::string problem = ReadProblem(path);
    std::FILE *file = problem.empty() ? platform::OpenFile(path.c_str(), "r") : nullptr;
    if (!file) {
        err << "pmdlab: cannot read " << path << ": " << (problem.empty() ? "it does not open" : problem)
            << "\n";
        return false;
    }
    const int32_t status = pmd::XReadFile(file, &model);
    std::fclose(file);
    if (status == pmd::kXOk) return true;
    err << "pmdlab: cannot read " << path << ": it " << StatusText(status) << " (reader status "
        << status << ")\n";
    return false;
}

std::string Utf8(const char *sjis) { return platform::SjisToUtf8(sjis ? sjis : ""); }

// A texture a material of the file names, on the surface the command makes
// for it.
struct TextureUse {
    std::string surface, texture;  // Shift-JIS, as in the file
};

// The textures of the surfaces the command will make (it names them as
// XGenerateMaterialNames does).
std::vector<TextureUse> TextureUses(pmd::XModel &model) {
    std::vector<TextureUse> uses;
    if (pmd::XGenerateMaterialNames(&model) != pmd::kXOk) return uses;
    for (std::size_t i = 0; i < model.materials.size(); ++i) {
        if (!pmd::XEntryMakesSurface(model, i)) continue;
        const pmd::XMaterial &material = pmd::XEntryMaterial(model, i);
        if (material.textureFile && material.name) uses.push_back({material.name, material.textureFile});
    }
    return uses;
}

// Texture names whose image the command did not find, with the paths it
// looked at.
nlohmann::json MissingTextures(const std::vector<TextureUse> &uses, const hostsim::Host &host,
                               const hostsim::Object &object) {
    nlohmann::json missing = nlohmann::json::array();
    if (host.Panels().empty()) return missing;
    std::string directory;
    for (const hostsim::ControlRecord &c : host.Panels().front().controls)
        if (c.label == "Path") directory = c.value.s;
    for (const TextureUse &use : uses) {
        hostsim::Surface *surface = object.FindSurface(use.surface);
        const hostsim::Texture *texture = surface ? surface->TextureOf("BaseColor", false) : nullptr;
        if (texture && !texture->layers.empty() && texture->layers[0]->image) continue;
        char candidates[2][pmd::kXPathSize];
        const int count =
            pmd::XTextureCandidates(use.texture.c_str(), directory.c_str(), nullptr, candidates);
        nlohmann::json tried = nlohmann::json::array();
        for (int k = 0; k < count; ++k) tried.push_back(Utf8(candidates[k]));
        missing.push_back({{"surface", Utf8(use.surface.c_str())},
                           {"texture", Utf8(use.texture.c_str())},
                           {"tried", tried}});
    }
    return missing;
}

// What the reader made of the file: its header and how much of it becomes
// the object.
nlohmann::json ReadSummary(const pmd::XModel &model) {
    char version[8];
    std::snprintf(version, sizeof version, "%04d", static_cast<int>(model.version));
    long skipped = 0;
    for (const pmd::XFace &face : model.faces)
        if (!pmd::XFaceBuildable(model, face)) ++skipped;
    nlohmann::json format = {{"kind", "text"}, {"version", version}};
    format["floatBits"] = model.floatBits ? nlohmann::json(model.floatBits) : nlohmann::json(nullptr);
    return {{"format", format}, {"meshes", model.meshCount}, {"polygonsSkipped", skipped}};
}

}  // namespace

int RunXLoad(const XLoadRequest &request, std::ostream &out, std::ostream &err) {
    // A name the command refuses is left to the command's own warning.
    const std::string problem = ReadProblem(request.file);
    if (!problem.empty()) {
        err << "pmdlab: cannot read " << request.file << ": " << problem << "\n";
        return kExitFileError;
    }
    const bool read = HasXExtension(request.file);
    // Only what the report needs outlives the reader's model: the command
    // reads the file again, and a large mesh would otherwise be held twice.
    nlohmann::json summary;
    std::vector<TextureUse> textures;
    if (read) {
        pmd::XModel model;
        if (!ReaderAccepts(request.file, model, err)) return kExitFileError;
        summary = ReadSummary(model);
        textures = TextureUses(model);
    }

    hostsim::Host host;
    std::string error;
    if (!host.LoadModule(hostsim::DefaultModulePath(), &error)) {
        err << "pmdlab: cannot load the module: " << error << "\n";
        return kExitFileError;
    }
    hostsim::PanelAnswer answer;
    if (request.flipV >= 0) answer.values["Flip V(uv)"] = hostsim::ControlValue::OfInt(request.flipV);
    if (request.vertexColors >= 0)
        answer.values["use VCol"] = hostsim::ControlValue::OfInt(request.vertexColors);
    if (request.uvMapSet) answer.values["UV Map"] = hostsim::ControlValue::OfText(request.uvMap);
    if (request.vcolMapSet)
        answer.values["VertCol Map"] = hostsim::ControlValue::OfText(request.vcolMap);
    host.QueueRequesterAnswer({true, request.file});
    host.QueuePanelAnswer(answer);
    const int activation = host.RunCommand("PMD_X_Loader");
    const hostsim::Object *object = host.scene().Current();

    const nlohmann::json missing =
        object ? MissingTextures(textures, host, *object) : nlohmann::json::array();
    if (request.json) {
        nlohmann::json j = {{"file", request.file},
                            {"activation", activation},
                            {"messages", MessagesJson(host.Messages())}};
        if (read) j.update(summary);
        j["object"] = object ? ObjectJson(*object) : nlohmann::json(nullptr);
        j["texturesNotFound"] = missing;
        out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        if (read) {
            const nlohmann::json &format = summary["format"];
            out << "format: DirectX text, version " << format["version"].get<std::string>();
            if (!format["floatBits"].is_null())
                out << ", " << format["floatBits"].get<int>() << "-bit floats";
            out << "\nmeshes read: " << summary["meshes"].get<int>()
                << "\npolygons skipped: " << summary["polygonsSkipped"].get<long>()
                << " (fewer than three distinct corners, a corner naming no vertex, or more than "
                << pmd::kXMaxCorners << " corners)\n";
        }
        if (object) PrintObject(out, *object);
        PrintMessages(out, host.Messages());
        for (const nlohmann::json &m : missing) {
            out << "texture not found: \"" << m["texture"].get<std::string>() << "\" of surface "
                << m["surface"].get<std::string>();
            if (m["tried"].empty()) {
                out << " (a name with one of <>|*?/ or without '.' is never looked for)\n";
                continue;
            }
            out << ", looked for";
            for (const nlohmann::json &path : m["tried"]) out << " \"" << path.get<std::string>() << "\"";
            out << "\n";
        }
    }
    int code = kExitOk;
    for (const std::string &breach : host.ContractViolations()) {
        err << "pmdlab: host contract broken: " << breach << "\n";
        code = kExitFailed;
    }
    if (activation != 0) {
        err << "pmdlab: PMD_X_Loader returned " << activation << "\n";
        code = kExitFailed;
    } else if (!object && !HasXExtension(request.file)) {
        err << "pmdlab: cannot read " << request.file
            << ": the X loader takes only files whose names end in .x; no object was made\n";
        code = kExitFileError;
    } else if (!object) {
        err << "pmdlab: no object was made from " << request.file << "\n";
        code = kExitFailed;
    }
    return code;
}

void AddXLoadVerb(CLI::App &app) {
    auto request = std::make_shared<XLoadRequest>();
    auto flags = std::make_shared<std::array<bool, 4>>();
    auto files = std::make_shared<std::vector<std::string>>();
    CLI::App *verb = app.add_subcommand(
        "xload", "Run the X loader on a DirectX .x text file and show the object it makes");
    verb->add_option("FILE", *files, "DirectX .x text files, each reported on its own")->required();
    CLI::Option *flip = verb->add_flag("--flip-v", (*flags)[0], "Turn \"Flip V(uv)\" on (the default)");
    CLI::Option *noFlip = verb->add_flag("--no-flip-v", (*flags)[1], "Turn \"Flip V(uv)\" off");
    CLI::Option *vcol = verb->add_flag("--vcol", (*flags)[2], "Turn \"use VCol\" on (the default)");
    CLI::Option *noVcol = verb->add_flag("--no-vcol", (*flags)[3], "Turn \"use VCol\" off");
    flip->excludes(noFlip);
    vcol->excludes(noVcol);
    CLI::Option *uv = verb->add_option("--uv-map", request->uvMap, "Name of the UV map (default Texture)");
    CLI::Option *vc = verb->add_option("--vcol-map", request->vcolMap,
                                       "Name of the vertex-colour map (default VertexColor)");
    verb->add_flag("--json", request->json, "Print the object as JSON");
    verb->callback([request, flags, files, uv, vc] {
        const std::array<bool, 4> &f = *flags;
        request->flipV = f[0] ? 1 : f[1] ? 0 : -1;
        request->vertexColors = f[2] ? 1 : f[3] ? 0 : -1;
        request->uvMapSet = uv->count() > 0;
        request->vcolMapSet = vc->count() > 0;
        ReportEachToStream(*files, request->json, [&](const std::string &file, std::ostream &out) {
            XLoadRequest one = *request;
            one.file = file;
            return RunXLoad(one, out, std::cerr);
        });
    });
}

}  // namespace pmdlab
