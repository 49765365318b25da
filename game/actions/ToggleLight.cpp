#include "game/actions/ToggleLight.h"

#include "engine/Reflection.h"

namespace keyhole {

void ToggleLight::Describe(TypeBuilder<ToggleLight>& type) {
    type.Purpose("Turns the light on its own object on, off or over.");
    type.Field("isOn", &ToggleLight::isOn).Tooltip("Controls the state of the light");
    type.Field("currentLight", &ToggleLight::currentLight).ReadOnly();
    type.Operation("TurnOn", &ToggleLight::TurnOn);
    type.Operation("TurnOff", &ToggleLight::TurnOff);
    type.Operation("Flip", &ToggleLight::Flip);
}

void ToggleLight::OnCreated() {
    currentLight = GetComponent<Light>();
}

void ToggleLight::OnStarted() {
    currentLight->SetEnabled(isOn);
}

void ToggleLight::OnSettingsEdited() {
    if (Light* light = currentLight.TryGet())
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
