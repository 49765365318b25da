#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

/// Copies chosen Euler axes of another transform's world rotation when asked; the other
/// axes get the angles the object had at creation.
class MatchRotation : public Component {
    KEYHOLE_COMPONENT(MatchRotation)
public:
    bool matchX = false;
    bool matchY = false;
    bool matchZ = false;
    /// The transform whose rotation is matched; required.
    Ref<Transform> targetTransform;

    /// Records the creation rotation.
    void OnCreated() override;
    /// Sets the world rotation from the matched and the recorded angles.
    void FollowRotation();

private:
    Vec3 originalRotation{0.0f};
};

}  // namespace keyhole
