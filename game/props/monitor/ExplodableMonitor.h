#pragma once
#include "engine/Component.h"

namespace keyhole {

/// A monitor whose screen shatters the first time an object tagged "bullet" hits it: the
/// screens go out, the shards and the explosion appear, and every rigid body of the monitor
/// (shards included) is turned by up to 20 degrees about each local axis and pushed along its
/// new forward axis with an impulse of 1 to 4. It stays broken.
class ExplodableMonitor : public Component {
    KEYHOLE_COMPONENT(ExplodableMonitor)
public:
    /// The tag that breaks the screen (compared exactly).
    static constexpr const char* kBulletTag = "bullet";

    void OnStarted() override;
    void OnCollisionBegan(const Collision& collision) override;

private:
    // Set by scene data, all four required when the screen breaks.
    Ref<SceneObject> screenExplosionParticleSystem;
    Ref<SceneObject> screenOff;
    Ref<SceneObject> screenOn;
    Ref<SceneObject> shards;
    bool broken = false;
};

}  // namespace keyhole
