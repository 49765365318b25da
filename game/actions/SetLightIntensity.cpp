/*
 * Passes an intensity on to the light fetched at creation and keeps no copy of the value.
 */
#include "game/actions/SetLightIntensity.h"

#include "engine/Reflection.h"
#include "engine/Rendering.h"

namespace keyhole {

void SetLightIntensity::Describe(TypeBuilder<SetLightIntensity>& type) {
    type.Purpose("Sets the intensity of the light on its own object.");
    type.Field("currentLight", &SetLightIntensity::currentLight).ReadOnly();
    type.Operation("SetIntensity", &SetLightIntensity::SetIntensity);
    // Declares the dependency on a light, which OnCreated looks up on the same object and
    // SetIntensity writes to.
    type.Requires<Light>();
}

void SetLightIntensity::OnCreated() {
    currentLight = GetComponent<Light>();
}

void SetLightIntensity::SetIntensity(float value) {
    currentLight->SetIntensity(value);
}

}  // namespace keyhole
