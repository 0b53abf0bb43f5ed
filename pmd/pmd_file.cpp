/*
 * Answers each read with 1 and each write with -1, leaving request, header and model untouched.
 */
#include "pmd/pmd_file.h"

namespace pmd {

const PmdHeader PMD_HEADER_TEMPLATE = {{'P', 'm', 'd'}, 1.0f, {0}, {0}};

int PmdReadFile(LWObjectImport *, PmdHeader *, PmdModel *) { return 1; }
int PmdWriteFile(const char *, const PmdHeader *, const PmdModel *) { return -1; }
void PmdFreeModel(PmdModel *) {}

}  // namespace pmd
