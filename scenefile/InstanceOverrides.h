#pragma once
// Instances written as overrides. An instance in a file is the instanced object's path plus
// what the file changes (docs/scene-format.md); what a tool changes inside an instance is
// written there too, never in the file instanced, which other scenes share. This holds the
// two halves of that: the tree an instance copies, built on its own (its base), lined up
// with the built instance, so that a writer sees what differs from the instanced file; and
// setting one value of an instance's overrides in a file's own text, adding the override
// entries on the way that the file does not write yet.
#include <cstddef>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Json.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

class Component;

/// One level of an instance's overrides, from the instance's own entry down to the entry
/// that holds a value: children are matched by the name the instanced file gives them (the
/// n-th of that name), components by type (the n-th of that type), members by name.
struct OverrideLevel {
    enum class Kind { Child, Component, Member };
    Kind kind = Kind::Child;
    /// The child's name in the instanced tree (before any "rename"), the component's type,
    /// or the member ("transform", "fields").
    std::string name;
    /// Which of the children of that name, or of the components of that type (0: the first).
    size_t nth = 0;

    bool operator==(const OverrideLevel&) const = default;
};

/// The bases of the instances written in a built scene (each built once per instanced object,
/// naming the scene's assets) and how the objects of each instance line up with its base:
/// the instance's first components and children are those of the base, in its order; what
/// the file adds follows them.
class InstanceBases {
public:
    /// `data` is the built scene's and must outlive this; the bases are built in `engine`
    /// (the scene's registry and project settings), whose own scene is not touched.
    InstanceBases(Engine& engine, const LoadedScene& data);
    ~InstanceBases();
    InstanceBases(const InstanceBases&) = delete;
    InstanceBases& operator=(const InstanceBases&) = delete;

    /// The object of a base that `object` stands for: set for the objects of an instance
    /// written in the file that the instanced tree gives (the instance's root included); null
    /// for objects the file adds, objects outside instances, and every object of an instance
    /// whose base cannot be built or no longer lines up with it (a component or child gone).
    const SceneObject* BaseOf(const SceneObject& object);
    /// The root of the instance written in the file that BaseOf places `object` in, or null.
    const SceneObject* InstanceOf(const SceneObject& object);
    /// The levels from that instance's entry down to `object`'s override (none for the root).
    std::vector<OverrideLevel> LevelsOf(const SceneObject& object);
    /// LevelsOf the component's object, then the component (the n-th of its type there).
    std::vector<OverrideLevel> LevelsOf(const Component& component);
    /// Whether the instanced file holds only the instanced object (so that an instance need
    /// not name it with "object").
    bool SingleRoot(const SceneObject& instance);

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

/// The entries of the children that `object` (of the instance written at `instance`) has
/// beyond those its base gives, in the order of its children, and the override entry whose
/// "children" hold them (null when there are none); false when they do not match the built
/// object. Callers read those entries like any object written in the file.
bool AddedChildren(const JsonNode& instance, const SceneObject& object, InstanceBases& bases,
                   std::vector<const JsonNode*>& added, const JsonNode*& holder);

/// The node at a JSON pointer ("/objects/1/children/0"), or null.
const JsonNode* NodeAtPointer(const JsonNode& root, std::string_view pointer);

/// The JSON pointer of `target` from `from` ("" for `from` itself, "/children/0" ...), or
/// "" with `found` false when `target` is not inside `from`.
std::string PointerWithin(const JsonNode& from, const JsonNode& target, bool* found = nullptr);

/// The override entry at `levels` below an instance's entry, or null when the file does not
/// write it.
const JsonNode* FindOverride(const JsonNode& instance, const std::vector<OverrideLevel>& levels);

/// The deepest override entry along `levels` that the file writes (the instance's entry
/// when it writes none of them).
const JsonNode& DeepestOverride(const JsonNode& instance, const std::vector<OverrideLevel>& levels);

/// Sets member `key` of the override entry at `levels` below the instance entry at
/// `instancePointer` in `text` to `value` (replacing the value written there, or adding the
/// member); the entries on the way that the text does not write are added, after empty ones
/// where an entry must be the n-th of its name or type. A field of a component entry goes
/// where the entry writes it (beside "type" or in "fields"; fields named "type" and "fields"
/// always in "fields"). With an empty `key` only the entries are made. Comments and layout
/// outside the changed text stay. False (the text unchanged) with the reason in `error`
/// when the pointer names no instance entry.
bool SetOverride(std::string& text, const std::string& instancePointer,
                 const std::vector<OverrideLevel>& levels, const std::string& key,
                 const nlohmann::ordered_json& value, std::string& error);

/// A value laid out as the bundled scene files are: on one line when it fits in 100 columns
/// from `indent`, else an object's members and a list's elements on lines of their own, two
/// spaces further in; lists of plain values always on one line.
std::string FormatSceneValue(const nlohmann::ordered_json& value, const std::string& indent);

}  // namespace keyhole
