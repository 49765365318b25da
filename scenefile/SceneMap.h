#pragma once
// Every object of a built scene beside its place in the file it was built from: the map
// that the tools which change a file's text (check --fix, the editing session) patch through.
#include <cstddef>
#include <string>
#include <vector>

#include "engine/Json.h"

namespace keyhole {

class InstanceBases;
class Scene;
class SceneObject;

/// An object written in the file, or one that an instance written in the file copies.
struct MappedObject {
    SceneObject* object = nullptr;
    /// Its own entry in the file; null for an object an instance copies.
    const JsonNode* node = nullptr;
    /// The node whose member `key` lists the entry at `index` (null for a prefab file's object).
    const JsonNode* holder = nullptr;
    std::string key;
    size_t index = 0;
    /// The JSON pointer of `node`; for an object an instance copies, of the instance's entry.
    std::string pointer;
    /// The object instances another file.
    bool instance = false;
    /// The instance it was copied by, if any.
    const SceneObject* inside = nullptr;
    /// The file the object, or the instance that copied it, instances.
    std::string instanceFile;
    /// The entry of the instance whose overrides change the object (the instance itself, or the
    /// one that copied it), when its base lines up with the file it instances; null otherwise.
    const JsonNode* overrides = nullptr;
};

/// Maps every object of `scene` (built from the file whose parsed text is `root`) to its place
/// there, in the order of the file: an object, then what an instance copies below it, then
/// what the file adds inside the instance. False when the scene does not match the file.
bool MapSceneFile(Scene& scene, const JsonNode& root, InstanceBases& bases, std::vector<MappedObject>& out);

}  // namespace keyhole
