#pragma once
// Turns a scene back into scene file text holding only what differs from defaults.
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "scenefile/SceneFile.h"

namespace keyhole {

class Component;
class SceneObject;
class Scene;
class TypeRegistry;
struct FieldInfo;

/// Writes one scene. References are written as paths ("Room/Door", "Room/Door:DoorLock"),
/// or "#id" for objects that have an id or whose path is shared with another object (such
/// objects get a generated id); assets by id (assets missing from `data` get generated ids).
class SceneWriter {
public:
    SceneWriter(const Scene& scene, const LoadedScene& data, const TypeRegistry& registry);
    ~SceneWriter();
    SceneWriter(const SceneWriter&) = delete;
    SceneWriter& operator=(const SceneWriter&) = delete;

    /// The whole document: every component field that differs from a new component of its
    /// type, and object settings that differ from a new object's; an instance as what it
    /// instances and what differs from that tree (scenefile/InstanceOverrides.h).
    nlohmann::ordered_json Document();
    /// One field's value as the writer puts it, whether or not it differs from the default.
    nlohmann::ordered_json Field(const Component& component, const FieldInfo& field);
    /// One component's entry as Document() writes it ("type" and the fields that differ).
    nlohmann::ordered_json ComponentEntry(const Component& component);
    /// The id the writer gives the object (from the file, or generated because its path is
    /// shared); empty when it is written by path.
    std::string ObjectId(const SceneObject& object) const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// SceneWriter(...).Document() as text, indented by two spaces, ending in a newline.
std::string WriteScene(const Scene& scene, const LoadedScene& data, const TypeRegistry& registry);

}  // namespace keyhole
