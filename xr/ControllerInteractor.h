#pragma once
// The base of the input-driven interactors (hands and rays).
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {

class XRController;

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
    bool blockedUntilRelease_ = false;  ///< lost a selection while held: select stays off until release
    bool stickyArmed_ = false;
};

}  // namespace keyhole
