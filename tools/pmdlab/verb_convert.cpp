// pmdlab convert IN OUT: a PMD file to a LightWave object file or back, the
// direction given by the two extensions.
#include <iostream>
#include <memory>
#include <string>

#include "hostsim/hostsim.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/verbs.h"
#include "tools/pmdlab/x_convert.h"

namespace pmdlab {
namespace {

// Holds what was typed, before any check across options. Whether the X settings fit the input is
// decided in Run, once the extension of the input is known.
struct ConvertOptions {
    std::string input;
    std::string output;
    int major = 9;
    std::string module;
    bool force = false;
    XConvertOptions x;
    // The values in x cannot tell a typed default from an option left out, so the names of the
    // typed options are kept apart. Run needs them to refuse such an option for other input.
    std::vector<std::string> xOptionsGiven;  // --up-axis, --scale, --flip-faces as typed
};

// An X file to a PMD model or an object file, with its own options.
void RunX(const ConvertOptions &options, hostsim::Host &host) {
    std::string error, notes;
    bool writeFailed = false;
    // On failure two exit codes are possible. An output that could not be written, or a scene left
    // without a current object, counts as a file error; when an object is there but could not be
    // converted, the result is kExitFailed.
    if (!ConvertX(host, options.input, options.output, options.x, &error, &notes, &writeFailed)) {
        Complain(error);
        Fail(writeFailed || host.scene().Current() == nullptr ? kExitFileError : kExitFailed);
    }
    Wrote(options.output);
    if (!notes.empty()) Note(notes);
}

// The order matters: the names and options are judged first, then the two files, and only then is
// the module loaded. A usage mistake is thus reported before any work is done. The code after each
// Fail relies on that call not returning.
void Run(const ConvertOptions &options, nlohmann::ordered_json *document) {
    (*document)["input"] = options.input;
    const bool fromX = IsXName(options.input);
    // An X option with other input is refused and not silently ignored, since it would have no
    // effect on the result. Only the first name in the list is reported.
    if (!fromX && !options.xOptionsGiven.empty()) {
        Complain("convert: " + options.xOptionsGiven.front() + " is for X input (IN.x)");
        Fail(kExitUsage);
    }
    if (fromX) RequireExtension("convert", options.output, {".pmd", ".lwo"}, "PMD files or LightWave objects from X files");
    const ConvertDirection direction = DirectionOf(options.input, options.output);
    // The PMX route needs two known kinds that differ, at least one of them PMX. For a.pmx to
    // b.lwo this gives true; a.pmx to b.pmx fails on from != to, and a.pmd to b.lwo has no PMX
    // side, so it is left to the direction.
    const ModelFile from = KindOf(options.input), to = KindOf(options.output);
    const bool pmx = !fromX && (from == ModelFile::Pmx || to == ModelFile::Pmx) && from != ModelFile::Unknown &&
                     to != ModelFile::Unknown && from != to;
    if (!fromX && direction == ConvertDirection::Unknown && !pmx) {
        Complain("convert: cannot tell the direction from " + options.input + " and " +
                 options.output + ": give IN.pmd OUT.lwo, IN.lwo OUT.pmd, or IN.x OUT.pmd or OUT.lwo");
        Fail(kExitUsage);
    }
    // Both files are checked before the host is set up. The input is handed to the second check so
    // that an output naming the same file is refused unless --force is given.
    RequireReadable(options.input);
    RequireWritable(options.output, {options.input}, options.force);
    hostsim::Host host;
    LoadModuleOrFail(host, options.module);
    std::string error;
    // The version has to be set before any of the conversions below, RunX included, since they all
    // run in this host.
    host.SetHostVersion(options.major, 2000);
    // RunX reports the written file and the notes itself, so control must not go on to the end of
    // this function.
    if (fromX) return RunX(options, host);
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
        // An Unknown direction was refused above and PmdToLwo has its own branch, so what is left
        // here is an object file to be exported as PMD.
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
        "module's loaders or an LWO2 load, then an LWO2 save, PMD_Exporter or PMX_Exporter; or "
        "IN.x to OUT.pmd or OUT.lwo (PMD_X_Loader, then the layout of a PMD model: the mesh in "
        "layer 2, layer 1 named after the file, the morph header in layer 4, triangles)");
    verb->add_option("IN", options->input, "File to read: .pmd, .pmx, .lwo or .x")->required();
    verb->add_option("OUT", options->output, "File to write: .lwo, .pmd or .pmx")->required();
    verb->add_option("--host-version", options->major, "Host major version (8: normals computed here)")
        ->check(CLI::Range(1, 15));
    verb->add_option("--module", options->module, "Module file (default: next to pmdlab)");
    verb->add_flag("--force", options->force, "Write OUT even when it is IN");
    // The pointers to this option and the next two are kept so that the callback can ask whether
    // each was typed. The verb owns the options, so the pointers stay valid as long as it does.
    CLI::Option *up = verb->add_option("--up-axis", options->x.upAxis,
                                       "X input: the file's up axis, y (DirectX's) or z (turned so +z is up and "
                                       "the -y side faces the front)")
                          ->check(CLI::IsMember({'y', 'z'}));
    CLI::Option *scale = verb->add_option("--scale", options->x.scale, "X input: every position times S")
                             ->check(CLI::Range(1e-6, 1e6));
    CLI::Option *flip = verb->add_flag("--flip-faces", options->x.flipFaces,
                                       "X input: every face's corners in the other order (faces turned inside out)");
    // The names are collected in the order of this list, not in that of the command line: with
    // "--scale 2 --up-axis z" the first name, and so the one in the error message, is --up-axis.
    // Failures leave through Fail inside Run, so reaching the return means success.
    ReportOnce(verb, [options, up, scale, flip](bool, nlohmann::ordered_json *document) {
        for (const CLI::Option *given : {up, scale, flip})
            if (given->count() > 0) options->xOptionsGiven.push_back(given->get_name());
        Run(*options, document);
        return kExitOk;
    });
}

}  // namespace pmdlab
