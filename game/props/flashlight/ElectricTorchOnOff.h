#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/Ref.h"
#include "xr/KeyCode.h"

namespace keyhole {

class EmissionMaterialGlassTorchFadeOut;
class BatteryPowerPickup;

/// A torch light switched by a keyboard key: on the scene object named "Torch Light", next to
/// its Light. In battery mode the intensity drains while the light is on and battery pickups
/// refill it; the glass (the scene object named "default") follows the light.
class ElectricTorchOnOff : public Component {
    KEYHOLE_COMPONENT(ElectricTorchOnOff)
public:
    /// Whether the battery drains.
    enum class LightChoose { noBattery = 0, withBattery = 1 };

    /// Battery mode; any value other than the two named ones stops every light update.
    LightChoose modoLightChoose = LightChoose::noBattery;
    /// Name of the key that switches the light ("F"; key names are case-sensitive).
    std::string onOffLightKey = "F";
    /// Set while a battery pickup's trigger volume reports a contact.
    bool _PowerPickUp = false;
    /// The light's intensity while on; drains in battery mode, never below 0.
    float intensityLight = 2.5f;

    void OnCreated() override;
    void OnStarted() override;
    void OnFrameTick() override;

private:
    void NoBatteryLight();
    void WithBatteryLight();
    void InputKey();

    // The glass, found by name before the first frame tick.
    Ref<EmissionMaterialGlassTorchFadeOut> _emissionMaterialFade;
    // The first active battery pickup of the scene, found at creation.
    Ref<BatteryPowerPickup> _batteryPower;
    // The switching key, parsed from onOffLightKey every frame tick.
    KeyCode _kCode = KeyCode::None;
    bool _flashLightOn = false;
    // Intensity lost per second of scaled time while on, in battery mode (scene data).
    float _lightTime = 0.05f;
};

}  // namespace keyhole
