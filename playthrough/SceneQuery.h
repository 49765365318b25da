#pragma once
// Finding scene objects by path and reading described fields as JSON values, for
// playthrough steps and expectations.
#include <string>

#include <nlohmann/json.hpp>

#include "engine/Reflection.h"
#include "engine/Scene.h"

namespace keyhole {

/// Finds a scene object by path: "Room/Cabinet/Key Socket" walks from a root object down
/// by child names; a single name without "/" also finds an object anywhere in the scene
/// when exactly one has that name. Inactive objects are found; templates are not.
/// Returns nullptr and sets `error` to a plain sentence when nothing (or more than one) fits.
SceneObject* FindByPath(const Scene& scene, const std::string& path, std::string* error = nullptr);

/// Path of an object from its root, names joined by "/".
std::string PathOf(const SceneObject& object);

/// The first component on `object` whose type is `typeName` or derives from it.
Component* FindComponentOfType(const SceneObject& object, const TypeRegistry& registry,
                               const std::string& typeName);

/// Reads a described field as JSON: booleans, numbers, texts, [x, y, z] vectors, [w, x, y, z]
/// rotations, [r, g, b, a] colours, enum names, references as the target's object path
/// (null when empty), assets by name, lists as arrays. Events read as the number of
/// listeners wired in scene data.
nlohmann::json ReadField(Component& component, const FieldInfo& field);

/// Compares an expected JSON value with a read one: numbers within `tolerance`, arrays
/// element by element, references also by the target's bare name. On a mismatch `why`
/// says where.
bool FieldMatches(const nlohmann::json& expected, const nlohmann::json& actual, double tolerance,
                  std::string* why);

}  // namespace keyhole
