#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

class Interactable;

/// Sets the local scale of an interactable's object to a target and back. One recorded scale
/// serves every interactable it is given.
class ScaleObject : public Component {
    KEYHOLE_COMPONENT(ScaleObject)
public:
    /// The local scale applied by ApplyTargetScale.
    Vec3 targetScale{1.0f};

    /// Records the interactable's local scale, then gives it `targetScale` (required argument).
    void ApplyTargetScale(Interactable* interactable);
    /// Gives the interactable the recorded scale, then resets the record to (1, 1, 1).
    void ResetScale(Interactable* interactable);
    const Vec3& OriginalScale() const { return originalScale; }

private:
    Vec3 originalScale{1.0f};
};

}  // namespace keyhole
