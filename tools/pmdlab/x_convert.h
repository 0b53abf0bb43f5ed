// A DirectX text file to a PMD model or a LightWave object file in one step:
// the X loader, then the layout the PMD exporter needs, as a user builds it
// by hand in Modeler.
#ifndef TOOLS_PMDLAB_X_CONVERT_H
#define TOOLS_PMDLAB_X_CONVERT_H

#include <string>

#include "hostsim/hostsim.h"

namespace pmdlab {

struct XConvertOptions {
    // The file's up axis: 'y' (DirectX's own) or 'z' (its +z becomes +y and
    // its -y side faces the front, -z, turning the model without mirroring).
    char upAxis = 'y';
    double scale = 1.0;      // every position times this (finite, > 0)
    bool flipFaces = false;  // every polygon's points in the other order
};

// True when the name ends in ".x" (either case).
bool IsXName(const std::string &name);

// Imports in with PMD_X_Loader (its panel answered with OK), turns and
// scales the points, lays the object out as a PMD model (the mesh in layer
// 2, layer 1 named after the file with one point, the morph header
// "--表情" in layer 4, polygons split into triangles) and writes out: with
// PMD_Exporter for a .pmd name, as an object file for .lwo. The host must
// have the module loaded. False with the reason; what the exporter could
// not keep goes to notes, a file that could not be written sets
// *writeFailed.
bool ConvertX(hostsim::Host &host, const std::string &in, const std::string &out,
              const XConvertOptions &options, std::string *error, std::string *notes, bool *writeFailed);

}  // namespace pmdlab

#endif
