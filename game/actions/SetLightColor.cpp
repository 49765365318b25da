/*
 * Changes the colour of a light that OnCreated looks up once, so the operations can run only after
 * creation. No colour is stored here: SetHue starts from whatever the light shows at that moment.
 */
#include "game/actions/SetLightColor.h"

#include "engine/Reflection.h"
#include "engine/Rendering.h"
#include "game/actions/HueColor.h"

namespace keyhole {

void SetLightColor::Describe(TypeBuilder<SetLightColor>& type) {
    type.Purpose("Sets the colour of the light on its own object, or only its hue.");
    type.Usage(
        "`SetColor` replaces the colour; `SetHue` (0 to 1) keeps the colour's saturation and brightness, so "
        "a white or grey light (no saturation) stays as it is, and sets alpha to 1; `ResetColor` makes it "
        "white.");
    type.Field("currentLight", &SetLightColor::currentLight).ReadOnly();
    type.Operation("SetColor", &SetLightColor::SetColor);
    type.Operation("SetHue", &SetLightColor::SetHue);
    type.Operation("ResetColor", &SetLightColor::ResetColor);
    type.Requires<Light>();
}

void SetLightColor::OnCreated() {
    currentLight = GetComponent<Light>();
}

void SetLightColor::SetColor(Color color) {
    currentLight->SetColor(color);
}

void SetLightColor::SetHue(float value) {
    // Since saturation is kept, a hue has no visible effect after ResetColor, because white has
    // none; SetColor with a saturated colour must come first. A value of 1.4 counts as 1.
    currentLight->SetColor(WithHue(currentLight->GetColor(), value));
}

void SetLightColor::ResetColor() {
    currentLight->SetColor(Color::White());
}

}  // namespace keyhole
