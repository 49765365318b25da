/*
 * Offers two named operations that set the active flag of the ray's scene object. No state is kept
 * here, so the last call decides, and both operations rely on leftHandRay being set.
 */
#include "game/player/RayModeManager.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void RayModeManager::Describe(TypeBuilder<RayModeManager>& type) {
    type.Purpose("Shows and hides the whole object of the left hand's ray.");
    type.Field("leftHandRay", &RayModeManager::leftHandRay).Required();
    type.Operation("EnableRay", &RayModeManager::EnableRay);
    type.Operation("DisableRay", &RayModeManager::DisableRay);
}

void RayModeManager::EnableRay() {
    leftHandRay->SetActive(true);
}

void RayModeManager::DisableRay() {
    leftHandRay->SetActive(false);
}

}  // namespace keyhole
