/*
 * Runs the module's X loader inside a simulated host, once for each file given, and reports the
 * object it made as text or JSON. The command's callback turns the parsed flags into a request,
 * and RunXLoad answers the loader's file requester and panel from it. Those answers must be queued
 * before the command runs. Afterwards the scene, the messages and the image failures are read back
 * from the host. The report goes to one stream and complaints to another, and the exit code tells
 * an unusable file from a failed run.
 */
#include "tools/pmdlab/verb_xload.h"

#include <array>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "platform/sjis.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/object_report.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {

namespace {

// Looks only at the last two characters and wants something before them: "a.x" passes, a bare ".x"
// does not. RunXLoad uses it just to explain why no object was made.
bool HasXExtension(const std::string &name) {
    return name.size() > 2 && name[name.size() - 2] == '.' &&
           (name.back() == 'x' || name.back() == 'X');
}

// The surfaces whose colour texture is switched on (the X loader does so
// for a material that names a texture) with no image in any image layer:
// the texture was not found, or did not load. The loader shows no message
// for it and the host never sees the name, only what the surface lacks.
std::vector<std::string> SurfacesWithoutTheirImage(const hostsim::Object &object) {
    std::vector<std::string> names;
    for (const auto &surface : object.surfaces) {
        auto on = surface->ints.find("BaseColor");
        // A surface without the setting, or with another value, is not expected to have an image
        // and is skipped.
        if (on == surface->ints.end() || on->second != 2) continue;
        const hostsim::Texture *texture = surface->TextureOf("BaseColor", false);
        // One image layer that holds an image is enough. A surface with no texture record at all
        // stays false and is listed as well.
        bool imaged = false;
        if (texture)
            for (const auto &layer : texture->layers) imaged |= layer->type == TLT_IMAGE && layer->image;
        if (!imaged) names.push_back(surface->name);
    }
    return names;
}

// For names and paths that come from the host, which are Shift-JIS; the report is written in
// UTF-8.
std::string Utf8(const std::string &sjis) { return platform::SjisToUtf8(sjis.c_str()); }

}  // namespace

// Returns an exit code instead of ending the program, so the caller can go on to the next file.
// Each call makes its own host, and nothing carries over from one file to another.
int RunXLoad(const XLoadRequest &request, std::ostream &out, std::ostream &err) {
    // A name the command refuses is left to the command's own warning.
    const std::string problem = ReadProblem(request.file);
    if (!problem.empty()) {
        err << "pmdlab: cannot read " << request.file << ": " << problem << "\n";
        return kExitFileError;
    }
    // The report is what the host saw: the file is read once, by the command.
    hostsim::Host host;
    std::string error;
    if (!host.LoadModule(hostsim::DefaultModulePath(), &error)) {
        err << "pmdlab: cannot load the module: " << error << "\n";
        return kExitFileError;
    }
    hostsim::PanelAnswer answer;
    // A negative value means the user gave neither flag. The control then gets no answer here, and
    // the panel's own default stands. The two map names work the same way through their Set
    // fields.
    if (request.flipV >= 0) answer.values["Flip V(uv)"] = hostsim::ControlValue::OfInt(request.flipV);
    if (request.vertexColors >= 0)
        answer.values["use VCol"] = hostsim::ControlValue::OfInt(request.vertexColors);
    if (request.uvMapSet) answer.values["UV Map"] = hostsim::ControlValue::OfText(request.uvMap);
    if (request.vcolMapSet)
        answer.values["VertCol Map"] = hostsim::ControlValue::OfText(request.vcolMap);
    // Both answers have to be waiting before RunCommand, since the command asks for them while it
    // runs.
    host.QueueRequesterAnswer({true, request.file});
    host.QueuePanelAnswer(answer);
    const int activation = host.RunCommand("PMD_X_Loader");
    // May be null even when the command returned 0; the code below allows for that.
    const hostsim::Object *object = host.scene().Current();

    const std::vector<std::string> unimaged =
        object ? SurfacesWithoutTheirImage(*object) : std::vector<std::string>();
    if (request.json) {
        nlohmann::json j = {{"file", request.file},
                            {"activation", activation},
                            {"messages", MessagesJson(host.Messages())}};
        j["object"] = object ? ObjectJson(*object) : nlohmann::json(nullptr);
        nlohmann::json missing = nlohmann::json::array();
        for (const std::string &name : unimaged) missing.push_back({{"surface", Utf8(name)}});
        j["texturesNotFound"] = missing;
        nlohmann::json failed = nlohmann::json::array();
        for (const hostsim::Host::ImageLoadFailure &f : host.ImageLoadFailures())
            failed.push_back({{"path", Utf8(f.path)}, {"reason", f.reason}});
        j["imagesNotLoaded"] = failed;
        // With the replace handler, bytes that are not valid UTF-8, say in a file name, become
        // replacement characters. The default handler would throw and lose the report.
        out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        if (object) PrintObject(out, *object);
        PrintMessages(out, host.Messages());
        for (const std::string &name : unimaged)
            out << "texture not found: surface " << Utf8(name)
                << " has its colour texture on and no image in it\n";
        for (const hostsim::Host::ImageLoadFailure &f : host.ImageLoadFailures())
            out << "image not loaded: \"" << Utf8(f.path) << "\": " << f.reason << "\n";
    }
    // Later checks overwrite earlier ones. A contract breach sets kExitFailed, but if the command
    // also returned 0 and made no object, the result is kExitFileError.
    int code = kExitOk;
    for (const std::string &breach : host.ContractViolations()) {
        err << "pmdlab: host contract broken: " << breach << "\n";
        code = kExitFailed;
    }
    // Tested first: the explanations for a missing object below apply only when the command itself
    // reported success.
    if (activation != 0) {
        err << "pmdlab: PMD_X_Loader returned " << activation << "\n";
        code = kExitFailed;
    } else if (!object && !HasXExtension(request.file)) {
        err << "pmdlab: cannot read " << request.file
            << ": the X loader takes only files whose names end in .x; no object was made\n";
        code = kExitFileError;
    } else if (!object) {
        // The loader tells only of binary and compressed files; of others it
        // takes nothing without a word.
        err << "pmdlab: cannot read " << request.file
            << ": the X loader made no object of it (it takes DirectX text files, whole; "
            << (host.Messages().empty() ? "this one it refused without a message"
                                        : "see its message")
            << ")\n";
        code = kExitFileError;
    }
    return code;
}

