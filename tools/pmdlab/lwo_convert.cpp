#include "tools/pmdlab/lwo_convert.h"

#include <cctype>

#include "hostsim/lwo2.h"
#include "platform/sjis.h"

namespace pmdlab {
namespace {

bool EndsWith(const std::string &name, const char *suffix) {
    const std::string s(suffix);
    if (name.size() <= s.size()) return false;
    for (std::size_t i = 0; i < s.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(name[name.size() - s.size() + i])) != s[i])
            return false;
    return true;
}

const char *KindName(hostsim::MessageKind kind) {
    switch (kind) {
        case hostsim::MessageKind::Info: return "info";
        case hostsim::MessageKind::Error: return "error";
        case hostsim::MessageKind::Warning: return "warning";
    }
    return "message";
}

}  // namespace

bool IsLwoName(const std::string &name) { return EndsWith(name, ".lwo"); }

ConvertDirection DirectionOf(const std::string &in, const std::string &out) {
    if (EndsWith(in, ".pmd") && IsLwoName(out)) return ConvertDirection::PmdToLwo;
    if (IsLwoName(in) && EndsWith(out, ".pmd")) return ConvertDirection::LwoToPmd;
    return ConvertDirection::Unknown;
}

bool ConvertPmdToLwo(hostsim::Host &host, const std::string &in, const std::string &out,
                     std::string *error) {
    const hostsim::ImportOutcome imported = host.ImportObject(in);
    const hostsim::Object *object = host.scene().Current();
    if (imported.result != LWOBJIM_OK || !object) {
        *error = "the loader did not take " + in + " (result " + std::to_string(imported.result) +
                 (imported.failure.empty() ? "" : ", " + platform::SjisToUtf8(imported.failure)) +
                 ")";
        return false;
    }
    for (const std::string &violation : host.ContractViolations()) {
        *error = "host contract broken while loading " + in + ": " + violation;
        return false;
    }
    return hostsim::SaveLwo2(host.scene(), *object, out, error);
}

bool IsExporterDone(const hostsim::Message &m, std::string *notes) {
    static const std::string kDone = "Done.";
    if (m.kind != hostsim::MessageKind::Info || m.text != "PMD Exporter" ||
        m.second.compare(0, kDone.size(), kDone) != 0)
        return false;
    std::string rest = m.second.substr(kDone.size());
    if (!rest.empty() && rest[0] != ' ') return false;
    if (notes) *notes = rest.empty() ? rest : rest.substr(1);
    return true;
}

bool ConvertLwoToPmd(hostsim::Host &host, const std::string &in, const std::string &out,
                     std::string *error, std::string *notes) {
    if (!hostsim::LoadLwo2(host.scene(), in, error)) return false;
    const std::size_t before = host.Messages().size();
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, out});
    if (host.RunCommand("PMD_Exporter") < 0) {
        *error = "the module has no PMD_Exporter";
        return false;
    }
    bool done = false;
    std::string said;
    for (std::size_t i = before; i < host.Messages().size(); ++i) {
        const hostsim::Message &m = host.Messages()[i];
        if (IsExporterDone(m, notes)) {
            done = true;
            continue;
        }
        said += std::string(said.empty() ? "" : "; ") + KindName(m.kind) + " \"" +
                platform::SjisToUtf8(m.text) + "\"";
    }
    for (const std::string &violation : host.ContractViolations())
        said += std::string(said.empty() ? "" : "; ") + "host contract broken: " + violation;
    if (done && host.ContractViolations().empty()) return true;
    *error = "PMD_Exporter did not write " + out + " from " + in +
             (said.empty() ? " (it said nothing)" : ": " + said);
    return false;
}

}  // namespace pmdlab
