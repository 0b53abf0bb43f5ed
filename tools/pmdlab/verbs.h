// pmdlab's verbs. Each verb lives in its own file and adds its subcommand
// to the application here; main.cpp calls every registration once.
#ifndef TOOLS_PMDLAB_VERBS_H
#define TOOLS_PMDLAB_VERBS_H

#include <CLI/CLI.hpp>

namespace pmdlab {

void AddInfoVerb(CLI::App &app);     // info FILE.pmd [--json] [--names]
void AddRewriteVerb(CLI::App &app);  // rewrite IN.pmd OUT.pmd
void AddSampleVerb(CLI::App &app);   // sample OUT.pmd
void AddImportVerb(CLI::App &app);   // import FILE.pmd [--json]
void AddXLoadVerb(CLI::App &app);    // xload FILE.x [--no-flip-v] [--no-vcol] [--uv-map NAME] ...

}  // namespace pmdlab

#endif
