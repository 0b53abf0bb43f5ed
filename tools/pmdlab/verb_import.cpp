#include "tools/pmdlab/verb_import.h"

#include "hostsim/hostsim.h"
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
        return 2;
    }
    const hostsim::ImportOutcome outcome = host.ImportObject(path);
    const hostsim::Object *object = outcome.result == LWOBJIM_OK ? host.scene().Current() : nullptr;

    if (asJson) {
        nlohmann::json j = {{"file", path},
                            {"result", outcome.result},
                            {"failure", platform::SjisToUtf8(outcome.failure)},
                            {"messages", MessagesJson(host.Messages())}};
        j["object"] = object ? ObjectJson(*object) : nlohmann::json(nullptr);
        out << j.dump(2) << "\n";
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
        return 1;
    }
    return 0;
}

}  // namespace pmdlab
