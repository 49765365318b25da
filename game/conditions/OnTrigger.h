#pragma once
#include <string>

#include "engine/Component.h"
#include "engine/EmptyReference.h"
#include "engine/SceneEvent.h"
#include "engine/SceneObject.h"
#include "engine/physics/Collider.h"

namespace keyhole {

/// Reports colliders entering and leaving its scene object's trigger volume, optionally only
/// those whose scene object carries `requiredTag`.
class OnTrigger : public Component {
    KEYHOLE_COMPONENT(OnTrigger)
public:
    /// A scene event carrying the other collider.
    using TriggerEvent = SceneEvent<Collider*>;

    /// When not empty, only scene objects whose tag equals this exactly count.
    std::string requiredTag;
    /// Fired when a counted collider enters the trigger volume.
    TriggerEvent OnEnter;
    /// Fired when a counted collider leaves it.
    TriggerEvent OnExit;

    /// Whether `object` counts: true when `requiredTag` is empty, else whether its tag equals it.
    bool CanTrigger(SceneObject* object) const;

    /// Authoring-tool step when a setting is edited (never run in the game): a collider on
    /// the object becomes a trigger.
    void OnSettingsEdited();

    void OnTriggerEntered(Collider& other) override;
    void OnTriggerLeft(Collider& other) override;
};

}  // namespace keyhole
