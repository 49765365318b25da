#pragma once
#include "engine/Component.h"

namespace keyhole {

/// A test gun: each time the input button "Fire1" goes down, the bullet gets an impulse of 2
/// along its own forward axis and its gravity is switched on. Nothing is created.
class ExampleBullet : public Component {
    KEYHOLE_COMPONENT(ExampleBullet)
public:
    /// The named input button that fires.
    static constexpr const char* kFireButton = "Fire1";

    /// The bullet to push; required, with a rigid body.
    Ref<SceneObject> bullet;

    void OnStarted() override;
    void OnFrameTick() override;
};

}  // namespace keyhole
