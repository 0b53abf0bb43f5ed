/*
 * Gives the desktop's client size, from the Windows API or, elsewhere, from an environment
 * variable with a default.
 */
#include "platform/desktop.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <cstdio>
#include <cstdlib>
#endif

namespace platform {

void DesktopClientSize(int *width, int *height) {
#if defined(_WIN32)
    RECT rect = {0, 0, 0, 0};
    GetClientRect(GetDesktopWindow(), &rect);
    *width = rect.right;
    *height = rect.bottom;
#else
    *width = 1024;
    *height = 768;
    if (const char *size = std::getenv("HOSTSIM_DESKTOP")) {
        int w = 0, h = 0;
        // Stored only when both numbers parse: "800" alone leaves the default standing.
        if (std::sscanf(size, "%dx%d", &w, &h) == 2) {
            *width = w;
            *height = h;
        }
    }
#endif
}

}  // namespace platform
