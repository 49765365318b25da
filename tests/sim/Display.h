#pragma once
// Whether the picture tests can draw: a display to open a window on, and a build whose leak
// check does not fail on the system's GL driver.
#include <cstdlib>

namespace keyhole::testing {

inline bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    const char* w = std::getenv("WAYLAND_DISPLAY");
    return (x && *x) || (w && *w);
}

// Under AddressSanitizer the system's OpenGL driver and D-Bus libraries report leaks at exit
// that are not ours (the drawing itself runs clean there).
#if defined(__SANITIZE_ADDRESS__)
inline constexpr bool kLeakCheckedBuild = true;
#else
inline constexpr bool kLeakCheckedBuild = false;
#endif

}  // namespace keyhole::testing
