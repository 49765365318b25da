#pragma once
// Hue arithmetic of the colour actions, in the hexcone HSV model (hue, saturation and value
// in [0, 1]; hue 0 and 1 are both red).
#include "engine/Math.h"

namespace keyhole {

/// The colour of hue `hue` (clamped into [0, 1]) with the given saturation and value, alpha 1;
/// a value above 1 gives channels above 1.
Color ColorOfHue(float hue, float saturation, float value);
/// `color` with its hue replaced by `hue` (clamped into [0, 1]), its saturation and value kept
/// and alpha 1. A grey (saturation 0) stays the same grey.
Color WithHue(const Color& color, float hue);

}  // namespace keyhole
