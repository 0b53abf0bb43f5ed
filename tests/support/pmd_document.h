// A PMD file read back whole with the module's reader, released at the end
// of the scope.
#ifndef TESTS_SUPPORT_PMD_DOCUMENT_H
#define TESTS_SUPPORT_PMD_DOCUMENT_H

#include <string>

#include "host/lwobjimp.h"
#include "pmd/pmd_file.h"

namespace testsupport {

struct PmdDocument {
    pmd::PmdHeader header{};
    pmd::PmdModel model{};
    PmdDocument() = default;
    PmdDocument(const PmdDocument &) = delete;
    PmdDocument &operator=(const PmdDocument &) = delete;
    ~PmdDocument() { pmd::PmdFreeModel(&model); }
    bool Read(const std::string &path) {
        char failed[64] = {0};
        LWObjectImport request{};
        request.result = LWOBJIM_NOREC;
        request.filename = path.c_str();
        request.failedBuf = failed;
        request.failedLen = static_cast<int>(sizeof failed);
        return pmd::PmdReadFile(&request, &header, &model) == 0;
    }
};

}  // namespace testsupport

#endif
