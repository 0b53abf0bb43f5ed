// What in a PMD model would break a viewer.
#ifndef TOOLS_PMDLAB_PMD_CHECK_H
#define TOOLS_PMDLAB_PMD_CHECK_H

#include <string>
#include <vector>

#include "pmd/pmd_model.h"

namespace pmdlab {

struct PmdProblem {
    std::string section;
    long index;  // -1 for the section as a whole
    std::string what;
};

// Indices naming no vertex, bone, skin or group; bones that are their own
// parent or ancestor; face-vertex counts that do not add up to the indices.
std::vector<PmdProblem> CheckPmd(const pmd::PmdModel &model);

std::string FormatProblem(const PmdProblem &problem);

}  // namespace pmdlab

#endif
