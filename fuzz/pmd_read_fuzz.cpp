// PmdReadFile on any bytes: bounded reads, no leak, every result a known one.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "pmd/pmd_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzzsupport::InputAsFile(data, size, ".pmd");
    char failed[256] = {0};
    LWObjectImport request{};
    request.filename = path.c_str();
    request.failedBuf = failed;
    request.failedLen = sizeof failed;
    request.result = LWOBJIM_NOREC;
    pmd::PmdHeader header;
    pmd::PmdModel model;
    const int rc = pmd::PmdReadFile(&request, &header, &model);
    if (rc != 0 && rc != 1 && rc != -1) std::abort();
    if (rc == -1 && (request.result != LWOBJIM_FAILED || request.failedLen <= 0 ||
                     std::strlen(failed) != static_cast<size_t>(request.failedLen)))
        std::abort();
    if (rc != 1) pmd::PmdFreeModel(&model);
    return 0;
}
