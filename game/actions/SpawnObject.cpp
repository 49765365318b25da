/*
 * Places a copy of a template at a marker transform; the editing hook fills in an empty marker,
 * and the marker's pose is read afresh on each spawn.
 */
#include "game/actions/SpawnObject.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"

namespace keyhole {

void SpawnObject::Describe(TypeBuilder<SpawnObject>& type) {
    type.Purpose("Copies one template object at a point when asked.");
    type.Field("originalObject", &SpawnObject::originalObject)
        .Tooltip("The object that will be spawned")
        .Required();
    type.Field("spawnPosition", &SpawnObject::spawnPosition)
        .Tooltip("The transform where the object is spanwed")
        .Required();
    type.Operation("Spawn", &SpawnObject::Spawn);
    type.OnEdited(&SpawnObject::OnSettingsEdited);
}

void SpawnObject::OnSettingsEdited() {
    // A point that was already chosen is kept.
    if (!spawnPosition)
        spawnPosition = Ref<Transform>(&GetTransform());
}

void SpawnObject::Spawn() {
    // Both references are dereferenced untested, so they must be set before this runs.
    const Transform& point = *spawnPosition;
    GetScene().CopyTemplate(*originalObject, point.Position(), point.Rotation());
}

}  // namespace keyhole
