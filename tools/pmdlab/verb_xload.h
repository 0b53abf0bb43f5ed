// pmdlab xload FILE.x: the X loader command run in the simulated Modeler.
#ifndef TOOLS_PMDLAB_VERB_XLOAD_H
#define TOOLS_PMDLAB_VERB_XLOAD_H

#include <ostream>
#include <string>

namespace pmdlab {

struct XLoadRequest {
    std::string file;
    int flipV = -1;  // -1 leaves the panel's switch as it opens, else 0 or 1
    int vertexColors = -1;
    bool uvMapSet = false, vcolMapSet = false;
    std::string uvMap, vcolMap;
    bool json = false;
};

// A file that cannot be read, or that the reader or the command refuses, is
// reported on err (the command itself never says why) and gives exit status
// 2; a run that makes no object otherwise gives 1. Else prints the new
// object and the message boxes and returns 0.
int RunXLoad(const XLoadRequest &request, std::ostream &out, std::ostream &err);

}  // namespace pmdlab

#endif
