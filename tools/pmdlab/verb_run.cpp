// pmdlab run SCRIPT: one simulated Modeler session with the module loaded,
// driven by a script of one step per line.
//
//   # comment                    blank lines and lines starting with '#' are skipped
//   version MAJOR [BUILD]        host generation, 1-15 (default 9; 8 and below use the old
//                                scans), build 0-4095
//   load FILE.pmd                import a file; it becomes the current object, layer 1 in front
//   load FILE.lwo                read a LightWave object file (LWO2) as the current object
//   save FILE.lwo                write the current object as a LightWave object file
//   layers N [N ...]             foreground layers, numbered from 1 as Modeler shows them
//                                (at most 65536)
//   select polygon I [I ...]     by index among the polygons of the foreground layers
//   select bone NAME|#I [...]    skelegons by "BONE" name or by bone index
//   select point I [I ...]       by index among the points of the foreground layers
//   select none                  clear every polygon and point selection
//   deselect polygon|bone|point ...
//   delete polygon I [I ...]     remove polygons (delete bone NAME|#I removes skelegons)
//   answer ok|cancel [LABEL=VALUE ...] [key=CODE ...]
//                                the user's answer to the next panel: control values by
//                                label (integer, decimal or text), keys pressed, then OK
//                                or Cancel; quote words with blanks: "Bone Type=5"
//   file PATH|cancel             the answer to the next file requester
//   run COMMAND                  run a command by its server name; prints its result,
//                                the message boxes it showed and any contract breach
//   export FILE.pmd              answer the requester with FILE.pmd and run PMD_Exporter
//   move LAYER TO                every point and polygon of one layer into another
//   rename LAYER NAME            name a layer
//   point LAYER X Y Z            add a point to a layer
//   triple                       polygons of more than three points in the foreground
//                                layers split into triangles, as Modeler's Triple
//   print object                 layers, then every skelegon of the foreground layers
//   print bone NAME|#I           one skelegon's tags
//   messages                     every message box so far (then forgets them)
//   panels                       every panel shown so far, with its controls
//
// Texts in the script are UTF-8 and reach the host as Shift-JIS. The run
// stops at the first line that fails (exit status 1) and says which: a line
// that cannot be carried out, a command that returns an error, shows an
// error box, leaves an answer untaken or writes nothing it was asked to. A
// script that cannot be read (a directory, a device) gives exit status 2.
#include <fstream>
#include <memory>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/pmdlab/common.h"
#include "tools/pmdlab/script.h"
#include "tools/pmdlab/verbs.h"

namespace pmdlab {
namespace {

struct RunOptions {
    std::string script;
    std::string module;
    int major = 9;
    bool force = false;
};

int RunVerb(const RunOptions &options, bool json, nlohmann::ordered_json *document) {
    (*document)["script"] = options.script;
    // A directory or a device (/dev/zero never ends) is no script.
    RequireReadable(options.script);
    std::ifstream in(options.script, std::ios::binary);
    if (!in) {
        Complain("cannot read " + options.script + ": it does not open");
        Fail(kExitFileError);
    }
    hostsim::Host host;
    LoadModuleOrFail(host, options.module);
    host.SetHostVersion(options.major, 2000);
    ScriptRunner runner(host);
    runner.AddInput(options.script);
    runner.SetForce(options.force);
    runner.OnWrote([](const std::string &path) { Wrote(path); });
    std::cout.flush();
    if (!json) return runner.Run(in, std::cout, std::cerr) ? kExitOk : kExitFailed;
    // The session's report becomes the document's; what went wrong still
    // goes to stderr as well.
    std::ostringstream out, err;
    const bool ok = runner.Run(in, out, err);
    std::cerr << err.str();
    (*document)["output"] = out.str();
    (*document)["failure"] = err.str();
    return ok ? kExitOk : kExitFailed;
}

}  // namespace

void AddRunVerb(CLI::App &app) {
    auto options = std::make_shared<RunOptions>();
    CLI::App *verb = app.add_subcommand("run", "Drive a simulated Modeler session with a script");
    verb->add_option("SCRIPT", options->script, "Script file, one step per line")->required();
    verb->add_option("--module", options->module, "Module file (default: next to pmdlab)");
    verb->add_option("--host-version", options->major, "Host major version at the start (default 9)")
        ->check(CLI::Range(1, 15));
    verb->add_flag("--force", options->force,
                   "Let save and export lines replace the script or a file the script loaded");
    ReportOnce(verb, [options](bool json, nlohmann::ordered_json *document) {
        return RunVerb(*options, json, document);
    });
}

}  // namespace pmdlab
