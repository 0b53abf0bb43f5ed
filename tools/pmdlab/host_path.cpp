/*
 * Swaps slashes for backslashes in a copy, on Windows only; the caller's path keeps its spelling.
 */
#include "tools/pmdlab/host_path.h"

namespace pmdlab {

std::string HostPath(const std::string &path) {
    std::string native = path;
#if defined(_WIN32)
    for (char &c : native)
        if (c == '/') c = '\\';
#endif
    return native;
}

}  // namespace pmdlab
