/*
 * Flips only the ray component's own enabled flag, through two named operations that rely on ray
 * being set.
 */
#include "game/player/RayToggle.h"

#include "engine/Reflection.h"

namespace keyhole {

void RayToggle::Describe(TypeBuilder<RayToggle>& type) {
    type.Purpose("Switches a ray interactor component on and off, leaving its object active.");
    type.Field("ray", &RayToggle::ray).Required();
    type.Operation("RayOn", &RayToggle::RayOn);
    type.Operation("RayOff", &RayToggle::RayOff);
}

// Runs at creation, so a RayOn call made earlier would be overridden here.
void RayToggle::OnCreated() {
    ray->SetEnabled(false);
}

void RayToggle::RayOn() {
    ray->SetEnabled(true);
}

void RayToggle::RayOff() {
    ray->SetEnabled(false);
}

}  // namespace keyhole
