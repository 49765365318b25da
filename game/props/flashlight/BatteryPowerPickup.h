#pragma once
#include "engine/Component.h"

namespace keyhole {

class ElectricTorchOnOff;

/// A battery pickup with a trigger volume: a contact beginning refills the torch to
/// `PowerIntensityLight` and holds it there (the torch's `_PowerPickUp`); any contact ending
/// lets it drain again. The pickup is never used up.
class BatteryPowerPickup : public Component {
    KEYHOLE_COMPONENT(BatteryPowerPickup)
public:
    /// The intensity the pickup gives the torch.
    float PowerIntensityLight = 0.0f;

    void OnCreated() override;
    void OnTriggerEntered(Collider& other) override;
    void OnTriggerLeft(Collider& other) override;

private:
    // The first active torch of the scene, found at creation.
    Ref<ElectricTorchOnOff> _torchOnOff;
};

}  // namespace keyhole
