// pmdlab convert IN OUT: a PMD file to a LightWave object file or back, the
// direction given by the two extensions.
#include <iostream>
#include <memory>
#include <string>

#include "hostsim/hostsim.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

struct ConvertOptions {
    std::string input;
    std::string output;
    int major = 9;
    std::string module;
    bool force = false;
};

void Run(const ConvertOptions &options, nlohmann::ordered_json *document) {
    (*document)["input"] = options.input;
    const ConvertDirection direction = DirectionOf(options.input, options.output);
    const ModelFile from = KindOf(options.input), to = KindOf(options.output);
    const bool pmx = (from == ModelFile::Pmx || to == ModelFile::Pmx) && from != ModelFile::Unknown &&
                     to != ModelFile::Unknown && from != to;
    if (direction == ConvertDirection::Unknown && !pmx) {
        Complain("convert: cannot tell the direction from " + options.input + " and " +
                 options.output + ": give IN.pmd OUT.lwo or IN.lwo OUT.pmd");
        Fail(kExitUsage);
    }
    RequireReadable(options.input);
    RequireWritable(options.output, {options.input}, options.force);
    hostsim::Host host;
    LoadModuleOrFail(host, options.module);
    std::string error;
    host.SetHostVersion(options.major, 2000);
    std::string notes;
    if (pmx) {
        bool writeFailed = false;
        if (!ConvertModel(host, options.input, options.output, &error, &notes, &writeFailed)) {
            Complain(error);
            Fail(writeFailed || host.scene().Current() == nullptr ? kExitFileError : kExitFailed);
        }
    } else if (direction == ConvertDirection::PmdToLwo) {
        if (!ConvertPmdToLwo(host, options.input, options.output, &error)) {
            Complain(error);
            Fail(kExitFileError);
        }
    } else {
        bool writeFailed = false;
        if (!ConvertLwoToPmd(host, options.input, options.output, &error, &notes, &writeFailed)) {
            Complain(error);
            // An object file hostsim cannot read is a file that cannot be read.
            Fail(writeFailed || host.scene().Current() == nullptr ? kExitFileError : kExitFailed);
        }
    }
    Wrote(options.output);
    if (!notes.empty()) Note(notes);
}

}  // namespace

void AddConvertVerb(CLI::App &app) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App *verb = app.add_subcommand(
        "convert",
        "Convert between PMD, PMX and LightWave object files (LWO2), by the extensions: the "
        "module's loaders or an LWO2 load, then an LWO2 save, PMD_Exporter or PMX_Exporter");
    verb->add_option("IN", options->input, "File to read: .pmd, .pmx or .lwo")->required();
    verb->add_option("OUT", options->output, "File to write: .lwo, .pmd or .pmx")->required();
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
