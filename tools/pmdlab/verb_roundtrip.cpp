// pmdlab roundtrip: load a PMD file with the module's loader and export it
// again with PMD_Exporter, both inside one simulated Modeler session.
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include "hostsim/hostsim.h"
#include "platform/sjis.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/pmd_diff.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

struct RoundtripOptions {
    std::string input;
    std::string output;
    int major = 9;
    std::string module;
};

const char *KindName(hostsim::MessageKind kind) {
    switch (kind) {
        case hostsim::MessageKind::Info: return "info";
        case hostsim::MessageKind::Error: return "error";
        case hostsim::MessageKind::Warning: return "warning";
    }
    return "message";
}

// Texture names the trip changes. The loader keeps each field for the
// export, so a change means the object lost the record or its image.
void NoteTextures(const RoundtripOptions &options) {
    LoadedModel in, out;
    if (!in.Read(options.input) || !out.Read(options.output)) return;
    // Surfaces without faces have no faces in the object and do not come back.
    uint32_t next = 0;
    for (uint32_t i = 0; i < in.model.surfaceCount; ++i) {
        const pmd::PmdSurface &before = in.model.surfaces[i];
        if (before.faceVertexCount == 0) continue;
        if (next >= out.model.surfaceCount) break;
        const pmd::PmdSurface &after = out.model.surfaces[next++];
        const std::string was = FieldText(before.textureName), is = FieldText(after.textureName);
        if (was == is) continue;
        std::cout << "note: surface " << i << ": texture \"" << was << "\" ";
        if (is.empty())
            std::cout << "written without one\n";
        else
            std::cout << "written as \"" << is << "\": the image lies outside the folder of "
                      << options.output << "\n";
    }
}

// What of the sections after the bone display list the object had no place
// for.
void NoteExtensions(const RoundtripOptions &options) {
    LoadedModel in;
    if (!in.Read(options.input)) return;
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(options.input, error);
    for (const std::string &note : ExtensionLosses(in.model, error ? 0 : size))
        std::cout << "note: " << note << "\n";
}

void Run(const RoundtripOptions &options) {
    hostsim::Host host;
    std::string error;
    const std::string module = options.module.empty() ? hostsim::DefaultModulePath() : options.module;
    if (!host.LoadModule(module, &error)) {
        Complain("cannot load " + module + ": " + error);
        Fail();
    }
    host.SetHostVersion(options.major, 0);
    const hostsim::ImportOutcome imported = host.ImportObject(HostPath(options.input));
    if (imported.result != 0) {
        Complain("the loader did not take " + options.input + " (result " +
                 std::to_string(imported.result) +
                 (imported.failure.empty() ? "" : ", " + imported.failure) + ")");
        Fail();
    }
    host.ClearMessages();
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, HostPath(options.output)});
    host.RunCommand("PMD_Exporter");
    bool done = false;
    std::string notes;
    for (const hostsim::Message &m : host.Messages()) {
        if (IsExporterDone(m, &notes))
            done = true;
        else
            Complain(std::string("PMD_Exporter ") + KindName(m.kind) + ": " +
                     platform::SjisToUtf8(m.text));
    }
    for (const std::string &violation : host.ContractViolations())
        Complain("host contract broken: " + violation);
    if (!done || !host.ContractViolations().empty()) Fail();
    std::cout << "wrote " << options.output << "\n";
    if (!notes.empty()) std::cout << "note: " << notes << "\n";
    NoteTextures(options);
    NoteExtensions(options);
}

}  // namespace

void AddRoundtripVerb(CLI::App &app) {
    auto options = std::make_shared<RoundtripOptions>();
    CLI::App *verb = app.add_subcommand(
        "roundtrip",
        "Load a PMD file into the simulated Modeler and export it with PMD_Exporter; notes what "
        "the trip could not keep");
    verb->add_option("IN", options->input, "PMD file to load")->required();
    verb->add_option("OUT", options->output, "PMD file the exporter writes")->required();
    verb->add_option("--major", options->major, "Host major version (8: normals computed here)")
        ->check(CLI::Range(1, 15));
    verb->add_option("--module", options->module, "Module file (default: next to pmdlab)");
    verb->callback([options] { Run(*options); });
}

}  // namespace pmdlab
