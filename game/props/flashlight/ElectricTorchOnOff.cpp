/*
 * Runs the torch as a small state machine ticked once per frame: the mode picks a light routine,
 * which applies the on/off state to the Light and the glass, and then reads the key. In battery
 * mode the intensity is itself the charge, so draining and refilling both write the same field
 * that a pickup also sets from its trigger callbacks.
 */
#include "game/props/flashlight/ElectricTorchOnOff.h"

#include "engine/Reflection.h"
#include "engine/Rendering.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "game/props/flashlight/BatteryPowerPickup.h"
#include "game/props/flashlight/EmissionMaterialGlassTorchFadeOut.h"
#include "game/props/flashlight/KeyName.h"
#include "xr/InputSystem.h"

namespace keyhole {

void ElectricTorchOnOff::Describe(TypeBuilder<ElectricTorchOnOff>& type) {
    type.Purpose("A torch light switched on and off by a keyboard key.");
    type.Field("_emissionMaterialFade", &ElectricTorchOnOff::_emissionMaterialFade).ReadOnly();
    type.Field("_batteryPower", &ElectricTorchOnOff::_batteryPower).ReadOnly();
    type.Field("modoLightChoose", &ElectricTorchOnOff::modoLightChoose).Enum({"noBattery", "withBattery"});
    type.Field("onOffLightKey", &ElectricTorchOnOff::onOffLightKey);
    type.Field("_kCode", &ElectricTorchOnOff::_kCode).Enum(KeyCodeNames()).ReadOnly();
    type.Field("_PowerPickUp", &ElectricTorchOnOff::_PowerPickUp);
    type.Field("intensityLight", &ElectricTorchOnOff::intensityLight);
    type.Field("_flashLightOn", &ElectricTorchOnOff::_flashLightOn).ReadOnly();
    type.Field("_lightTime", &ElectricTorchOnOff::_lightTime);
}

void ElectricTorchOnOff::OnCreated() {
    _batteryPower = GetScene().FindFirstComponent<BatteryPowerPickup>();
}

void ElectricTorchOnOff::OnStarted() {
    // The glass is looked up by object name, so renaming that object in the scene breaks the link.
    if (SceneObject* glass = GetScene().Find("default"))
        _emissionMaterialFade = glass->GetComponent<EmissionMaterialGlassTorchFadeOut>();
    else
        LogInfo("Cannot find 'EmissionMaterialGlassTorchFadeOut' script");
    _kCode = ReadKeyName(*this, "onOffLightKey", onOffLightKey, /*report=*/true);
}

void ElectricTorchOnOff::OnFrameTick() {
    // Parsing again each tick lets a changed key name take effect while the game runs.
    _kCode = ReadKeyName(*this, "onOffLightKey", onOffLightKey, /*report=*/false);
    if (modoLightChoose == LightChoose::withBattery)
        WithBatteryLight();
    else if (modoLightChoose == LightChoose::noBattery)
        NoBatteryLight();
}

void ElectricTorchOnOff::NoBatteryLight() {
    const Ref<Light> light(GetComponent<Light>());
    if (_flashLightOn) {
        light->SetIntensity(intensityLight);
        _emissionMaterialFade->OnEmission();
    } else {
        light->SetIntensity(0.0f);
        _emissionMaterialFade->OffEmission();
    }
    // The key is read after the light is set, so a press shows on the next tick.
    InputKey();
}

void ElectricTorchOnOff::WithBatteryLight() {
    const Ref<Light> light(GetComponent<Light>());
    if (_flashLightOn) {
        light->SetIntensity(intensityLight);
        // The light shows the value from before this tick's drain. At the defaults, 2.5 drained by
        // 0.05 per second lasts 50 seconds of scaled time.
        intensityLight -= GetTime().deltaTime * _lightTime;
        _emissionMaterialFade->TimeEmission(_lightTime);
        // Clamped before the next tick hands the value to the light, so draining can't give it a
        // negative intensity.
        if (intensityLight < 0.0f)
            intensityLight = 0.0f;
    } else {
        light->SetIntensity(0.0f);
        _emissionMaterialFade->OffEmission();
    }
    // Comes after the drain, so a contact overrides it and holds the charge at the pickup's value;
    // it also applies while the light is off.
    if (_PowerPickUp)
        intensityLight = _batteryPower->PowerIntensityLight;
    InputKey();
}

void ElectricTorchOnOff::InputKey() {
    if (InputSystem::Of(GetEngine()).GetKeyDown(_kCode))
        _flashLightOn = !_flashLightOn;
}

}  // namespace keyhole
