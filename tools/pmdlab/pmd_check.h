// What in a PMD model would break a viewer, or surprise its user.
#ifndef TOOLS_PMDLAB_PMD_CHECK_H
#define TOOLS_PMDLAB_PMD_CHECK_H

#include <string>
#include <vector>

#include "pmd/pmd_model.h"

namespace pmdlab {

// The kinds of finding, as they are printed and given in JSON.
extern const char kBadReference[];    // an index naming no vertex, bone, skin, group or body
extern const char kWeightOnNoBone[];  // a vertex weighted to a bone that is not there
extern const char kBoneCycle[];       // a bone that is its own parent or ancestor
extern const char kBadCount[];        // face counts that do not add up
extern const char kOutOfRange[];      // a value outside what its field means
extern const char kMissingFile[];     // a texture or sphere map not found
extern const char kLongName[];        // a name that fills its field with no end, or is cut mid-character
extern const char kDuplicateName[];   // bones or morphs of one name
extern const char kUnusedMaterial[];  // a material with no faces

struct PmdProblem {
    std::string kind;     // one of the kinds above
    std::string section;  // "bones", "rigidBodies", ...
    long index;           // -1 for the section as a whole
    std::string name;     // the element's name as UTF-8, empty when it has none
    std::string what;
};

// Indices naming no vertex, bone, skin, group or rigid body; bones that are
// their own parent or ancestor; face-vertex counts that do not add up to
// the indices; weights and rigid-body groups, shapes and modes out of
// range; names that fill their field; bones and morphs of equal names;
// materials with no faces.
std::vector<PmdProblem> CheckPmd(const pmd::PmdModel &model);

// Texture and sphere-map files the materials name that are neither in
// modelFolder nor in imagesFolder (when not empty): where the loader looks.
// Folders end in a separator or are empty (the current directory).
std::vector<PmdProblem> CheckPmdFiles(const pmd::PmdModel &model, const std::string &modelFolder,
                                      const std::string &imagesFolder);

// "kind: section[index] "name": what".
std::string FormatProblem(const PmdProblem &problem);

}  // namespace pmdlab

#endif
