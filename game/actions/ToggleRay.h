#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "xr/DirectInteractor.h"
#include "xr/RayInteractor.h"

namespace keyhole {

/// Switches one hand between its pointing ray (on this scene object) and its direct grab,
/// unless the hand touches something. Exactly one of the two is enabled after each switch;
/// at creation the direct interactor is the active one.
class ToggleRay : public Component {
    KEYHOLE_COMPONENT(ToggleRay)
public:
    /// Switch to the ray even while the hand touches something.
    bool forceToggle = false;
    /// The direct interactor of the same hand; required.
    Ref<DirectInteractor> directInteractor;

    /// Switches to the ray when the hand touches nothing (or `forceToggle`); the touch test
    /// runs on every call.
    void ActivateRay();
    /// Switches back to the direct interactor when the ray is the active one.
    void DeactivateRay();

    void OnCreated() override;

private:
    void SwitchInteractors(bool toRay);
    bool TouchingObject();

    Ref<RayInteractor> rayInteractor;
    bool isSwitched = false;
};

}  // namespace keyhole
