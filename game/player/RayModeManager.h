#pragma once
#include "engine/Component.h"

namespace keyhole {

/// Shows and hides the whole scene object of the left hand's ray.
class RayModeManager : public Component {
    KEYHOLE_COMPONENT(RayModeManager)
public:
    /// The scene object of the left hand's ray interactor; required.
    Ref<SceneObject> leftHandRay;

    /// Activates `leftHandRay`.
    void EnableRay();
    /// Deactivates `leftHandRay`.
    void DisableRay();
};

}  // namespace keyhole
