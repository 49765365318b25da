/*
 * Builds a colour from a hue and the component's own saturation and brightness, and sends it at
 * once to the OnColorChange listeners; nothing is stored.
 */
#include "game/actions/ConvertValueToHue.h"

#include "engine/Reflection.h"
#include "game/actions/HueColor.h"

namespace keyhole {

void ConvertValueToHue::Describe(TypeBuilder<ConvertValueToHue>& type) {
    type.Purpose(
        "Turns a number from 0 to 1 into a colour of that hue and passes it on through its own scene event.");
    type.Field("saturation", &ConvertValueToHue::saturation).AuthoringRange(0, 1);
    type.Field("value", &ConvertValueToHue::value).AuthoringRange(0, 1);
    type.Field("OnColorChange", &ConvertValueToHue::OnColorChange);
    type.Operation("SetHue", &ConvertValueToHue::SetHue);
}

void ConvertValueToHue::SetHue(float hue) {
    // `value` is the brightness field here. A parameter of that name, as in the declaration, would
    // hide it.
    OnColorChange.Invoke(ColorOfHue(hue, saturation, value));
}

}  // namespace keyhole
