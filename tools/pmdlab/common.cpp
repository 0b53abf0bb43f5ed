/*
 * Runs a verb's report, turns its outcome into an exit status and gathers its messages for JSON
 * output. Complain, Note and Wrote print to stderr and also store their text in g_said, which
 * TakeSaid empties into the document of the current report. Fail throws; Status catches that
 * around a report, so the document can still be printed before the status is thrown again to the
 * caller. The remaining functions check paths, and load and write models, putting the reason for a
 * failure into words.
 */
#include "tools/pmdlab/common.h"

#include <CLI/CLI.hpp>
#include <cerrno>
#include <algorithm>
#include <cctype>
#include <cstring>
#include <iostream>
#include <sstream>

#include "host/lwobjimp.h"
#include "platform/sjis.h"
#include "pmd/pmd_file.h"
#include "tools/pmdlab/file_checks.h"
#include "tools/pmdlab/glosses.h"

namespace pmdlab {

namespace {

// Shared by every report in the process and not locked, so messages have to come from one thread
// at a time.
Said g_said;

}  // namespace

// Thrown rather than exiting, so destructors on the way out still run, such as the one releasing a
// LoadedModel.
void Fail(int exitCode) { throw CLI::RuntimeError(exitCode); }

void Complain(const std::string &text) {
    g_said.errors.push_back(text);
    std::cerr << "pmdlab: " << text << std::endl;
}

void Note(const std::string &text) {
    g_said.notes.push_back(text);
    std::cerr << "pmdlab: note: " << text << std::endl;
}

Said TakeSaid() {
    Said said = std::move(g_said);
    g_said = Said();
    return said;
}

// The path lands in both written and notes, so a JSON document shows it twice.
void Wrote(const std::string &path, const std::string &detail) {
    g_said.written.push_back(path);
    Note("wrote " + path + detail);
}

namespace {

// Runs a report, a Fail inside it giving its status.
int Status(const std::function<int()> &report) {
    // Only the exception Fail throws becomes a status; others pass through to the caller.
    try {
        return report();
    } catch (const CLI::RuntimeError &e) {
        return e.get_exit_code();
    }
}

// Runs after the report, so these four keys replace any of the same name the report put in. Taking
// the messages also empties the store.
void AddSaid(int status, nlohmann::ordered_json *document) {
    const Said said = TakeSaid();
    (*document)["status"] = status;
    (*document)["errors"] = said.errors;
    (*document)["notes"] = said.notes;
    (*document)["written"] = said.written;
}

}  // namespace

void ReportOnce(CLI::App *verb, Report report) {
    // CLI11 fills the flag during parsing, after this function has returned; the callback's copy
    // of the pointer keeps the bool alive until then.
    auto json = std::make_shared<bool>(false);
    verb->add_flag("--json", *json, "Print what the verb did as one JSON document: its data, status, errors, notes and the files written");
    verb->callback([json, report] {
        // Drops messages left from before this verb, so the document holds only its own.
        TakeSaid();
        nlohmann::ordered_json document = nlohmann::ordered_json::object();
        const int status = Status([&] { return report(*json, &document); });
        if (*json) {
            AddSaid(status, &document);
            PrintJson(document);
        }
        if (status != kExitOk) Fail(status);
    });
}

// Invalid UTF-8 becomes the replacement character here, where dump's default handler would throw.
void PrintJson(const nlohmann::ordered_json &document) {
    // Names are UTF-8 already; bytes that are not stay visible as escapes.
    std::cout << document.dump(2, ' ', false, nlohmann::ordered_json::error_handler_t::replace) << "\n";
}

void ReportEachToStream(const std::vector<std::string> &files, bool json,
                        const std::function<int(const std::string &, std::ostream &)> &report) {
    ReportEach(files, json, [&](const std::string &file, nlohmann::ordered_json *document) {
        if (!json) return report(file, std::cout);
        std::ostringstream out;
        const int status = report(file, out);
        // With exceptions off, unparsable text yields a discarded value, which is not an object;
        // the document then keeps just the file name, status and messages. A Fail inside report
        // skips this step as well.
        const nlohmann::ordered_json parsed = nlohmann::ordered_json::parse(out.str(), nullptr, false);
        if (parsed.is_object()) document->update(parsed);
        return status;
    });
}

void ReportEach(const std::vector<std::string> &files, bool json,
                const std::function<int(const std::string &, nlohmann::ordered_json *)> &report) {
    int worst = kExitOk;
    nlohmann::ordered_json documents = nlohmann::ordered_json::array();
    for (const std::string &file : files) {
        if (!json && files.size() > 1) std::cout << (&file == &files.front() ? "" : "\n") << "==> " << file << " <==\n";
        TakeSaid();
        nlohmann::ordered_json document = nlohmann::ordered_json::object();
        document["file"] = file;
        const int status = Status([&] { return report(file, &document); });
        // Works because a larger status is a worse one: files giving 0, 2 and 1 end in 2, and the
        // files after the failing one are still reported.
        worst = std::max(worst, status);
        if (!json) continue;
        AddSaid(status, &document);
        documents.push_back(std::move(document));
    }
    // An empty file list prints an empty array.
    if (json) PrintJson(files.size() == 1 ? documents[0] : documents);
    if (worst != kExitOk) Fail(worst);
}

void RequireReadable(const std::string &path) {
    const std::string problem = ReadProblem(path);
    if (problem.empty()) return;
    Complain("cannot read " + path + ": " + problem);
    Fail(kExitFileError);
}

void RequireWritable(const std::string &output, const std::vector<std::string> &inputs, bool force) {
    // The problem text starts with its verb, as in "is a directory", so the message reads "it is a
    // directory".
    const std::string problem = OutputProblem(output, inputs, force);
    if (problem.empty()) return;
    Complain("will not write " + output + ": it " + problem);
    Fail(kExitFileError);
}

void RequireExtension(const std::string &verb, const std::string &output,
                      const std::vector<std::string> &extensions, const std::string &what) {
    // Only the output name is lowered, so extensions must be passed in lower case. "A.PNG" matches
    // ".png", while a bare ".png" is refused because the name must be longer than the extension.
    std::string lower = output;
    for (char &c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const std::string &extension : extensions)
        if (lower.size() > extension.size() &&
            lower.compare(lower.size() - extension.size(), extension.size(), extension) == 0)
            return;
    std::string names;
    for (const std::string &extension : extensions) names += (names.empty() ? "" : " or ") + extension;
    Complain("will not write " + output + ": " + verb + " writes " + what + "; give a name ending in " + names);
    Fail(kExitUsage);
}

void LoadModuleOrFail(hostsim::Host &host, const std::string &module) {
    const std::string path = module.empty() ? hostsim::DefaultModulePath() : module;
    std::string error;
    if (host.LoadModule(path, &error)) return;
    Complain("cannot load the module " + path + ": " + error);
    Fail(kExitFileError);
}

LoadedModel::~LoadedModel() { pmd::PmdFreeModel(&model); }

bool LoadedModel::Read(const std::string &path) {
    // Releasing the previous model first lets one object read several files in turn. The
    // destructor frees again, so PmdFreeModel has to accept a model that is already freed or still
    // zeroed.
    pmd::PmdFreeModel(&model);
    // Asked first so that a missing file, a directory or a pipe gets its own reason before the
    // loader runs.
    const std::string problem = ReadProblem(path);
    if (!problem.empty()) {
        Complain("cannot read " + path + ": " + problem);
        return false;
    }
    char failed[64] = {0};
    LWObjectImport request{};
    request.result = LWOBJIM_NOREC;  // as the host hands it to a loader
    request.filename = path.c_str();
    request.failedBuf = failed;
    request.failedLen = static_cast<int>(sizeof failed);
    // A return of 1 is split by request.result: BADFILE means the file could not be opened or
    // sized, anything else a wrong header. Other non-zero codes are reported as a file cut short,
    // with the label in failed saying where.
    const int rc = pmd::PmdReadFile(&request, &header, &model);
    if (rc == 0) return true;
    if (rc == 1 && request.result == LWOBJIM_BADFILE) {
        Complain("cannot read " + path + ": it cannot be opened or its size cannot be told");
    } else if (rc == 1) {
        Complain("cannot read " + path + ": not a PMD file (it does not start with \"Pmd\" and version 1.0)");
    } else {
        const std::size_t length =
            request.failedLen > 0 ? std::strlen(failed) : static_cast<std::size_t>(0);
        Complain("cannot read " + path + ": the file is cut short in " +
                 SectionOfLabel(std::string(failed, length)));
    }
    return false;
}

void ReadOrFail(LoadedModel &loaded, const std::string &path) {
    if (!loaded.Read(path)) Fail(kExitFileError);
}

bool WriteModel(const std::string &path, const pmd::PmdHeader &header,
                const pmd::PmdModel &model) {
    // A file of zero bytes counts as absent, so the "unchanged" remark is left out for it.
    const bool existed = FileSize(path) > 0;
    errno = 0;
    if (pmd::PmdWriteFile(path.c_str(), &header, &model) == 0) return true;
    // Saved at once, since the calls that build the message may change errno. A saved 0 makes
    // WriteProblem look for the reason itself.
    const int saved = errno;
    Complain("cannot write " + path + ": " + WriteProblem(path, saved, 0) +
             (existed ? " (the file there is unchanged)" : ""));
    return false;
}

std::string FieldText(const char *field, std::size_t width) {
    // A field that fills its width has no NUL, so the search stops at width: "abc" in a 20-byte
    // field gives length 3, 20 bytes without a NUL give 20.
    const void *nul = std::memchr(field, 0, width);
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - field) : width;
    return platform::SjisToUtf8(std::string(field, length));
}

}  // namespace pmdlab
