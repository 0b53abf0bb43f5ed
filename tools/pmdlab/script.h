// The line-based scripts of "pmdlab run": one simulated Modeler session
// driven step by step. The syntax is described in verb_run.cpp and
// SCRIPTS.md.
#ifndef TOOLS_PMDLAB_SCRIPT_H
#define TOOLS_PMDLAB_SCRIPT_H

#include <functional>
#include <iosfwd>
#include <string>
#include <vector>

#include "hostsim/hostsim.h"

namespace pmdlab {

class ScriptRunner {
public:
    // The host must have the module loaded.
    explicit ScriptRunner(hostsim::Host &host) : host_(host) {}

    // Files a "save" or "export" line must not replace unless force: the
    // script itself, and every file a "load" line read (added as they run).
    void AddInput(const std::string &path) { inputs_.push_back(path); }
    void SetForce(bool force) { force_ = force; }
    // Called with every file a save or export line wrote: the run verb tells
    // of them; a verb that drives the runner for its own output tells itself.
    void OnWrote(std::function<void(const std::string &)> wrote) { wrote_ = std::move(wrote); }

    // Runs every line; stops at the first line that fails, after telling why
    // on err ("line N: ..."). A line fails when it cannot be carried out,
    // holds a NUL byte or is longer than kMaxLineLength, or when the command
    // it runs returns an error, shows an error box, leaves an answer untaken,
    // writes nothing it was asked to write or breaks the host contract.
    // True when all lines ran.
    bool Run(std::istream &script, std::ostream &out, std::ostream &err);
    // One line; false with a reason in *error.
    bool RunLine(const std::string &line, std::ostream &out, std::string *error);

    static constexpr std::size_t kMaxLineLength = 65536;

private:
    bool RunCommand(const std::string &command, const std::string &exportPath, std::ostream &out,
                    std::string *error);
    bool MayWrite(const std::string &path, std::string *error) const;

    hostsim::Host &host_;
    std::vector<std::string> inputs_;
    std::vector<std::string> pendingFiles_;  // "file" answers not yet taken, in order
    bool force_ = false;
    std::function<void(const std::string &)> wrote_;
};

}  // namespace pmdlab

#endif
