#pragma once
#include "engine/Component.h"

namespace keyhole {

/// Copies one template object at a point when asked.
class SpawnObject : public Component {
    KEYHOLE_COMPONENT(SpawnObject)
public:
    /// The template copied; required.
    Ref<SceneObject> originalObject;
    /// Where the copy is placed (world position and rotation, no parent); required.
    Ref<Transform> spawnPosition;

    /// Copies `originalObject` at `spawnPosition`; the copy is not remembered.
    void Spawn();

    /// Authoring-tool step when a setting is edited (never run in the game): an empty
    /// `spawnPosition` becomes the component's own transform.
    void OnSettingsEdited();
};

}  // namespace keyhole
