// Small ".x" texts in the layouts common exporters write.
#ifndef TESTS_XLOAD_X_SAMPLES_H
#define TESTS_XLOAD_X_SAMPLES_H

#include <string>

namespace xsamples {

extern const char kHeader[];     // "xof 0302txt 0032\n"
extern const char kTemplates[];  // template blocks as exporters emit them
// A unit quad split into two triangles: 4 vertices, 2 faces.
extern const char kQuadMesh[];

// Materials at top level, referenced from the list; texture coordinates.
std::string TopLevelMaterials();
// Header and templates, then the mesh inside nested frames with inline
// materials, normals, texture coordinates and vertex colours.
std::string FramedMesh();

std::string WithCrlf(const std::string &text);

}  // namespace xsamples

#endif
