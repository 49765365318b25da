#pragma once
#include "engine/Component.h"
#include "engine/EmptyReference.h"
#include "engine/SceneEvent.h"
#include "engine/physics/Collision.h"

namespace keyhole {

/// Passes every solid collision of its scene object on: `OnEnter` when a collision begins,
/// `OnExit` when it ends, each with the physics engine's collision record. No filtering.
class OnCollision : public Component {
    KEYHOLE_COMPONENT(OnCollision)
public:
    /// A scene event carrying the collision record of the contact that began or ended.
    using CollisionEvent = SceneEvent<const Collision&>;

    /// Fired when a collision with the object begins.
    CollisionEvent OnEnter;
    /// Fired when a collision with the object ends.
    CollisionEvent OnExit;

    /// Authoring-tool step when a setting is edited (never run in the game): a collider on
    /// the object stops being a trigger, so that it collides as a solid.
    void OnSettingsEdited();

    void OnCollisionBegan(const Collision& collision) override;
    void OnCollisionEnded(const Collision& collision) override;
};

}  // namespace keyhole
