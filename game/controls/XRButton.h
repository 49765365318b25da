#pragma once
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/SceneEvent.h"
#include "engine/Transform.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/Interactor.h"

namespace keyhole {

/// A push button for the hands. It is never selected: while an interactor hovers over it,
/// the cap (`buttonTransform`) follows the hand's height, measured in this object's local
/// frame relative to where the hover began, and stays between its rest height and
/// `pressDistance` below it. Crossing the half-way mark downwards fires OnPress, upwards (or
/// the hand leaving while pressed) OnRelease. Acts in the dynamic interaction phase only.
class XRButton : public Interactable {
    KEYHOLE_COMPONENT(XRButton)
public:
    /// The moving cap; required. Its local y (in its parent's frame) is the button's height.
    Ref<Transform> buttonTransform;
    /// How far the cap travels below its rest height, in the units of its local position.
    float pressDistance = 0.1f;
    /// Fired when the cap passes below the half-way mark.
    SceneEvent<> OnPress;
    /// Fired when the cap comes back above the half-way mark (also when the hand leaves).
    SceneEvent<> OnRelease;

    void OnEnabled() override;
    void OnDisabled() override;
    void ProcessInteractable(UpdatePhase phase) override;
    /// Always false: interactors only ever hover over a button.
    bool IsSelectableBy(const Interactor& interactor) const override;
    void OnStarted() override;

    /// Takes the cap's current local height as rest (`yMax`) and `yMax - pressDistance` as `yMin`.
    void SetMinMax();
    /// Height of a world position in this object's local frame (as a point).
    float GetLocalYPosition(const Vec3& worldPosition) const;
    /// The cap height that matches the recorded interactor's current height.
    float FindButtonHeight() const;
    /// SetButtonPosition, then CheckPress.
    void ApplyHeight(float height);
    /// Moves the cap to `height`, clamped to [yMin, yMax] (the lower bound tested first).
    void SetButtonPosition(float height);
    /// Fires OnPress or OnRelease when the pressed state differs from the last one reported.
    void CheckPress();
    /// Whether the cap is strictly below the half-way mark.
    bool InPosition() const;

    float YMin() const { return yMin; }
    float YMax() const { return yMax; }
    bool Pressed() const { return previousPress; }

private:
    void StartPress(const HoverEnterEventArgs& args);
    void EndPress(const HoverExitEventArgs& args);

    float yMin = 0.0f;
    float yMax = 0.0f;
    Ref<Interactor> hoverInteractor;
    float hoverHeight = 0.0f;
    float startHeight = 0.0f;
    bool previousPress = false;
    ScopedConnection hoverEnteredConnection_;
    ScopedConnection hoverExitedConnection_;
};

}  // namespace keyhole
