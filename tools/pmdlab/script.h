// The line-based scripts of "pmdlab run": one simulated Modeler session
// driven step by step. The syntax is described in verb_run.cpp and
// SCRIPTS.md.
#ifndef TOOLS_PMDLAB_SCRIPT_H
#define TOOLS_PMDLAB_SCRIPT_H

#include <iosfwd>
#include <string>

#include "hostsim/hostsim.h"

namespace pmdlab {

class ScriptRunner {
public:
    // The host must have the module loaded.
    explicit ScriptRunner(hostsim::Host &host) : host_(host) {}

    // Runs every line; stops at the first line that cannot be carried out,
    // after telling why on err ("line N: ..."). True when all lines ran.
    bool Run(std::istream &script, std::ostream &out, std::ostream &err);
    // One line; false with a reason in *error.
    bool RunLine(const std::string &line, std::ostream &out, std::string *error);

private:
    hostsim::Host &host_;
};

}  // namespace pmdlab

#endif
