// What pmdlab's verbs share: exit codes, reading and writing PMD files with
// messages on stderr, and Shift-JIS fields shown as UTF-8.
#ifndef TOOLS_PMDLAB_COMMON_H
#define TOOLS_PMDLAB_COMMON_H

#include <cstddef>
#include <string>

#include "pmd/pmd_model.h"
#include "tools/pmdlab/host_path.h"

namespace pmdlab {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;  // a read, write or check failed
constexpr int kExitUsage = 2;   // the command line was wrong

// Ends a verb's callback with a non-zero exit status; main turns it into
// the program's exit code. Any message has already been printed.
[[noreturn]] void Fail(int exitCode = kExitFailed);

// Prints "pmdlab: <text>" on stderr.
void Complain(const std::string &text);

// A model read from a file, released at the end of the scope.
class LoadedModel {
public:
    LoadedModel() = default;
    ~LoadedModel();
    LoadedModel(const LoadedModel &) = delete;
    LoadedModel &operator=(const LoadedModel &) = delete;

    // PmdReadFile through an import request filled here. Prints what went
    // wrong, naming the file, and returns false on any failure.
    bool Read(const std::string &path);

    pmd::PmdHeader header{};
    pmd::PmdModel model{};
};

// PmdWriteFile with a message naming the file on failure.
bool WriteModel(const std::string &path, const pmd::PmdHeader &header,
                const pmd::PmdModel &model);

// A fixed-width Shift-JIS field up to its NUL (or its whole width), as UTF-8.
std::string FieldText(const char *field, std::size_t width);

template <std::size_t N>
std::string FieldText(const char (&field)[N]) {
    return FieldText(field, N);
}

}  // namespace pmdlab

#endif
