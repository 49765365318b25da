/*
 * Passes battery contact on to the torch: a contact beginning raises the torch's flag and sets its
 * intensity, and one ending clears the flag, while the torch's own frame tick does the rest.
 */
#include "game/props/flashlight/BatteryPowerPickup.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/physics/Collider.h"
#include "game/props/flashlight/ElectricTorchOnOff.h"

namespace keyhole {

void BatteryPowerPickup::Describe(TypeBuilder<BatteryPowerPickup>& type) {
    type.Purpose("A battery that refills the torch while it touches it.");
    type.Field("_torchOnOff", &BatteryPowerPickup::_torchOnOff).ReadOnly();
    type.Field("PowerIntensityLight", &BatteryPowerPickup::PowerIntensityLight);
}

void BatteryPowerPickup::OnCreated() {
    _torchOnOff = GetScene().FindFirstComponent<ElectricTorchOnOff>();
}

void BatteryPowerPickup::OnTriggerEntered(Collider& other) {
    // A collider already on its way out starts no refill.
    if (other.IsBeingDestroyed())
        return;
    _torchOnOff->_PowerPickUp = true;
    _torchOnOff->intensityLight = PowerIntensityLight;
}

void BatteryPowerPickup::OnTriggerLeft(Collider&) {
    _torchOnOff->_PowerPickUp = false;
}

}  // namespace keyhole
