/*
 * Gets the size through the stream's descriptor, so the read position stays put; *bytes is written
 * only on success.
 */
#include "platform/file_size.h"

#include <sys/stat.h>

namespace platform {

bool FileBytes(std::FILE *file, uint64_t *bytes) {
    if (!file) return false;
#if defined(_WIN32)
    struct _stat64 info;
    if (_fstat64(_fileno(file), &info) != 0 || (info.st_mode & _S_IFMT) != _S_IFREG) return false;
#else
    struct stat info;
    if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) return false;
#endif
    // st_size is signed: cast to uint64_t, -1 would become a huge count.
    if (info.st_size < 0) return false;
    *bytes = static_cast<uint64_t>(info.st_size);
    return true;
}

}  // namespace platform
