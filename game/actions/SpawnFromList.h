#pragma once
#include <cstdint>

#include "engine/Component.h"
#include "engine/RefList.h"

namespace keyhole {

class Dropdown;

/// Copies one of several template objects at a spawn point, chosen by a cursor, by a
/// dropdown control or at random; the replacing operations destroy the copy that the
/// previous replacing operation made.
class SpawnFromList : public Component {
    KEYHOLE_COMPONENT(SpawnFromList)
public:
    /// The templates to copy; the entry at the cursor is required when copying.
    RefList<SceneObject> originalObjects;
    /// Where copies are placed (world position and rotation); required.
    Ref<Transform> spawnPoint;
    /// Copies become children of the spawn point (keeping their world pose) and follow it.
    bool attachToSpawnPoint = false;

    /// Copies the entry at the cursor.
    void Spawn();
    /// Copies the entry at the cursor, then destroys the previous replacing copy.
    void SpawnAndReplace();
    /// Cursor ← the dropdown's selected position clamped into the list (the dropdown is
    /// required); then copies.
    void SpawnAtDropdownIndex(Dropdown* dropdown);
    /// Cursor ← `value` clamped into the list; then copies and replaces.
    void SpawnAndReplaceAtDropdownIndex(int32_t value);
    /// Cursor ← a position drawn uniformly from [0, n); then copies.
    void SpawnRandom();
    /// Cursor ← `value` unchanged (a position outside the list copies nothing until another
    /// operation sets a valid cursor); then copies.
    void SpawnAtIndex(int32_t value);

    /// Authoring-tool step when a setting is edited (never run in the game): an empty
    /// `spawnPoint` becomes the component's own transform.
    void OnSettingsEdited();

    /// The cursor into `originalObjects`.
    int32_t Index() const { return index; }
    /// The copy made by the last replacing operation (empty once destroyed).
    SceneObject* CurrentObject() const { return currentObject.TryGet(); }

private:
    SceneObject& CreateObject();
    void ReplaceObject(SceneObject& copy);
    int32_t ClampIntoList(int32_t value) const;
    Ref<SceneObject> currentObject;
    int32_t index = 0;
};

}  // namespace keyhole
