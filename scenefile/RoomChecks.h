#pragma once
// Checks that find rooms that load but cannot work: a lock no key opens, a plug socket no
// plug fits, a fuse box that can never be powered, a missing asset file, an empty required
// reference, a project name a component looks up that the project lacks, an asset that a
// prefab checked on its own names but leaves to the scenes instancing it. They read the
// built scene through the type registry (fields by name), so they need no game headers.
// Each check is one function registered for a component type (or for the whole scene);
// `keyhole check` prints what they find as warnings, located like load problems.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "scenefile/SceneFile.h"

namespace keyhole {

class Component;
class Engine;
class Scene;
struct FieldInfo;
struct ProjectSettings;
struct TypeInfo;

/// What a room check sees: the built scene, where its parts are written, the registry and
/// the project's names; and where its warnings go.
class RoomCheckContext {
public:
    RoomCheckContext(const Scene& scene, const LoadedScene& data, const TypeRegistry& registry,
                     const ProjectSettings& settings, std::filesystem::path assetFolder);

    const Scene& scene;
    const LoadedScene& data;
    const TypeRegistry& registry;
    const ProjectSettings& settings;
    /// The folder asset files are relative to (the scene file's folder).
    const std::filesystem::path assetFolder;

    /// Every component of the scene (templates included) that is or derives from `type`,
    /// in the order the scene holds them.
    std::vector<const Component*> ComponentsOf(std::string_view type) const;
    /// The described field `name` of `c`, or nullptr when its type has none.
    const FieldInfo* Field(const Component& c, std::string_view name) const;
    /// A string, bool or number field's value; the fallback when the field is missing or of another kind.
    std::string StringField(const Component& c, std::string_view name, std::string fallback = {}) const;
    bool BoolField(const Component& c, std::string_view name, bool fallback = false) const;
    double NumberField(const Component& c, std::string_view name, double fallback = 0.0) const;
    /// The targets of a reference field or of a list of references (empty entries as nullptr).
    std::vector<const EngineObject*> References(const Component& c, std::string_view name) const;
    /// "'Room/Lock'": the object path of a component, quoted, for messages.
    std::string Where(const Component& c) const;

    /// Records a warning at the field of `c` (where the file sets it, else at the component).
    void Warn(const Component& c, std::string_view field, std::string message);
    /// Records a warning at member `member` of the asset `assetId` (else at the asset).
    void WarnAsset(std::string_view assetId, std::string_view member, std::string message);
    /// Records a warning at the top of the file (what concerns the project, not a place).
    void WarnFile(std::string message);

    std::vector<SceneProblem> warnings;
};

/// A check of one component of its type.
using ComponentCheck = void (*)(const Component& c, RoomCheckContext& cx);
/// A check of the whole scene, run once.
using SceneCheck = void (*)(RoomCheckContext& cx);

struct ComponentCheckEntry {
    /// The component type checked (derived types are checked too).
    std::string type;
    ComponentCheck check;
};

/// The component checks, in the order they run.
const std::vector<ComponentCheckEntry>& ComponentChecks();
/// The whole-scene checks, in the order they run.
const std::vector<SceneCheck>& SceneChecks();

/// Runs every check on a built scene; returns the warnings in file order. `assetFolder` is
/// where asset files are looked for (empty: the scene file's folder).
std::vector<SceneProblem> CheckRoom(const Scene& scene, const LoadedScene& data, const TypeRegistry& registry,
                                    const ProjectSettings& settings, std::filesystem::path assetFolder = {});

}  // namespace keyhole
