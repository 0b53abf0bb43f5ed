#include "tools/pmdlab/output_file.h"

#include <cerrno>
#include <cstdio>

#include "platform/files.h"
#include "platform/replace_file.h"
#include "tools/pmdlab/file_checks.h"

namespace pmdlab {

bool ReplaceFileWith(const std::string &path, const std::string &bytes, std::string *why) {
    // INTERIM: replaced by the platform's temporary-file function when it lands.
    const std::string temp = path + ".~0";
    errno = 0;
    std::FILE *file = platform::OpenFile(temp.c_str(), "wbx");
    bool ok = file != nullptr;
    if (ok) ok = std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    if (file && std::fclose(file) != 0) ok = false;
    if (ok) ok = platform::RenameOver(temp.c_str(), path.c_str());
    if (ok) return true;
    const int saved = errno;
    if (file) platform::RemoveFile(temp.c_str());
    *why = "cannot write " + path + ": " + WriteProblem(path, saved, bytes.size());
    return false;
}

}  // namespace pmdlab
