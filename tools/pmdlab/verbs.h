// pmdlab's verbs. Each verb lives in its own file and adds its subcommand
// to the application here; main.cpp calls every registration once.
#ifndef TOOLS_PMDLAB_VERBS_H
#define TOOLS_PMDLAB_VERBS_H

#include <CLI/CLI.hpp>

namespace pmdlab {

void AddInfoVerb(CLI::App &app);     // info FILE.pmd [--json] [--names]
void AddRewriteVerb(CLI::App &app);  // rewrite IN.pmd OUT.pmd
void AddSampleVerb(CLI::App &app);   // sample OUT.pmd
void AddRoundtripVerb(CLI::App &app);  // roundtrip IN.pmd OUT.pmd [--major N]
void AddDiffVerb(CLI::App &app);       // diff A.pmd B.pmd [--exact] [--limit N]
void AddCheckVerb(CLI::App &app);      // check FILE.pmd
void AddImportVerb(CLI::App &app);   // import FILE.pmd [--json]
void AddRunVerb(CLI::App &app);      // run SCRIPT [--module FILE] [--host-version N]
void AddXLoadVerb(CLI::App &app);    // xload FILE.x [--no-flip-v] [--no-vcol] [--uv-map NAME] ...
void AddConvertVerb(CLI::App &app);  // convert IN.pmd OUT.lwo | IN.lwo OUT.pmd
void AddRenderVerb(CLI::App &app);   // render IN.pmd|IN.lwo OUT.png [--size N]
void AddPanelsVerb(CLI::App &app);   // panels OUTDIR

}  // namespace pmdlab

#endif
