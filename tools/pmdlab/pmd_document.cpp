/*
 * Loads a PMD file into an owning document and words the reason when that fails. The reader
 * reports through an import request, whose result and failure text are consulted only after a
 * nonzero return, and the document's destructor hands the model back to be freed.
 */
#include "tools/pmdlab/pmd_document.h"

#include "pmd/pmd_file.h"

namespace pmdlab {

PmdDocument::~PmdDocument() { pmd::PmdFreeModel(&model); }

bool ReadPmdDocument(const std::string &path, PmdDocument *document, std::string *error) {
    char failure[64] = {0};
    LWObjectImport request{};
    request.result = LWOBJIM_NOREC;
    request.filename = path.c_str();
    request.failedBuf = failure;
    // Goes in as the buffer's size and is read afterwards as a text length; values outside 1 to 63
    // count as no text.
    request.failedLen = sizeof failure;
    const int read = pmd::PmdReadFile(&request, &document->header, &document->model);
    if (read == 0) return true;
    if (error) {
        if (read == 1)
            *error = request.result == LWOBJIM_BADFILE ? "cannot open " + path
                                                        : path + " is not a PMD file";
        else
            *error = path + " ends early (" +
                     std::string(failure, request.failedLen > 0 &&
                                                  request.failedLen < static_cast<int>(sizeof failure)
                                              ? request.failedLen
                                              : 0) +
                     ")";
    }
    return false;
}

}  // namespace pmdlab
