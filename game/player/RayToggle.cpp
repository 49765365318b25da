#include "game/player/RayToggle.h"

#include "engine/Reflection.h"

namespace keyhole {

void RayToggle::Describe(TypeBuilder<RayToggle>& type) {
    type.Field("ray", &RayToggle::ray).Required();
    type.Operation("RayOn", &RayToggle::RayOn);
    type.Operation("RayOff", &RayToggle::RayOff);
}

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
