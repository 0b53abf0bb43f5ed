#ifndef PLATFORM_DESKTOP_H
#define PLATFORM_DESKTOP_H

namespace platform {

// Client size of the desktop window. On Windows the real one; elsewhere the
// size a simulated host announces in HOSTSIM_DESKTOP ("WIDTHxHEIGHT"),
// 1024 x 768 when it announces none.
void DesktopClientSize(int *width, int *height);

}  // namespace platform

#endif
