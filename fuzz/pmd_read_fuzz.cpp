// PmdReadFile on any bytes: bounded reads, no leak, every result a known one
// and every cut file named by its section's label.
#include <cstdlib>
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "module/alloc.h"
#include "pmd/pmd_file.h"

namespace {

// PmdReadFile leaves one of these in the failure buffer when a file is cut. KnownLabel compares
// whole strings, case included, so a label that changes in the reader has to change here too.
const char *const kLabels[] = {
    "vertNum",     "vert",        "polyNum",      "poly",         "surfNum",
    "surface",     "boneNum",     "bone",         "IK ChainNum",  "IK Chain",
    "IK ChainIdxs", "skinNum",    "skinPnt",      "tree skinNum", "tree skinIdx",
    "tree rootNum", "tree rootNames", "tree childNum", "tree childNames",
    "englishFlag", "englishHeader", "englishBones", "englishSkins", "englishGroups",
    "toonNames",   "rigidNum",    "rigid",        "jointNum",     "joint",
};

bool KnownLabel(const char *text) {
    for (const char *label : kLabels)
        if (std::strcmp(text, label) == 0) return true;
    return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const std::string path = fuzzsupport::InputAsFile(data, size, ".pmd");
    // Counted before the read, so that blocks already outstanding are not taken for a leak of this
    // input.
    const long outstanding = pmd::OutstandingAllocations();
    char failed[256] = {0};
    LWObjectImport request{};
    request.filename = path.c_str();
    request.failedBuf = failed;
    request.failedLen = sizeof failed;
    // Preset to the "not mine" result: rc 1 has to end with it, while rc 0 and -1 both need the
    // reader to have changed it to LWOBJIM_FAILED.
    request.result = LWOBJIM_NOREC;
    pmd::PmdHeader header;
    pmd::PmdModel model;
    const int rc = pmd::PmdReadFile(&request, &header, &model);
    if (rc != 0 && rc != 1 && rc != -1) fuzzsupport::Fail("PmdReadFile returned %d", rc);
    if (rc == 1 && request.result != LWOBJIM_NOREC)
        fuzzsupport::Fail("not taken, but result %d", request.result);
    // A whole read is not yet an import: no object has been built here, so the result still has to
    // be LWOBJIM_FAILED.
    if (rc == 0 && request.result != LWOBJIM_FAILED)
        fuzzsupport::Fail("read whole, result %d", request.result);
    if (request.failedLen != static_cast<int>(sizeof failed))
        fuzzsupport::Fail("failure length written: %d", request.failedLen);
    if (rc == -1 && (request.result != LWOBJIM_FAILED || std::strlen(failed) == 0 ||
                     std::strlen(failed) >= sizeof failed || !KnownLabel(failed)))
        fuzzsupport::Fail("cut file: result %d, failure \"%s\" (%d)", request.result, failed,
                          request.failedLen);
    // A cut file (-1) can leave a partly filled model, so it is freed like a whole one. After rc 1
    // the model, declared without an initialiser, is not touched. Freeing comes before the count
    // below, or the model's own blocks would show as left behind.
    if (rc != 1) pmd::PmdFreeModel(&model);
    if (pmd::OutstandingAllocations() != outstanding)
        fuzzsupport::Fail("%ld blocks left behind", pmd::OutstandingAllocations() - outstanding);
    return 0;
}
