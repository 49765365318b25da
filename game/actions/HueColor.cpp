#include "game/actions/HueColor.h"

#include <algorithm>
#include <cmath>

namespace keyhole {

namespace {
float ClampHue(float hue) {
    // A NaN hue counts as 0 (red) rather than reaching the conversion.
    return std::isnan(hue) ? 0.0f : std::clamp(hue, 0.0f, 1.0f);
}
}  // namespace

Color ColorOfHue(float hue, float saturation, float value) {
    return HsvToRgb(ClampHue(hue), saturation, value, 1.0f);
}

Color WithHue(const Color& color, float hue) {
    const Vec3 hsv = RgbToHsv(color);
    return HsvToRgb(ClampHue(hue), hsv.y, hsv.z, 1.0f);
}

}  // namespace keyhole
