// pmdlab roundtrip: load a PMD file with the module's loader and export it
// again with PMD_Exporter, both inside one simulated Modeler session.
#include <iostream>
#include <memory>
#include <string>

#include "hostsim/hostsim.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/file_checks.h"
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
    bool force = false;
};

// Texture names the trip changes. The loader keeps each field for the
// export, so a change means the object lost the record or its image. The
// input is the model as read before the export, which may have replaced
// its file.
void NoteTextures(const RoundtripOptions &options, const LoadedModel &in) {
    LoadedModel out;
    if (!out.Read(options.output)) return;
    // Surfaces without faces have no faces in the object and do not come back.
    uint32_t next = 0;
    for (uint32_t i = 0; i < in.model.surfaceCount; ++i) {
        const pmd::PmdSurface &before = in.model.surfaces[i];
        if (before.faceVertexCount == 0) continue;
        if (next >= out.model.surfaceCount) break;
        const pmd::PmdSurface &after = out.model.surfaces[next++];
        const std::string was = FieldText(before.textureName), is = FieldText(after.textureName);
        if (was == is) continue;
        const std::string what = "surface " + std::to_string(i) + ": texture \"" + was + "\" ";
        if (is.empty())
            Note(what + "written without one");
        else
            Note(what + "written as \"" + is + "\": the image lies outside the folder of " +
                 options.output);
    }
}

// What of the sections after the bone display list the object had no place
// for, from the input as read before the export.
void NoteExtensions(const LoadedModel &in, uint64_t inputSize) {
    for (const std::string &note : ExtensionLosses(in.model, inputSize)) Note(note);
}

void Run(const RoundtripOptions &options, nlohmann::ordered_json *document) {
    (*document)["input"] = options.input;
    LoadedModel before;
    ReadOrFail(before, options.input);
    const uint64_t inputSize = FileSize(options.input);
    RequireWritable(options.output, {options.input}, options.force);
    RequireExtension("roundtrip", options.output, {".pmd"}, "PMD files");
    hostsim::Host host;
    LoadModuleOrFail(host, options.module);
    host.SetHostVersion(options.major, 0);
    const hostsim::ImportOutcome imported = host.ImportObject(HostPath(options.input));
    if (imported.result != 0) {
        Complain("cannot read " + options.input + ": " + ImportFailure(imported));
        Fail(kExitFileError);
    }
    host.ClearMessages();
    const ExportReport report = ExportCurrentObject(host, HostPath(options.output));
    if (!report.done) {
        Complain(ExportFailure(report, options.output, inputSize));
        Fail(report.writeFailed ? kExitFileError : kExitFailed);
    }
    Wrote(options.output);
    if (!report.notes.empty()) Note(report.notes);
    NoteTextures(options, before);
    NoteExtensions(before, inputSize);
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
    verb->add_option("--host-version", options->major, "Host major version (8: normals computed here)")
        ->check(CLI::Range(1, 15));
    verb->add_option("--module", options->module, "Module file (default: next to pmdlab)");
    verb->add_flag("--force", options->force, "Write OUT even when it is IN");
    ReportOnce(verb, [options](bool, nlohmann::ordered_json *document) {
        Run(*options, document);
        return kExitOk;
    });
}

}  // namespace pmdlab
