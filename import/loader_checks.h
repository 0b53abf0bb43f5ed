// What both loaders ask before they take a file.
#ifndef IMPORT_LOADER_CHECKS_H
#define IMPORT_LOADER_CHECKS_H

#include <cctype>
#include <cstdint>
#include <cstring>

#include "host/lwhost.h"

namespace pmd {

inline bool IsModeler(GlobalFunc *global) {
    const uintptr_t id = reinterpret_cast<uintptr_t>(global(LWSYSTEMID_GLOBAL, GFUSE_TRANSIENT));
    return (static_cast<uint32_t>(id) & LWSYS_TYPEBITS) == LWSYS_MODELER;
}

// x.pmd and MODEL.PMD are ours for "pmd"; .pmd alone and a.pmdx are not.
inline bool HasExtension(const char *filename, const char (&ext)[4]) {
    if (!filename) return false;
    const std::size_t length = std::strlen(filename);
    if (length < 5) return false;
    const char *dot = filename + length - 4;
    if (dot[0] != '.') return false;
    for (int k = 0; k < 3; ++k)
        if (std::tolower(static_cast<unsigned char>(dot[1 + k])) != ext[k]) return false;
    return true;
}

// Colour tags are left off for builds 1165 to 1531.
inline bool ColourTagsFor(uint32_t productInfo) {
    const uint32_t build = LWINF_GETBUILD(productInfo);
    return build < 1165 || build > 1531;
}

}  // namespace pmd

#endif
