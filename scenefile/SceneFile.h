#pragma once
// Scene files: limits, the problems a load reports, the data a scene file carries besides
// its objects, and loading (all-or-nothing) into a fresh Scene. The format is described in
// docs/scene-format.md.
#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Assets.h"
#include "engine/Engine.h"
#include "engine/FileRead.h"

namespace keyhole {

class TypeRegistry;
class Scene;
class SceneObject;
class Component;

/// Largest scene or project file, in bytes.
inline constexpr size_t kMaxSceneFileBytes = 4u * 1024u * 1024u;
/// Deepest nesting of JSON arrays and objects (the top-level object is level 1).
inline constexpr size_t kMaxSceneNestingDepth = 64;
/// Most scene objects in one file, templates and children included.
inline constexpr size_t kMaxSceneObjects = 50000;
/// Longest string (value or member name), in bytes after unescaping.
inline constexpr size_t kMaxSceneStringBytes = 64u * 1024u;
/// Most JSON values (numbers, strings, lists, objects, ...) in one scene, project or
/// playthrough file: bounds the memory of reading one.
inline constexpr size_t kMaxSceneValues = 250000;
/// Longest logical scene name.
inline constexpr size_t kMaxSceneNameLength = 64;
/// Scene files in the scenes folder are named "<logical name>" + kSceneFileSuffix.
inline constexpr std::string_view kSceneFileSuffix = ".scene.json";

/// One problem in a file: where it is and a plain sentence saying what is wrong.
struct SceneProblem {
    std::string file;
    size_t line = 0;      ///< 1-based; 0 when the problem has no place in the file
    size_t column = 0;    ///< 1-based, in characters
    std::string pointer;  ///< JSON pointer of the value ("/objects/0/components/1/type")
    std::string message;
};

/// "file:line:column: message (at /pointer)".
std::string FormatProblem(const SceneProblem& p);

/// One input action of the scene's top-level list, as written (it is also a shared
/// InputAction asset of the scene, under its name, when the registry has that kind).
struct InputActionData {
    std::string name;
    /// "Button", "Value" or "PassThrough".
    std::string type = "Button";
    /// Binding paths as written ("<XRController>{LeftHand}/primaryButton").
    std::vector<std::string> bindings;
};

/// Where something is written in a scene file, or in a prefab file the scene instances.
struct FilePlace {
    std::string pointer;
    size_t line = 0;  ///< 1-based; 0 when unknown
    size_t column = 0;
    /// The prefab file the place is in, as problems name it; empty for the scene file itself.
    std::string file;
    /// For a place in a prefab file, which instance it belongs to: "in the instance at
    /// room.scene.json:14:7" (an instance inside another names both, the inner one first).
    std::string instance;
};

/// Where a component is written, and each field the file sets on it (by field name).
struct ComponentPlace {
    FilePlace at;
    std::map<std::string, FilePlace, std::less<>> fields;
};

/// Most instances inside instances (a prefab that instances a prefab ...).
inline constexpr size_t kMaxPrefabDepth = 8;

/// An object of the scene that instances another file's object tree.
struct InstanceData {
    /// The instanced file, as written ("prefabs/player_rig.prefab.json").
    std::string file;
    /// The instanced object's path in that file.
    std::string object;
    /// Where the instance is written (in a prefab file for an instance inside another).
    FilePlace at;
    /// Whether the instance is written in the scene file itself (false for one written in a
    /// file that the scene instances, which is part of what that file gives).
    bool written = true;
};

/// What a scene file holds besides its objects.
struct LoadedScene {
    std::string name;
    std::string file;
    /// The "$schema" the file names, if any.
    std::string schema;
    std::vector<InputActionData> inputActions;
    /// Assets by id, in file order.
    std::vector<std::pair<std::string, std::shared_ptr<Asset>>> assets;
    /// Ids given to scene objects in the file.
    std::map<const SceneObject*, std::string> objectIds;
    /// Template roots in file order.
    std::vector<const SceneObject*> templates;
    /// Where each component of the file is written, and each field it sets: in the prefab
    /// file for the parts of an instance that the prefab gives (for checks that report a
    /// place); only a build asked to keep them fills it (SceneBuildOptions::keepPlaces).
    std::map<const Component*, ComponentPlace> componentPlaces;
    /// The objects that instance a prefab (or an object of another file), each with what it
    /// instances.
    std::map<const SceneObject*, InstanceData> instances;
    /// Where each asset is written, by id.
    std::map<std::string, FilePlace, std::less<>> assetPlaces;
    /// A prefab file built on its own: each asset id it names that it does not hold (the
    /// scenes that instance it give those), with what names it and where.
    struct SceneAsset {
        std::string id;
        std::string what;
        FilePlace at;
    };
    std::vector<SceneAsset> sceneAssets;

