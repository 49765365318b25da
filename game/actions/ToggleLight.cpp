#include "game/actions/ToggleLight.h"

#include "engine/Reflection.h"
#include "engine/Rendering.h"

namespace keyhole {

void ToggleLight::Describe(TypeBuilder<ToggleLight>& type) {
    type.Purpose("Turns the light on its own object on, off or over.");
    type.Field("isOn", &ToggleLight::isOn).Tooltip("Controls the state of the light");
    type.Field("currentLight", &ToggleLight::currentLight).ReadOnly();
    type.Operation("TurnOn", &ToggleLight::TurnOn);
    type.Operation("TurnOff", &ToggleLight::TurnOff);
    type.Operation("Flip", &ToggleLight::Flip);
    type.Requires<Light>();
    type.OnEdited(&ToggleLight::OnSettingsEdited);
}

void ToggleLight::OnCreated() {
    currentLight = GetComponent<Light>();
}

void ToggleLight::OnStarted() {
    currentLight->SetEnabled(isOn);
}

void ToggleLight::OnSettingsEdited() {
    // A scene opened for editing has not created its components, so the light may not be
    // found yet: it is looked up then.
    Light* light = currentLight.TryGet();
    if (!light)
        light = GetComponent<Light>();
    if (light)
        light->SetEnabled(isOn);
}

void ToggleLight::TurnOn() {
    isOn = true;
    currentLight->SetEnabled(true);
}

void ToggleLight::TurnOff() {
    isOn = false;
    currentLight->SetEnabled(false);
}

void ToggleLight::Flip() {
    isOn = !isOn;
    currentLight->SetEnabled(isOn);
}

}  // namespace keyhole
