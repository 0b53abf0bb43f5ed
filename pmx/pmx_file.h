// Reading and writing PMX 2.0 and 2.1 files.
#ifndef PMX_PMX_FILE_H
#define PMX_PMX_FILE_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "pmx/pmx_model.h"

namespace pmx {

enum class ReadStatus {
    kOk = 0,
    kNotPmx,       // no "PMX" magic: some other file
    kCannotOpen,   // the file cannot be opened or read
    kMalformed,    // PMX, but refused; the reason names the section
    kOutOfMemory,
};

// Reads a whole PMX file. On anything but kOk the model is left empty and
// *reason (when given) says why, e.g. "cut short in the bone section",
// "version 2.2 is neither 2.0 nor 2.1". Indices that name nothing are kept:
// they are no read failure.
ReadStatus ReadPmx(const uint8_t *data, std::size_t size, Model *model, std::string *reason);
ReadStatus ReadPmxFile(const char *path, Model *model, std::string *reason);

// True when the bytes begin as a PMX file does ("PMX" and any fourth byte).
bool LooksLikePmx(const uint8_t *data, std::size_t size);

enum class WriteStatus {
    kOk = 0,
    kInvalid,      // the model cannot be written as its header says (reason)
    kCannotCreate, // the file cannot be created
    kWriteFailed,  // a write fell short; the old file is untouched
    kOutOfMemory,
};

// Writes the model with the encoding, index sizes, globals and version of
// its header (StandardLayout first for a model made from scratch). Refused
// (kInvalid) when an index does not fit its size, a count does not fit the
// file's i32, or the header holds values the format has no room for.
WriteStatus WritePmx(const Model &model, std::vector<uint8_t> *out, std::string *reason);
// Replaces the file only once the whole model is written.
WriteStatus WritePmxFile(const char *path, const Model &model, std::string *reason);

}  // namespace pmx

#endif
