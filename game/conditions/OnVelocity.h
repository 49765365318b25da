#pragma once
#include "engine/Component.h"
#include "engine/EmptyReference.h"
#include "engine/Ref.h"
#include "engine/SceneEvent.h"
#include "engine/physics/RigidBody.h"

namespace keyhole {

/// Reports when its scene object's rigid body speeds up past `beginThreshold` (`OnBegin`) and
/// then slows down below `endThreshold` (`OnEnd`); both events pass the component itself.
/// Needs a RigidBody on its scene object, found at creation.
class OnVelocity : public Component {
    KEYHOLE_COMPONENT(OnVelocity)
public:
    /// A scene event carrying the component that fired it.
    using VelocityEvent = SceneEvent<Component*>;

    /// Speed (world units per second) above which motion begins.
    float beginThreshold = 1.25f;
    /// Speed below which motion ends.
    float endThreshold = 0.25f;
    /// Fired when motion begins.
    VelocityEvent OnBegin;
    /// Fired when motion ends.
    VelocityEvent OnEnd;

    /// The speed test run every frame tick.
    void CheckVelocity();
    /// True when motion has begun or begins now at `speed` (then `OnBegin` fires).
    bool HasVelocityBegun(float speed);
    /// True when motion that had begun ends now at `speed` (then `OnEnd` fires).
    bool HasVelcoityEnded(float speed);
    /// Forgets that motion has begun, without an event.
    void Reset();

    void OnCreated() override;
    void OnFrameTick() override;

private:
    Ref<RigidBody> rigidBody;
    bool hasBegun = false;
};

}  // namespace keyhole
