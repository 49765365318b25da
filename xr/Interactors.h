#pragma once
// The three interactors: a hand that touches (direct), a pointing ray, and a socket.
#include <optional>

#include "engine/UI.h"
#include "engine/physics/Physics.h"
#include "xr/Interaction.h"

namespace keyhole {

class XRController;
class GrabInteractable;

/// An input-driven interactor (hand or ray): select follows the controller's select input
/// through the trigger mode; activate and deactivate follow its activate input (trigger) and
/// go to the interactables it selects.
class ControllerInteractor : public Interactor {
    KEYHOLE_COMPONENT(ControllerInteractor)
public:
    SelectActionTrigger selectActionTrigger = SelectActionTrigger::State;
    /// The controller whose grip, trigger and pose drive this; empty at creation means the
    /// first XRController on this object or a parent.
    Ref<XRController> controller;

    bool IsSelectActive() const override;
    void ProcessInteractor(UpdatePhase phase) override;
    void OnSelectExited(const SelectExitEventArgs& args) override;
    void OnCreated() override;
    void OnDisabled() override;
    /// Select input held this frame (false without a controller).
    bool SelectInputPressed() const { return pressed_; }
    bool ActivateInputPressed() const { return activatePressed_; }

protected:
    /// Reads the controller's inputs and works out this frame's select decision.
    void UpdateInput();

private:
    enum class Decision { Off, On, KeepCurrent };
    Decision decision_ = Decision::Off;
    bool pressed_ = false;
    bool activatePressed_ = false;
    bool blockedUntilRelease_ = false;
    bool stickyArmed_ = false;
};

/// Touches interactables whose colliders overlap its trigger collider (the first trigger
/// collider on its object; without one, a sphere of touchRadius around its attach point).
/// Valid targets are ordered nearest first (distance from the attach point).
class DirectInteractor : public ControllerInteractor {
    KEYHOLE_COMPONENT(DirectInteractor)
public:
    float touchRadius = 0.05f;
    void GetValidTargets(std::vector<Interactable*>& out) override;
};

/// Casts a ray from its attach point along its forward axis; hovers the interactable it
/// hits and interface buttons (their XY face), and clicks a button when the interface-press
/// input (trigger) or the select input goes down while pointing at it.
class RayInteractor : public ControllerInteractor {
    KEYHOLE_COMPONENT(RayInteractor)
public:
    float maxRaycastDistance = 30.0f;
    LayerMask raycastMask;
    /// Whether trigger colliders stop the ray.
    bool hitTriggers = false;
    /// Whether the ray points at interface buttons.
    bool enableUIInteraction = true;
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

/// Holds one interactable at its attach point. Hovers held interactables inside its volume
/// (its first trigger collider, or a sphere of socketRadius around its attach point) and
/// selects one that is inside and held by nobody, such as one a hand just let go. Starts
/// holding startingSelectedInteractable. A disabled socket releases what it holds (a
/// cancelled select-exit) and accepts nothing; with socketActive false it releases
/// (not cancelled) and accepts nothing. After an object is taken out, the socket refuses
/// that object for recycleDelayTime seconds.
class SocketInteractor : public Interactor {
    KEYHOLE_COMPONENT(SocketInteractor)
public:
    /// Selected when the socket starts (before its first frame tick).
    Ref<GrabInteractable> startingSelectedInteractable;
    bool socketActive = true;
    float recycleDelayTime = 1.0f;
    /// Radius of the volume when the socket has no trigger collider of its own.
    float socketRadius = 0.1f;

    bool IsSelectActive() const override;
    bool CanSelect(const Interactable& interactable) const override;
    bool CanHover(const Interactable& interactable) const override;
    void GetValidTargets(std::vector<Interactable*>& out) override;
    void OnSelectExited(const SelectExitEventArgs& args) override;
    void OnStarted() override;
    /// Whether the socket refuses this object now because it was just taken out.
    bool IsRefusing(const Interactable& interactable) const;

private:
    double lastRemoveTime_ = -1e9;
    Ref<Interactable> lastRemoved_;
};

}  // namespace keyhole
