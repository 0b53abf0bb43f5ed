// A PMD file read whole into memory, for the workbench verbs.
#ifndef TOOLS_PMDLAB_PMD_DOCUMENT_H
#define TOOLS_PMDLAB_PMD_DOCUMENT_H

#include <string>

#include "pmd/pmd_model.h"

namespace pmdlab {

struct PmdDocument {
    pmd::PmdHeader header{};
    pmd::PmdModel model{};
    PmdDocument() = default;
    PmdDocument(const PmdDocument &) = delete;
    PmdDocument &operator=(const PmdDocument &) = delete;
    ~PmdDocument();
};

// False with a reason when the file is not a whole PMD file.
bool ReadPmdDocument(const std::string &path, PmdDocument *document, std::string *error);

}  // namespace pmdlab

#endif
