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

// Prints what the host saw of the command: the new object, the message
// boxes, the surfaces left without the image their texture named and the
// image loads the host could not do; returns 0. The file is read once, by
// the command. A file that cannot be opened, or of which the command makes
// no object, is reported on err and gives exit status 2 (the command says
// why only of binary and compressed files); a broken contract or a failed
// activation gives 1.
int RunXLoad(const XLoadRequest &request, std::ostream &out, std::ostream &err);

}  // namespace pmdlab

#endif
