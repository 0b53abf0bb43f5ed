// pmdlab import FILE.pmd: the loader run in the simulated Modeler.
#ifndef TOOLS_PMDLAB_VERB_IMPORT_H
#define TOOLS_PMDLAB_VERB_IMPORT_H

#include <ostream>
#include <string>

namespace pmdlab {

// Prints the object the loader built (JSON with asJson) and the message
// boxes it showed. Returns the exit status: 0 when the loader's result code
// is 0, 2 when the file cannot be read (by pmdlab or the loader, the reason
// on err), 1 when the module broke the host contract.
int RunImport(const std::string &path, bool asJson, std::ostream &out, std::ostream &err);

}  // namespace pmdlab

#endif
