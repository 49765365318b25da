#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "xr/RayInteractor.h"

namespace keyhole {

/// Switches a ray interactor component on and off, leaving its scene object active. The ray
/// starts switched off, whatever the scene data says.
class RayToggle : public Component {
    KEYHOLE_COMPONENT(RayToggle)
public:
    /// The ray interactor to switch; required.
    Ref<RayInteractor> ray;

    /// Enables the ray interactor.
    void RayOn();
    /// Disables the ray interactor.
    void RayOff();

    void OnCreated() override;
};

}  // namespace keyhole
