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

// Twelve top-level materials with textures (the named list grows past its
// first ten entries), then the framed mesh: every allocation the reader makes.
std::string ManyMaterials();
// A small file with a top-level material, a mesh with texture coordinates
// and vertex colours, and a list of a reference and an inline material.
std::string SmallMesh();

// "xof 0303txt 0064": a top-level material named by a list, two meshes in
// nested frames (a triangle with texture coordinates, a five-corner face
// with an inline material).
std::string TwoFramedMeshes(const std::string &texture);

std::string WithCrlf(const std::string &text);

}  // namespace xsamples

#endif