    /// Asset with this id, or nullptr.
    std::shared_ptr<Asset> FindAsset(std::string_view id) const;
};

/// Result of building a scene: the scene when there were no problems, else every problem.
/// The scene's creation batch is still open: InstallScene (or FinishScene) ends it.
struct SceneBuild {
    std::unique_ptr<Scene> scene;
    LoadedScene data;
    std::vector<SceneProblem> problems;
    bool Ok() const { return scene != nullptr && problems.empty(); }
};

/// What a build keeps besides the scene.
struct SceneBuildOptions {
    /// Keep where each component and each field it sets is written
    /// (LoadedScene::componentPlaces). Only the room checks read them; a scene that is
    /// played leaves them out, as they would be a good part of its memory.
    bool keepPlaces = false;
};

/// Builds a scene from file text into a fresh Scene of `engine`, reading types from the
/// engine's registry and names (tags, layers) from engine.settings. Nothing in the engine
/// changes; on any problem no scene is returned. `fileName` is used in problems only.
SceneBuild BuildScene(Engine& engine, std::string_view text, const std::string& fileName,
                      SceneBuildOptions options = {});
/// Reads a file and builds it; a missing, unreadable or oversized file is a problem.
SceneBuild BuildSceneFile(Engine& engine, const std::filesystem::path& path, SceneBuildOptions options = {});
/// Reads a scene file as BuildSceneFile does (within kMaxSceneFileBytes, regular files
/// only); on failure adds the problem to `problems`. The result's stamp lets a writer
/// refuse to replace a file that changed meanwhile.
FileReadResult ReadSceneFile(const std::filesystem::path& path, std::vector<SceneProblem>& problems);
/// Ends the creation batch of a built scene: every component gets OnCreated, then OnEnabled.
void FinishScene(SceneBuild& build);
/// Makes a built scene the engine's scene: the old one is torn down first, then the new
/// scene's batch ends (OnCreated, then OnEnabled), so systems only ever see one scene.
/// Also moves its LoadedScene into the engine's SceneFileState (`build` keeps neither the
/// scene nor its data). Returns the new scene.
Scene& InstallScene(Engine& engine, SceneBuild& build);

/// True for a logical scene name: 1 to kMaxSceneNameLength letters, digits, '_' and '-'.
bool IsValidSceneName(std::string_view name);
/// Path of a scene in the scenes folder, or an error text in `error` for a bad name.
std::filesystem::path SceneNamePath(const std::filesystem::path& scenesFolder, std::string_view name,
                                    std::string& error);
/// Loads a scene by logical name from the scenes folder into the engine. All-or-nothing:
/// on any problem the current scene stays and the problems are returned.
std::vector<SceneProblem> LoadSceneByName(Engine& engine, const std::filesystem::path& scenesFolder,
                                          std::string_view name);
/// Sets engine.sceneLoader to load logical names from `scenesFolder`.
void InstallSceneLoader(Engine& engine, const std::filesystem::path& scenesFolder);

/// One named input button of the project and the keys bound to it.
struct InputButtonBinding {
    std::string name;
    std::vector<std::string> keys;
    /// Where each key name is written (line and column), parallel to `keys`, so that a tool
    /// that knows the key names can locate an unknown one.
    std::vector<std::pair<size_t, size_t>> keyPlaces;
};

/// The shortest physics step a project file may ask for (1000 steps per second).
inline constexpr float kMinFixedTimeStep = 0.001f;

/// The project settings file (scenes/project.json).
/// How a headset plays the project's rooms (`keyhole vr`): the project file's "vr" object.
struct ProjectVrSettings {
    /// "snap", "smooth" or "off": how the right thumbstick turns the rig.
    std::string turn = "snap";
    /// Degrees per snap turn (1 to 180) and per second of a full smooth turn (1 to 720).
    float snapDegrees = 45.0f;
    float turnSpeed = 90.0f;
    /// Seated play: the floor is put a standing eye height below the seated head.
    bool seated = false;
    /// Holding the left menu button for a second recentres the view.
    bool recentreButton = true;
};

struct ProjectFile {
    ProjectSettings settings;
    std::vector<InputButtonBinding> inputButtons;
    /// Seconds of scaled time per physics step.
    float fixedTimeStep = 0.02f;
    ProjectVrSettings vr;
    /// What the file asks for that works but is likely a mistake: a tag list without
    /// "Untagged" (it is added), a button with an empty key list.
    std::vector<SceneProblem> warnings;
};

/// Parses project settings; problems are appended (the file name is used in them only).
bool ParseProjectFile(std::string_view text, const std::string& fileName, ProjectFile& out,
                      std::vector<SceneProblem>& problems);
bool LoadProjectFile(const std::filesystem::path& path, ProjectFile& out,
                     std::vector<SceneProblem>& problems);
/// Copies the settings into engine.settings and the time step into engine.time, and keeps
/// the button bindings in the engine's SceneFileState.
void ApplyProjectFile(Engine& engine, const ProjectFile& project);
/// project.json in `folder` or the nearest ancestor (also trying each ancestor's "scenes"
/// folder); empty when none.
std::filesystem::path FindProjectFile(const std::filesystem::path& start);

/// Where the project file of a scene was looked for, and the one found.
struct ProjectLookup {
    /// Empty when none was found.
    std::filesystem::path file;
    /// The candidates tried, in order.
    std::vector<std::filesystem::path> tried;
};
/// The project file of the scenes in `sceneFolder`: "project.json" in that folder, else in
/// the folder above it (a room's subfolder, such as its prefabs). Never further up, so that
/// an unrelated project.json higher up is not taken for the room's.
ProjectLookup FindSceneProject(const std::filesystem::path& sceneFolder);
/// The sentence for a scene whose tags or layers are unknown because no project file was
/// found: where it was looked for and how to make one.
std::string NoProjectFileNote(const ProjectLookup& lookup);
/// True for a load problem that a project file would answer (an unknown tag or layer).
bool NeedsProjectFile(const std::string& message);

/// Engine system holding what the scene file layer loaded: the project's button bindings
/// and the current scene's extra data (assets, among them the shared input actions, and
/// ids). Playthroughs find input actions by name here.
class SceneFileState : public EngineSystem {
public:
    void OnStage(FrameStage) override {}
    ProjectFile project;
    LoadedScene scene;
};
/// The engine's SceneFileState, added when missing.
SceneFileState& GetSceneFileState(Engine& engine);

}  // namespace keyhole
