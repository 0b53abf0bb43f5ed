/*
 * Hands the bytes to the platform's file replacement and turns a failure into one sentence with
 * the path and the cause.
 */
#include "tools/pmdlab/output_file.h"

#include <cerrno>

#include "platform/replace_file.h"
#include "tools/pmdlab/file_checks.h"

namespace pmdlab {

bool ReplaceFileWith(const std::string &path, const std::string &bytes, std::string *why) {
    errno = 0;
    const platform::ReplaceStatus status = platform::ReplaceFileWith(path.c_str(), bytes.data(), bytes.size());
    if (status == platform::ReplaceStatus::kOk) return true;
    // Saved first, because building the message can change errno.
    const int saved = errno;
    *why = "cannot write " + path + ": " + WriteProblem(path, saved, bytes.size());
    return false;
}

}  // namespace pmdlab
