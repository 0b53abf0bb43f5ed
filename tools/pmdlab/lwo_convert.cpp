/*
 * Converts models between PMD or PMX and LightWave objects by passing them through the scene of
 * one simulated host. A load fills the scene's current object, and either the host's own LWO2
 * writer or one of the module's exporters then writes that object out, so a load must succeed
 * before a save or export. An exporter's outcome is pieced together from its return value, its
 * message boxes and the host's contract breaches, gathered in an ExportReport. Failures come back
 * as false with a sentence in *error.
 */
#include "tools/pmdlab/lwo_convert.h"

#include <cctype>
#include <cerrno>

#include "hostsim/lwo2.h"
#include "platform/sjis.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/glosses.h"
#include "tools/pmdlab/host_path.h"

namespace pmdlab {
namespace {

// The suffix must be given in lower case, since only the name's characters are lowered: "A.PMD"
// matches ".pmd". A name that is nothing but the suffix does not count, because it has to be
// longer.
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
bool IsPmxName(const std::string &name) { return EndsWith(name, ".pmx"); }

ModelFile KindOf(const std::string &name) {
    if (EndsWith(name, ".pmd")) return ModelFile::Pmd;
    if (IsPmxName(name)) return ModelFile::Pmx;
    if (IsLwoName(name)) return ModelFile::Lwo;
    return ModelFile::Unknown;
}

// Pairs of the same kind and anything with .pmx give Unknown: "a.pmx" to "b.lwo" has no direction
// here, although KindOf knows both names.
ConvertDirection DirectionOf(const std::string &in, const std::string &out) {
    if (EndsWith(in, ".pmd") && IsLwoName(out)) return ConvertDirection::PmdToLwo;
    if (IsLwoName(in) && EndsWith(out, ".pmd")) return ConvertDirection::LwoToPmd;
    return ConvertDirection::Unknown;
}

ExportReport ExportCurrentObject(hostsim::Host &host, const std::string &path, const char *command) {
    ExportReport report;
    report.command = command;
    // The host's lists may already hold entries from earlier work in the session, so the counts
    // taken here mark where this run's entries begin.
    const std::size_t before = host.Messages().size();
    const std::size_t breachesBefore = host.ContractViolations().size();
    // Queued before the command runs, because the exporter asks for the file name while it is
    // running.
    host.QueueRequesterAnswer(hostsim::RequesterAnswer{true, path});
    report.activation = host.RunCommand(command);
    // A negative result is taken to mean that the module has no such command. The unused answer is
    // dropped so that a later requester cannot pick it up.
    if (report.activation < 0) {
        report.found = false;
        host.ClearQueuedAnswers();
        return report;
    }
    bool said = false;
    for (std::size_t i = before; i < host.Messages().size(); ++i) {
        const hostsim::Message &m = host.Messages()[i];
        if (IsExporterDone(m, &report.notes)) {
            said = true;
            continue;
        }
        // The text is compared in its original Shift-JIS, before MessageLine turns it into UTF-8.
        // The message still goes into said as well.
        if (m.kind == hostsim::MessageKind::Error && m.text == kExporterWriteFailed) report.writeFailed = true;
        report.said.push_back(std::string(KindName(m.kind)) + ": " +
                              MessageLine(m.text, m.hasSecond, m.second));
    }
    for (std::size_t i = breachesBefore; i < host.ContractViolations().size(); ++i)
        report.said.push_back("host contract broken: " + host.ContractViolations()[i]);
    // An answer the requester never took means the exporter stopped before it.
    host.ClearQueuedAnswers();
    // The closing message alone is not enough: the command must also return 0 and add no contract
    // breach. Breaches from before this run do not count against it.
    report.done = said && report.activation == 0 && host.ContractViolations().size() == breachesBefore;
    return report;
}

// With one message "warning: x", a return value of 3 and no write failure, the result is
// "PMD_Exporter did not write a.pmd (warning: x; it returned 3)".
std::string ExportFailure(const ExportReport &report, const std::string &path, uint64_t expectedBytes) {
    if (!report.found) return "the module has no " + report.command;
    std::string text = report.command + " did not write " + path;
    if (report.writeFailed) text += ": " + WriteProblem(path, 0, expectedBytes);
    std::string said;
    for (const std::string &s : report.said) said += (said.empty() ? "" : "; ") + s;
    if (report.activation != 0) said += (said.empty() ? "" : "; ") + std::string("it returned ") +
                                        std::to_string(report.activation);
    if (!said.empty()) text += " (" + said + ")";
    else if (!report.writeFailed) text += " (it said nothing)";
    return text;
}

std::string ImportFailure(const hostsim::ImportOutcome &outcome) {
    const std::string code = " (result " + std::to_string(outcome.result) + ")";
    switch (outcome.result) {
    case LWOBJIM_NOREC:
        return "not recognised: the loader takes only files whose names end in .pmd" + code;
    case LWOBJIM_BADFILE: return "the loader cannot open the file" + code;
    case LWOBJIM_FAILED:
        // The failure text is optional. When there is one, it is quoted and also used as the label
        // of the section where the file ended.
        if (outcome.failure.empty()) return "the loader failed" + code;
        return "the loader failed with \"" + platform::SjisToUtf8(outcome.failure) +
               "\": the file is cut short in " + SectionOfLabel(outcome.failure) + code;
    default: return "the loader did not finish" + code;
    }
}

bool ConvertPmdToLwo(hostsim::Host &host, const std::string &in, const std::string &out,
                     std::string *error) {
    const hostsim::ImportOutcome imported = host.ImportObject(HostPath(in));
    const hostsim::Object *object = host.scene().Current();
    if (imported.result != LWOBJIM_OK || !object) {
        *error = "cannot read " + in + ": " + ImportFailure(imported);
        return false;
    }
    // Any entry in the host's list stops the conversion before a file is written, and the first
    // one is the reason given.
    for (const std::string &violation : host.ContractViolations()) {
        *error = "host contract broken while loading " + in + ": " + violation;
        return false;
    }
    return SaveObjectFile(host.scene(), *object, out, error);
}

bool SaveObjectFile(const hostsim::Scene &scene, const hostsim::Object &object,
                    const std::string &path, std::string *error) {
    // Cleared first so that a value left by some earlier call is not taken for the reason, then
    // copied straight after the save, before later calls can change it.
    errno = 0;
    if (hostsim::SaveLwo2(scene, object, path, error)) return true;
    const int saved = errno;
    // What the format cannot hold is said in full; a file that would not
    // open or take the bytes gets its reason.
    if (error->rfind("cannot create ", 0) == 0 || error->rfind("cannot write ", 0) == 0)
        *error = "cannot write " + path + ": " + WriteProblem(path, saved, 0);
    return false;
}

bool IsExporterDone(const hostsim::Message &m, std::string *notes) {
    static const std::string kDone = "Done.";
    if (m.kind != hostsim::MessageKind::Info || (m.text != "PMD Exporter" && m.text != "PMX Exporter") ||
        m.second.compare(0, kDone.size(), kDone) != 0)
        return false;
    // "Done. no morphs" gives the notes "no morphs" and "Done." gives empty notes, while "Done.x"
    // is not a closing message. Notes are set only on a match.
    std::string rest = m.second.substr(kDone.size());
    if (!rest.empty() && rest[0] != ' ') return false;
    if (notes) *notes = rest.empty() ? rest : rest.substr(1);
    return true;
}

bool ConvertLwoToPmd(hostsim::Host &host, const std::string &in, const std::string &out,
                     std::string *error, std::string *notes, bool *writeFailed) {
    if (writeFailed) *writeFailed = false;
    if (!hostsim::LoadLwo2(host.scene(), in, error)) return false;
    const ExportReport report = ExportCurrentObject(host, HostPath(out));
    // Notes are passed on even when the export then counts as failed.
    if (notes) *notes = report.notes;
    if (report.done) return true;
    if (writeFailed) *writeFailed = report.writeFailed;
    *error = ExportFailure(report, out, FileSize(in));
    return false;
}

bool ConvertModel(hostsim::Host &host, const std::string &in, const std::string &out,
                  std::string *error, std::string *notes, bool *writeFailed) {
    *writeFailed = false;
    // Only Lwo is singled out on input, so an Unknown name goes to the module's loader. An Unknown
    // output name likewise ends up with PMD_Exporter.
    const ModelFile from = KindOf(in), to = KindOf(out);
    if (from == ModelFile::Lwo) {
        if (!hostsim::LoadLwo2(host.scene(), in, error)) return false;
    } else {
        const hostsim::ImportOutcome imported = host.ImportObject(HostPath(in));
        if (imported.result != LWOBJIM_OK || !host.scene().Current()) {
            *error = "cannot read " + in + ": " + ImportFailure(imported);
            return false;
        }
    }
    for (const std::string &violation : host.ContractViolations()) {
        *error = "host contract broken while loading " + in + ": " + violation;
        return false;
    }
    // A saved object file leaves *notes untouched, since no exporter runs.
    if (to == ModelFile::Lwo) return SaveObjectFile(host.scene(), *host.scene().Current(), out, error);
    const ExportReport report =
        ExportCurrentObject(host, HostPath(out), to == ModelFile::Pmx ? "PMX_Exporter" : "PMD_Exporter");
    *notes = report.notes;
    if (report.done) return true;
    *writeFailed = report.writeFailed;
    *error = ExportFailure(report, out, FileSize(in));
    return false;
}

}  // namespace pmdlab
