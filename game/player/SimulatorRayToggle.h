#pragma once
#include "engine/Component.h"
#include "xr/InputActionProperty.h"
#include "xr/RayInteractor.h"

namespace keyhole {

/// Keeps a ray interactor on exactly while an input action is held: every frame tick the ray's
/// enabled flag becomes whether the action is pressed. Enabling the component enables the
/// action and switches the ray off; disabling it disables the action and leaves the ray.
/// Without an action the ray stays as the scene set it and one error line says why.
class SimulatorRayToggle : public Component {
    KEYHOLE_COMPONENT(SimulatorRayToggle)
public:
    /// The ray interactor to switch; required.
    Ref<RayInteractor> ray;
    /// The action that holds the ray on (a shared action or one of its own); required.
    InputActionProperty toggleAction;

    void OnEnabled() override;
    void OnDisabled() override;
    void OnFrameTick() override;

private:
    void ReportMissingAction();
    bool reportedMissingAction_ = false;
};

}  // namespace keyhole
