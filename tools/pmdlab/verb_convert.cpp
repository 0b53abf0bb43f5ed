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
};

void Run(const ConvertOptions &options) {
    const ConvertDirection direction = DirectionOf(options.input, options.output);
    if (direction == ConvertDirection::Unknown) {
        Complain("convert: cannot tell the direction from " + options.input + " and " +
                 options.output + ": give IN.pmd OUT.lwo or IN.lwo OUT.pmd");
        Fail(kExitUsage);
    }
    hostsim::Host host;
    std::string error;
    const std::string module = options.module.empty() ? hostsim::DefaultModulePath() : options.module;
    if (!host.LoadModule(module, &error)) {
        Complain("cannot load " + module + ": " + error);
        Fail();
    }
    host.SetHostVersion(options.major, 2000);
    // The PMD side is a path the module sees; the object file is hostsim's.
    std::string notes;
    const bool ok = direction == ConvertDirection::PmdToLwo
                        ? ConvertPmdToLwo(host, HostPath(options.input), options.output, &error)
                        : ConvertLwoToPmd(host, options.input, HostPath(options.output), &error, &notes);
    if (!ok) {
        Complain(error);
        Fail();
    }
    std::cout << "wrote " << options.output << "\n";
    if (!notes.empty()) std::cout << "note: " << notes << "\n";
}

}  // namespace

void AddConvertVerb(CLI::App &app) {
    auto options = std::make_shared<ConvertOptions>();
    CLI::App *verb = app.add_subcommand(
        "convert",
        "Convert IN.pmd to OUT.lwo (the module's loader, then an LWO2 save) or IN.lwo to OUT.pmd "
        "(an LWO2 load, then PMD_Exporter)");
    verb->add_option("IN", options->input, "File to read: .pmd or .lwo")->required();
    verb->add_option("OUT", options->output, "File to write: .lwo or .pmd")->required();
    verb->add_option("--major", options->major, "Host major version (8: normals computed here)")
        ->check(CLI::Range(1, 15));
    verb->add_option("--module", options->module, "Module file (default: next to pmdlab)");
    verb->callback([options] { Run(*options); });
}

}  // namespace pmdlab
