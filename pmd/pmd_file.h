// Reading and writing PMD files.
#ifndef PMD_PMD_FILE_H
#define PMD_PMD_FILE_H

#include <cstddef>

#include "host/lwobjimp.h"
#include "pmd/pmd_model.h"

namespace pmd {

// Reads the file the import request names: the core sections, then the
// extension sections as far as the file has them (it may end after the bone
// display list or after any extension section; bytes after the joints are
// not read). 0: the whole model was read; 1: not a PMD file or cannot be
// opened; -1: the file ends early or inside a section (the model holds what
// was read and must be freed). Sets the request's result code and failure
// text as the loader reports them.
int PmdReadFile(LWObjectImport *request, PmdHeader *header, PmdModel *model);

// Failure text for the loader: at most room - 1 bytes and the NUL into the
// request's buffer (nothing when room is 0: the host gave no room). The
// failure length is the host's (the room it offers) and is never written.
void PmdSetFailureText(LWObjectImport *request, std::size_t room, const char *text);
// The room the host gave; a negative length gives none.
std::size_t PmdFailureRoom(const LWObjectImport *request);

// Writes the header, the core sections and the extension sections up to
// model->extensionSections. 0 on success, 1 when a write fails, -1 when the
// file cannot be created.
int PmdWriteFile(const char *path, const PmdHeader *header, const PmdModel *model);

void PmdFreeModel(PmdModel *model);

}  // namespace pmd

#endif
