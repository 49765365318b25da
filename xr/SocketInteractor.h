#pragma once
// A socket that holds one interactable at its attach point.
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {

class GrabInteractable;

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
