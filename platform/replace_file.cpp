#include "platform/replace_file.h"

#include <string>

#if defined(_WIN32)
#include <windows.h>
#include <io.h>
#endif

namespace platform {
namespace {

#if !defined(_WIN32)
std::string UnixPath(const char *path) {
    std::string unixPath(path);
    for (char &c : unixPath)
        if (c == '\\') c = '/';
    return unixPath;
}
#endif

}  // namespace

bool RemainingBytes(std::FILE *file, uint64_t *remaining) {
    if (!file || !remaining) return false;
#if defined(_WIN32)
    // long is 32 bits here: go through the 64-bit calls.
    const int64_t here = _ftelli64(file);
    if (here < 0 || _fseeki64(file, 0, SEEK_END) != 0) return false;
    const int64_t end = _ftelli64(file);
    if (_fseeki64(file, here, SEEK_SET) != 0 || end < here) return false;
#else
    const off_t here = ftello(file);
    if (here < 0 || fseeko(file, 0, SEEK_END) != 0) return false;
    const off_t end = ftello(file);
    if (fseeko(file, here, SEEK_SET) != 0 || end < here) return false;
#endif
    *remaining = static_cast<uint64_t>(end - here);
    return true;
}

bool RenameOver(const char *from, const char *to) {
    if (!from || !to) return false;
#if defined(_WIN32)
    // rename() refuses an existing target on Windows.
    return MoveFileExA(from, to, MOVEFILE_REPLACE_EXISTING) != 0;
#else
    return std::rename(UnixPath(from).c_str(), UnixPath(to).c_str()) == 0;
#endif
}

bool RemoveFile(const char *path) {
    if (!path) return false;
#if defined(_WIN32)
    return std::remove(path) == 0;
#else
    return std::remove(UnixPath(path).c_str()) == 0;
#endif
}

}  // namespace platform
