#pragma once
#include "engine/Component.h"

namespace keyhole {

/// Destroys its own scene object, children included, `lifeTime` seconds after it starts.
/// Nothing cancels the request. Typically sits on a template, so that every copy expires.
class DestroyObject : public Component {
    KEYHOLE_COMPONENT(DestroyObject)
public:
    /// Scaled seconds from the start to the destroy (0 or less: at the end of the start frame).
    float lifeTime = 5.0f;

    void OnStarted() override;
};

}  // namespace keyhole
