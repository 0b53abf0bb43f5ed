/*
 * Runs a file through the module's own loader in a simulated host and reports the object that
 * results, as text or JSON. RunImport first checks that the file can be read, then loads the
 * module and imports; after that it reads the file a second time with pmdlab's reader to list
 * missing textures. The report goes to out and failures to err, and the exit status is decided
 * only after the report is written. AddImportVerb connects this to the command line and calls it
 * for each file given.
 */
#include "tools/pmdlab/verb_import.h"

#include <iostream>
#include <memory>

#include "hostsim/hostsim.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/verbs.h"
#include "platform/sjis.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/lwo_convert.h"
#include "tools/pmdlab/object_report.h"
#include "tools/pmdlab/pmd_check.h"
#include "platform/files.h"

namespace pmdlab {

int RunImport(const std::string &path, bool asJson, std::ostream &out, std::ostream &err) {
    // Checked before the module is loaded, so that a plain file error is reported with its own
    // reason and without the cost of a host.
    const std::string problem = ReadProblem(path);
    if (!problem.empty()) {
        err << "pmdlab: cannot read " << path << ": " << problem << "\n";
        return kExitFileError;
    }
    hostsim::Host host;
    std::string error;
    if (!host.LoadModule(hostsim::DefaultModulePath(), &error)) {
        err << "pmdlab: cannot load the module: " << error << "\n";
        return kExitFileError;
    }
    const hostsim::ImportOutcome outcome = host.ImportObject(HostPath(path));
    // The object is null unless the loader reported success. The code below prints or lists
    // textures only when it is set, while the messages are shown in either case.
    const hostsim::Object *object = outcome.result == LWOBJIM_OK ? host.scene().Current() : nullptr;
    // The texture and sphere files the loader found neither beside the file
    // nor in the images folder (pmdlab sets none).
    std::vector<PmdProblem> missing;
    LoadedModel read;
    // If this second read fails, the list just stays empty; the import result is not changed by
    // it.
    if (object && read.Read(path)) {
        const std::string hostPath = HostPath(path);
        missing = CheckPmdFiles(read.model, hostPath.substr(0, platform::DirectoryPartLength(hostPath.c_str())), "");
    }

    if (asJson) {
        nlohmann::json j = {{"file", path},
                            {"result", outcome.result},
                            {"failure", platform::SjisToUtf8(outcome.failure)},
                            {"messages", MessagesJson(host.Messages())}};
        // The key is present even when the import failed, then as null, so that readers of the
        // JSON can rely on it.
        j["object"] = object ? ObjectJson(*object) : nlohmann::json(nullptr);
        j["texturesNotFound"] = nlohmann::json::array();
        for (const PmdProblem &m : missing)
            j["texturesNotFound"].push_back({{"surface", m.index}, {"field", m.name}, {"what", m.what}});
        // Names come from the file: a byte that is no character is replaced.
        out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        if (object) PrintObject(out, *object);
        PrintMessages(out, host.Messages());
        for (const PmdProblem &m : missing)
            out << "texture not found: surface " << m.index << " \"" << m.name << "\": " << m.what << "\n";
    }
    // A failed import is reported ahead of broken contracts and decides the status alone, but the
    // messages have already been written to out by now.
    if (outcome.result != LWOBJIM_OK) {
        err << "pmdlab: cannot read " << path << ": " << ImportFailure(outcome) << "\n";
        return kExitFileError;
    }
    // Breaches do not hold back the report of the object; each gets a line on err and together
    // they turn the status into kExitFailed.
    for (const std::string &breach : host.ContractViolations())
        err << "pmdlab: host contract broken: " << breach << "\n";
    return host.ContractViolations().empty() ? kExitOk : kExitFailed;
}

void AddImportVerb(CLI::App &app) {
    struct Options {
        std::vector<std::string> files;
        bool json = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App *verb =
        app.add_subcommand("import", "Load a PMD file with the module's loader and show the object");
    verb->add_option("FILE", options->files, "PMD files to import, each reported on its own")->required();
    verb->add_flag("--json", options->json, "Print the object as JSON");
    verb->callback([options] {
        // Only the report goes through the stream passed in. Errors go straight to std::cerr, so
        // they do not end up inside the JSON.
        ReportEachToStream(options->files, options->json, [&](const std::string &file, std::ostream &out) {
            return RunImport(file, options->json, out, std::cerr);
        });
    });
}

}  // namespace pmdlab
