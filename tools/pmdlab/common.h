// What pmdlab's verbs share: exit codes, reading and writing PMD files with
// messages on stderr, and Shift-JIS fields shown as UTF-8.
#ifndef TOOLS_PMDLAB_COMMON_H
#define TOOLS_PMDLAB_COMMON_H

#include <CLI/CLI.hpp>
#include <cstddef>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"
#include "pmd/pmd_model.h"
#include "tools/pmdlab/host_path.h"

namespace pmdlab {

// As GNU diff: 0 all is well (no differences, no problems), 1 differences
// or problems found (or a command or script line failed), 2 the command
// line was wrong or a file could not be read or written.
constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitFileError = 2;

// Ends a verb's callback with a non-zero exit status; main turns it into
// the program's exit code. Any message has already been printed.
[[noreturn]] void Fail(int exitCode = kExitFailed);

// Prints "pmdlab: <text>" on stderr.
void Complain(const std::string &text);
// Prints "pmdlab: note: <text>" on stderr: what a user should know about a
// verb that did its work.
void Note(const std::string &text);

// What Complain and Note printed since the last call, for a verb's JSON
// document: its errors and its notes, without the "pmdlab: " prefixes.
struct Said {
    std::vector<std::string> errors, notes;
    std::vector<std::string> written;  // files Wrote announced
};
Said TakeSaid();

// Announces a file the verb wrote: the note "wrote PATH" and detail after it.
void Wrote(const std::string &path, const std::string &detail = std::string());

// What a verb reports: its status (0, or 1 for differences or problems
// found; a Fail inside ends it with its status), with json its data in the
// document.
using Report = std::function<int(bool json, nlohmann::ordered_json *document)>;

// Gives a verb --json and runs report as its callback. With --json the verb
// prints one document at the end: its data, "status", "errors", "notes" and
// "written" (the files it wrote). Fails with the status when it is not 0.
void ReportOnce(CLI::App *verb, Report report);

// A verb's reading of several files, each reported on its own. report
// reads one file and returns its status (0, or 1 for differences or
// problems found); a Fail inside it ends that file's report with its
// status. With json, report fills the file's document and each gets the
// file's name, errors and notes; the documents are printed at the end, one
// for one file, an array of them for several. Without it, several files
// each get a "==> FILE <==" line before their report. Fails with the worst
// status when any is not 0.
void ReportEach(const std::vector<std::string> &files, bool json,
                const std::function<int(const std::string &, nlohmann::ordered_json *)> &report);

// The same for a verb that writes its report to a stream, a JSON document
// with json: each file's document is read back and gathered.
void ReportEachToStream(const std::vector<std::string> &files, bool json,
                        const std::function<int(const std::string &, std::ostream &)> &report);

// Prints a verb's JSON document on stdout.
void PrintJson(const nlohmann::ordered_json &document);

// Complains that path cannot be read, saying why, and fails with exit
// status 2, unless it opens.
void RequireReadable(const std::string &path);

// Fails with exit status 2 when output may not be written: one of the
// inputs (by file identity) without force, or a directory.
void RequireWritable(const std::string &output, const std::vector<std::string> &inputs, bool force);

// Fails with exit status 2 unless output ends in one of the extensions
// (either case): a name that promises another format than the bytes the
// verb writes ("render x.jpg") is refused. what names the format.
void RequireExtension(const std::string &verb, const std::string &output,
                      const std::vector<std::string> &extensions, const std::string &what);

// Loads the module file (the one next to pmdlab when module is empty) into
// the simulated Modeler, or fails with exit status 2 after saying why.
void LoadModuleOrFail(hostsim::Host &host, const std::string &module = std::string());

// A model read from a file, released at the end of the scope.
class LoadedModel {
public:
    LoadedModel() = default;
    ~LoadedModel();
    LoadedModel(const LoadedModel &) = delete;
    LoadedModel &operator=(const LoadedModel &) = delete;

    // PmdReadFile through an import request filled here. Prints what went
    // wrong, naming the file, and returns false on any failure.
    bool Read(const std::string &path);

    pmd::PmdHeader header{};
    pmd::PmdModel model{};
};

// Reads path or fails with exit status 2 after saying why.
void ReadOrFail(LoadedModel &loaded, const std::string &path);

// PmdWriteFile; on failure prints why, naming the file, and returns false.
bool WriteModel(const std::string &path, const pmd::PmdHeader &header,
                const pmd::PmdModel &model);

// A fixed-width Shift-JIS field up to its NUL (or its whole width), as UTF-8.
std::string FieldText(const char *field, std::size_t width);

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

}  // namespace pmdlab

#endif