void AddXLoadVerb(CLI::App &app) {
    auto request = std::make_shared<XLoadRequest>();
    // Slots 0 and 1 are the flip pair, 2 and 3 the vertex-colour pair. CLI11 keeps references to
    // them, so the array must outlive this function.
    auto flags = std::make_shared<std::array<bool, 4>>();
    auto files = std::make_shared<std::vector<std::string>>();
    CLI::App *verb = app.add_subcommand(
        "xload", "Run the X loader on a DirectX .x text file and show the object it makes");
    verb->add_option("FILE", *files, "DirectX .x text files, each reported on its own")->required();
    CLI::Option *flip = verb->add_flag("--flip-v", (*flags)[0], "Turn \"Flip V(uv)\" on (the default)");
    CLI::Option *noFlip = verb->add_flag("--no-flip-v", (*flags)[1], "Turn \"Flip V(uv)\" off");
    CLI::Option *vcol = verb->add_flag("--vcol", (*flags)[2], "Turn \"use VCol\" on (the default)");
    CLI::Option *noVcol = verb->add_flag("--no-vcol", (*flags)[3], "Turn \"use VCol\" off");
    // Giving both flags of a pair is a parse error, so the callback never has to settle a
    // conflict.
    flip->excludes(noFlip);
    vcol->excludes(noVcol);
    CLI::Option *uv = verb->add_option("--uv-map", request->uvMap, "Name of the UV map (default Texture)");
    CLI::Option *vc = verb->add_option("--vcol-map", request->vcolMap,
                                       "Name of the vertex-colour map (default VertexColor)");
    verb->add_flag("--json", request->json, "Print the object as JSON");
    verb->callback([request, flags, files, uv, vc] {
        const std::array<bool, 4> &f = *flags;
        // Folds each pair into 1, 0 or -1. For example, --no-flip-v alone leaves f[0] false and
        // f[1] true, giving 0; neither flag gives -1.
        request->flipV = f[0] ? 1 : f[1] ? 0 : -1;
        request->vertexColors = f[2] ? 1 : f[3] ? 0 : -1;
        // Asks whether the option was used, not whether its text is empty, so RunXLoad can tell a
        // given name from none.
        request->uvMapSet = uv->count() > 0;
        request->vcolMapSet = vc->count() > 0;
        ReportEachToStream(*files, request->json, [&](const std::string &file, std::ostream &out) {
            // Each file gets its own copy of the request, leaving the shared one unchanged.
            XLoadRequest one = *request;
            one.file = file;
            return RunXLoad(one, out, std::cerr);
        });
    });
}

}  // namespace pmdlab
