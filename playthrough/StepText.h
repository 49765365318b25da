#pragma once
// Small pieces of the texts steps describe themselves and their failures with.
#include <cstdio>
#include <string>

#include "engine/Math.h"

namespace keyhole {

/// "(1, 2, 3)".
inline std::string Vec3Text(const Vec3& v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%g, %g, %g)", v.x, v.y, v.z);
    return buf;
}

/// "1 frame", "12 frames".
inline std::string FramesText(int frames) {
    return std::to_string(frames) + (frames == 1 ? " frame" : " frames");
}

/// "\"text\"".
inline std::string DoubleQuoted(const std::string& s) {
    return "\"" + s + "\"";
}

}  // namespace keyhole
