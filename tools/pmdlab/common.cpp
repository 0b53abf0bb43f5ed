#include "tools/pmdlab/common.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <iostream>

#include "host/lwobjimp.h"
#include "platform/sjis.h"
#include "pmd/pmd_file.h"

namespace pmdlab {

void Fail(int exitCode) { throw CLI::RuntimeError(exitCode); }

void Complain(const std::string &text) { std::cerr << "pmdlab: " << text << std::endl; }

LoadedModel::~LoadedModel() { pmd::PmdFreeModel(&model); }

bool LoadedModel::Read(const std::string &path) {
    pmd::PmdFreeModel(&model);
    char failed[64] = {0};
    LWObjectImport request{};
    request.result = LWOBJIM_NOREC;  // as the host hands it to a loader
    request.filename = path.c_str();
    request.failedBuf = failed;
    request.failedLen = static_cast<int>(sizeof failed);
    const int rc = pmd::PmdReadFile(&request, &header, &model);
    if (rc == 0) return true;
    if (rc == 1 && request.result == LWOBJIM_BADFILE) {
        Complain("cannot open " + path);
    } else if (rc == 1) {
        Complain(path + " is not a PMD file (no \"Pmd\" header of version 1.0)");
    } else {
        const std::size_t length =
            request.failedLen > 0 ? std::strlen(failed) : static_cast<std::size_t>(0);
        Complain(path + " is cut short: reading \"" + std::string(failed, length) + "\" fell short");
    }
    return false;
}

bool WriteModel(const std::string &path, const pmd::PmdHeader &header,
                const pmd::PmdModel &model) {
    const int rc = pmd::PmdWriteFile(path.c_str(), &header, &model);
    if (rc == 0) return true;
    if (rc == -1)
        Complain("cannot create " + path);
    else
        Complain("writing " + path + " failed; the file was left as it was");
    return false;
}

std::string FieldText(const char *field, std::size_t width) {
    const void *nul = std::memchr(field, 0, width);
    const std::size_t length =
        nul ? static_cast<std::size_t>(static_cast<const char *>(nul) - field) : width;
    return platform::SjisToUtf8(std::string(field, length));
}

}  // namespace pmdlab
