#include "tools/pmdlab/verb_import.h"

#include <iostream>
#include <memory>

#include "hostsim/hostsim.h"
#include "tools/pmdlab/common.h"
#include "tools/pmdlab/verbs.h"
#include "platform/sjis.h"
#include "tools/pmdlab/object_report.h"

namespace pmdlab {

namespace {

const char *ResultName(int result) {
    switch (result) {
        case LWOBJIM_OK: return "ok";
        case LWOBJIM_NOREC: return "not recognised";
        case LWOBJIM_BADFILE: return "cannot open the file";
        case LWOBJIM_ABORTED: return "aborted";
        case LWOBJIM_FAILED: return "failed";
        default: return "unknown";
    }
}

}  // namespace

int RunImport(const std::string &path, bool asJson, std::ostream &out, std::ostream &err) {
    hostsim::Host host;
    std::string error;
    if (!host.LoadModule(hostsim::DefaultModulePath(), &error)) {
        err << "pmdlab import: cannot load the module: " << error << "\n";
        return kExitFailed;
    }
    const hostsim::ImportOutcome outcome = host.ImportObject(HostPath(path));
    const hostsim::Object *object = outcome.result == LWOBJIM_OK ? host.scene().Current() : nullptr;

    if (asJson) {
        nlohmann::json j = {{"file", path},
                            {"result", outcome.result},
                            {"failure", platform::SjisToUtf8(outcome.failure)},
                            {"messages", MessagesJson(host.Messages())}};
        j["object"] = object ? ObjectJson(*object) : nlohmann::json(nullptr);
        // Names come from the file: a byte that is no character is replaced.
        out << j.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        if (object) PrintObject(out, *object);
        PrintMessages(out, host.Messages());
    }
    for (const std::string &breach : host.ContractViolations())
        err << "pmdlab import: host contract broken: " << breach << "\n";
    if (outcome.result != LWOBJIM_OK) {
        err << "pmdlab import: " << path << ": " << ResultName(outcome.result) << " (result "
            << outcome.result << ")";
        if (!outcome.failure.empty()) err << ": " << platform::SjisToUtf8(outcome.failure);
        err << "\n";
        return kExitFailed;
    }
    return kExitOk;
}

void AddImportVerb(CLI::App &app) {
    struct Options {
        std::string file;
        bool json = false;
    };
    auto options = std::make_shared<Options>();
    CLI::App *verb =
        app.add_subcommand("import", "Load a PMD file with the module's loader and show the object");
    verb->add_option("FILE", options->file, "PMD file to import")->required();
    verb->add_flag("--json", options->json, "Print the object as JSON");
    verb->callback([options] {
        const int code = RunImport(options->file, options->json, std::cout, std::cerr);
        if (code != kExitOk) Fail(code);
    });
}

}  // namespace pmdlab
