/*
 * Copies a template from a list to a spawn point. The spawning operations first settle the cursor
 * `index`, then call CreateObject, the one place that checks it and makes the copy. The replacing
 * operations pass that copy on to ReplaceObject, which keeps track of it in `currentObject`.
 * Copies made by the plain operations are not recorded, so a later replacement leaves them in the
 * scene.
 */
#include "game/actions/SpawnFromList.h"

#include <algorithm>
#include <stdexcept>
#include <string>

#include "engine/Dropdown.h"
#include "engine/Random.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"

namespace keyhole {

void SpawnFromList::Describe(TypeBuilder<SpawnFromList>& type) {
    type.Purpose(
        "Copies one of several templates at a spawn point, chosen by a cursor, a dropdown or at random.");
    type.Field("originalObjects", &SpawnFromList::originalObjects)
        .Tooltip("List of objects that are spawned");
    type.Field("spawnPoint", &SpawnFromList::spawnPoint)
        .Tooltip("Transform for how the object will be spawned")
        .Required();
    type.Field("attachToSpawnPoint", &SpawnFromList::attachToSpawnPoint)
        .Tooltip("Will the spawned object be childed to the point?");
    type.Field("currentObject", &SpawnFromList::currentObject).ReadOnly();
    type.Field("index", &SpawnFromList::index).ReadOnly();
    type.Operation("Spawn", &SpawnFromList::Spawn);
    type.Operation("SpawnAndReplace", &SpawnFromList::SpawnAndReplace);
    type.Operation("SpawnAtDropdownIndex", &SpawnFromList::SpawnAtDropdownIndex);
    type.Operation("SpawnAndReplaceAtDropdownIndex", &SpawnFromList::SpawnAndReplaceAtDropdownIndex);
    type.Operation("SpawnRandom", &SpawnFromList::SpawnRandom);
    type.Operation("SpawnAtIndex", &SpawnFromList::SpawnAtIndex);
    type.OnEdited(&SpawnFromList::OnSettingsEdited);
}

int32_t SpawnFromList::ClampIntoList(int32_t value) const {
    // An empty list clamps to 0, which is outside it: nothing is copied.
    const int32_t last = static_cast<int32_t>(originalObjects.size()) - 1;
    // With three entries, 7 becomes 2 and -4 becomes 0. For an empty list `last` is -1, and the
    // outer max lifts the result to 0, which CreateObject then rejects.
    return std::max(0, std::min(value, last));
}

SceneObject& SpawnFromList::CreateObject() {
    // The sign is tested before the cast, because a negative cursor converted to size_t would
    // become a huge number. Throwing here, before anything is copied, leaves the scene as it was.
    if (index < 0 || static_cast<size_t>(index) >= originalObjects.size()) {
        throw std::out_of_range("index " + std::to_string(index) + " is outside 'originalObjects' (" +
                                std::to_string(originalObjects.size()) + " entries)");
    }
    const SceneObject& original = *originalObjects[static_cast<size_t>(index)];
    Transform& point = *spawnPoint;
    SceneObject& copy = GetScene().CopyTemplate(original, point.Position(), point.Rotation());
    if (attachToSpawnPoint)
        copy.GetTransform().SetParent(&point, true);
    return copy;
}

void SpawnFromList::ReplaceObject(SceneObject& copy) {
    // TryGet gives null when there is no earlier copy or it has already been destroyed elsewhere,
    // so there is nothing to remove.
    if (SceneObject* previous = currentObject.TryGet())
        GetScene().Destroy(*previous);
    currentObject = &copy;
}

void SpawnFromList::OnSettingsEdited() {
    if (!spawnPoint)
        spawnPoint = Ref<Transform>(&GetTransform());
}

void SpawnFromList::Spawn() {
    CreateObject();
}

void SpawnFromList::SpawnAndReplace() {
    // The argument is evaluated first, so the new copy exists before the old one is destroyed. If
    // CreateObject throws, the previous copy and `currentObject` stay as they were.
    ReplaceObject(CreateObject());
}

void SpawnFromList::SpawnAtDropdownIndex(Dropdown* dropdown) {
    const Ref<Dropdown> control(dropdown);
    index = ClampIntoList(control->Value());
    CreateObject();
}

void SpawnFromList::SpawnAndReplaceAtDropdownIndex(int32_t value) {
    index = ClampIntoList(value);
    ReplaceObject(CreateObject());
}

void SpawnFromList::SpawnRandom() {
    // The upper bound is exclusive: three entries give 0, 1 or 2. The drawn position stays in the
    // cursor, so a following Spawn copies the same template.
    index = GetRandom().Range(0, static_cast<int>(originalObjects.size()));
    CreateObject();
}

void SpawnFromList::SpawnAtIndex(int32_t value) {
    // Stored without clamping and before the check: with three entries, 5 makes CreateObject
    // throw, and Spawn keeps throwing too until another operation sets a valid cursor.
    index = value;
    CreateObject();
}

}  // namespace keyhole
