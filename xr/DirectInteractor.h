#pragma once
// A hand that touches interactables.
#include "xr/ControllerInteractor.h"

namespace keyhole {

/// Touches interactables whose colliders overlap its trigger collider (the first trigger
/// collider on its object; without one, a sphere of touchRadius around its attach point).
/// Valid targets are ordered nearest first (distance from the attach point).
class DirectInteractor : public ControllerInteractor {
    KEYHOLE_COMPONENT(DirectInteractor)
public:
    float touchRadius = 0.05f;
    void GetValidTargets(std::vector<Interactable*>& out) override;
};

}  // namespace keyhole
