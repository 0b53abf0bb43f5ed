// PMX files in pmdlab's verbs: which inputs are PMX, and reading and writing
// them with the messages the PMD verbs give.
#ifndef TOOLS_PMDLAB_PMX_FILES_H
#define TOOLS_PMDLAB_PMX_FILES_H

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "pmx/pmx_model.h"
#include "tools/pmdlab/pmd_check.h"
#include "tools/pmdlab/pmd_diff.h"

namespace pmdlab {

// True when the file starts as PMX does; a file that cannot be read counts
// by its extension (.pmx), so its error comes from the PMX side.
bool IsPmxInput(const std::string &path);

// Reads path or fails with exit status 2 after saying why, naming the file.
void ReadPmxOrFail(const std::string &path, pmx::Model *model);

// Writes model to path; on failure says why, naming the file, and returns
// false (the file there is unchanged).
bool WritePmxModel(const std::string &path, const pmx::Model &model);

// The verbs' work on PMX files, called by the verbs for PMX inputs; each
// fails with exit status 2 for a file it cannot read. PmxInfo prints the
// text, or with json fills the file's document; it returns the status.
int PmxInfo(const std::string &file, bool json, bool names, nlohmann::ordered_json *document);
void PmxRewrite(const std::string &input, const std::string &output, bool force);
// imagesFolder: a second folder textures may be in ("" for none), ending in
// a separator.
std::vector<PmdProblem> PmxProblems(const std::string &file, const std::string &imagesFolder);
std::vector<PmdDifference> PmxDifferences(const std::string &a, const std::string &b, bool exact);

}  // namespace pmdlab

#endif
