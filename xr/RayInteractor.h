#pragma once
// A pointing ray from the hand.
#include <optional>

#include "engine/Button.h"
#include "engine/physics/RaycastHit.h"
#include "xr/ControllerInteractor.h"

namespace keyhole {

/// Casts a ray from its attach point along its forward axis (or, in a headset, along the
/// hand's pointing pose: `followAimPose`); hovers the interactable it hits and interface
/// buttons (their XY face), and clicks a button when the interface-press input (trigger) or
/// the select input goes down while pointing at it.
class RayInteractor : public ControllerInteractor {
    KEYHOLE_COMPONENT(RayInteractor)
public:
    float maxRaycastDistance = 30.0f;
    LayerMask raycastMask;
    /// Whether trigger colliders stop the ray.
    bool hitTriggers = false;
    /// Whether the ray points at interface buttons.
    bool enableUIInteraction = true;
    /// Where its controller's device reports a pointing pose (a headset's aim pose), the ray
    /// starts there and points along it instead of keeping the scene's offset from the hand.
    bool followAimPose = true;
    /// Where the ray starts (world) and its unit direction this frame.
    void RayPose(Vec3& origin, Vec3& direction);
    /// The interface button the ray points at now, or nullptr.
    Button* HoveredButton() const { return hoveredButton_.TryGet(); }
    /// The nearest hit this frame (physics or interface), if any.
    std::optional<RaycastHit> CurrentHit() const { return hit_; }
    /// The interactable the ray points at now, or nullptr.
    Interactable* HitInteractable() const { return hitInteractable_.TryGet(); }
    /// Casts now (also done at the start of every dynamic phase).
    void UpdateRay();
    void GetValidTargets(std::vector<Interactable*>& out) override;
    void ProcessInteractor(UpdatePhase phase) override;
    void OnDisabled() override;

private:
    // Every button of the scene (active or not), refreshed when components come or go.
    std::vector<Ref<Button>> buttons_;
    uint64_t buttonsVersion_ = ~uint64_t{0};
    const Scene* buttonsScene_ = nullptr;
    Ref<Button> hoveredButton_;
    Ref<Interactable> hitInteractable_;
    std::optional<RaycastHit> hit_;
    bool uiPressHeld_ = false;
};

}  // namespace keyhole
