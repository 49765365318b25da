#pragma once
// The scene builder, private to the scene file layer: one object per load, reading a parsed
// file into a fresh scene and collecting every problem. Its parts live in their own files:
// SceneBuilder.cpp (the document and problems), BuildAssets.cpp (assets and input actions),
// BuildObjects.cpp (objects, transforms, components), BuildComponents.cpp (field values
// through the codecs), BuildReferences.cpp (paths and ids), BuildEvents.cpp (listeners).
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/ArgumentCodec.h"
#include "engine/AssetCodec.h"
#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/FieldCodec.h"
#include "engine/Json.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "engine/Trace.h"
#include "scenefile/SceneFile.h"

namespace keyhole::scenebuild {

inline constexpr JsonLimits kSceneLimits{kMaxSceneFileBytes, kMaxSceneNestingDepth, kMaxSceneStringBytes,
                                         kMaxSceneValues};

inline std::string Child(const std::string& pointer, std::string_view token) {
    return PointerChild(pointer, token);
}
inline std::string Child(const std::string& pointer, size_t index) {
    return PointerChild(pointer, index);
}

inline std::string ExpectedText(FieldKind k) {
    return BuiltinCodec(k).Expected(FieldInfo{});
}

/// "a bool", "an object", ... for an operation's argument kind.
const char* ArgText(ValueKind k);

/// Builds one scene from parsed text. Problems are collected, never thrown.
class Builder final : public FieldReadContext, public AssetReadContext, public ArgumentReadContext {
public:
    /// `stream`: build each top-level object while the rest of the file is read (see Run).
    Builder(Engine& engine, const TypeRegistry& registry, std::string_view text, std::string file,
            SceneBuildOptions options, bool stream = true)
        : engine_(engine),
          registry_(registry),
          text_(text),
          file_(std::move(file)),
          lines_(text),
          options_(options),
          stream_(stream) {}

    /// Builds the scene. When streaming, each element of "objects" is built as soon as it is
    /// parsed, its plain field values (numbers, strings, ...) are set right away and it is
    /// let go; the values that name other things (references, assets, events) wait for the
    /// end of the file, as everything does in a whole-file build. A file that this cannot
    /// build exactly as a whole-file build would (not valid JSON, too many objects, a scene
    /// name given after the objects) is built again as a whole.
    SceneBuild Run();
    /// Lets the file name the assets of another built scene by their ids, as if it held them
    /// (the tree an instance copies, built on its own, names the scene's assets).
    void UseAssets(const LoadedScene& scene) {
        for (const auto& [id, asset] : scene.assets)
            assets_.emplace(id, asset);
    }

private:
    struct ComponentRecord {
        Component* component;
        const TypeInfo* type;
        const JsonNode* node;
        std::string pointer;
    };

    // ---- problems -------------------------------------------------------------------

    void AddAt(size_t offset, const std::string& pointer, std::string message);
    void Add(const JsonNode& n, const std::string& pointer, std::string message);
    // The place of a node, for the checks that run on a built scene: in the prefab file
    // (naming the instance) for a node copied out of one.
    FilePlace Place(const JsonNode& n, const std::string& pointer) const;

    // Reports members not in `allowed`; `what` names them ("member", "field").
    void CheckMembers(const JsonNode& obj, const std::string& pointer,
                      const std::vector<std::string>& allowed, const char* what, const std::string& owner);

    // ---- assets ---------------------------------------------------------------------

    bool ReadAssetId(const JsonNode& n, const std::string& pointer, std::string& id);

    void ReadAssets(const JsonNode& assets, const std::string& pointer);

    void ReadAsset(const AssetCodec& kind, const JsonNode& n, const std::string& pointer);

    std::string AssetSuggestion(const std::string& id) const override;

    // ---- the asset codecs' view of the file ------------------------------------------

    void ProblemAt(size_t offset, const std::string& pointer, std::string message) override {
        AddAt(offset, pointer, std::move(message));
    }
    std::shared_ptr<Asset> EarlierAsset(std::string_view id) const override {
        auto it = assets_.find(std::string(id));
        return it == assets_.end() ? nullptr : it->second;
    }

    // ---- objects --------------------------------------------------------------------

    size_t CountObjects(const JsonNode& list, size_t count, const JsonNode*& over);
    // `o` and its descendants, added to `count`.
    size_t CountObject(const JsonNode& o, size_t count, const JsonNode*& over);

    bool CountObjectsWithinLimit(const JsonNode* objects, const JsonNode* templates, size_t streamed);

    // The scene's name from the top-level "name" member or else the file name; problems
    // are reported only with `report`.
    std::string SceneName(const JsonNode& root, bool report);
    // One streamed element of "objects": built, its plain values read, the rest kept.
    void StreamObject(JsonNode& element, size_t index, const JsonNode& topSoFar);
    // Opens the scene (and sets the trace aside) the first time it is needed.
    void OpenScene(const std::string& name);

    void ReadObjectList(const JsonNode& list, const std::string& pointer, bool templates);

    SceneObject* ReadObject(const JsonNode& n, const std::string& pointer, SceneObject* parent);

    std::vector<std::string> LayerNames() const;

    bool ReadLayer(const JsonNode& n, const std::string& pointer, int& out);

    void ReadTransform(const JsonNode& n, const std::string& pointer, Transform& t);

    std::vector<std::string> ComponentTypeNames() const;

    void CreateComponent(SceneObject& o, const JsonNode& n, const std::string& pointer);

    // ---- fields ---------------------------------------------------------------------

    // With `defer`, values that name other things are moved out of the tree into
    // deferred_ (the tree is the builder's own then) and read by ReadDeferred.
    void FillComponent(ComponentRecord& rec, bool defer = false);
    void ReadDeferred();

    // ---- the codecs' view of the file ---------------------------------------------

    void Problem(const JsonNode& at, const std::string& pointer, std::string message) override;
    EngineObject* ResolveReference(const JsonNode& n, const std::string& pointer, const std::string& what,
                                   const FieldInfo& f) override;
    std::shared_ptr<Asset> FindAsset(const JsonNode& n, const std::string& pointer,
                                     const std::string& what) override;
    void ReadEvent(const FieldInfo& f, void* slot, const JsonNode& n, const std::string& pointer) override;
    const ProjectSettings& Settings() const override { return engine_.settings; }

    // ---- references -----------------------------------------------------------------

    // Finds the scene object a reference names ("Room/Door", "#door"); `typePart` gets
    // the part after ':' (empty when none).
    SceneObject* ResolveObject(const JsonNode& n, const std::string& pointer, std::string& typePart);

    // Path of an object for messages, shortened when very long.
    static std::string PathOf(const SceneObject& o);

    // "Did you mean" over every object path; only for the first few misses, since it
    // compares against the whole scene.
    std::string PathSuggestion(const std::string& ref);

    bool IsOfType(const EngineObject* o, std::string_view type) const;

    // The candidates a reference may mean, in preference order.
    std::vector<EngineObject*> Candidates(SceneObject& o, const std::string& typePart) const;

    EngineObject* ResolveForField(const JsonNode& n, const std::string& pointer, const std::string& what,
                                  const FieldInfo& f);

    // ---- events ---------------------------------------------------------------------

    bool ReadListener(const FieldInfo& f, const JsonNode& n, const std::string& pointer,
                      PersistentListener& out);

    EngineObject* ResolveArgument(const JsonNode& n, const std::string& pointer, const OperationInfo& op,
                                  const std::string& opText) override;
    bool ReadFixedArgument(const OperationInfo& op, const JsonNode& n, const std::string& pointer,
                           const std::string& opText, Argument& out);

    // ---- prefabs (BuildPrefabs.cpp) -------------------------------------------------

    // A file instanced by the scene (or by a prefab it instances), read once.
    struct PrefabFile {
        std::string name;  // its path, as shown in problems
        std::string text;
        std::unique_ptr<LineMap> lines;
        JsonNode root;
    };
    // One instance: the values copied for it carry its number (SourceOf their offsets).
    struct Source {
        const PrefabFile* file = nullptr;
        // "file#object path", for the cycle check.
        std::string key;
        // The instanced object's path in its file; references written there start with it.
        std::string objectPath;
        // The instance's own node (its offset names the source it is written in).
        size_t instanceOffset = 0;
        std::string instancePointer;
        // The instance's root once built, and the ids given inside the instance.
        SceneObject* root = nullptr;
        std::unordered_map<std::string, SceneObject*> ids;
    };
    struct Located {
        std::string file;
        size_t line = 0, column = 0;
        std::string pointer;
        // "in the instance at room.scene.json:12:7" for a place inside an instance.
        std::string instance;
    };
    // The source a value's offset belongs to: 0 for the scene file itself.
    static size_t SourceOf(size_t offset);
    Located Locate(size_t offset, const std::string& pointer) const;
    // The JSON pointer of the value at byte `local` of a parsed file.
    static std::string PointerAt(const JsonNode& root, size_t local);
    // A place in the scene file: a place inside an instance is its outermost instance's.
    FilePlace SceneFilePlace(size_t offset, const std::string& pointer) const;
    const PrefabFile* ReadPrefabFile(const std::string& name, const JsonNode& at, const std::string& pointer);
    // The object an instance node stands for (the instanced tree with the instance's members
    // merged over it), or nullptr after reporting why not; `source` gets the instance's number.
    const JsonNode* ExpandInstance(const JsonNode& n, const std::string& pointer, size_t& source);
    void MergeOverrides(JsonNode& target, const JsonNode& over, const std::string& pointer, bool root);
    // The name a child entry of an instanced tree gives its object (an instance without a
    // "name" keeps that of the object it instances), which overrides are matched by.
    std::string NameOf(const JsonNode& child);
    SceneObject* ResolveInInstance(size_t source, const JsonNode& n, const std::string& pointer,
                                   const std::string& ref);

    // ---- input actions --------------------------------------------------------------

    void ReadInputActions(const JsonNode& n, const std::string& pointer);
    void AddTopLevelAction(const JsonNode& n, const std::string& pointer, const std::string& name);

    Engine& engine_;
    const TypeRegistry& registry_;
    std::string_view text_;
    std::string file_;
    LineMap lines_;
    SceneBuildOptions options_;
    std::vector<SceneProblem> problems_;
    std::unique_ptr<Scene> scene_;
    LoadedScene data_;
    std::unordered_map<std::string, std::shared_ptr<Asset>> assets_;
    std::unordered_map<std::string, size_t> assetOffsets_;
    struct ChildKey {
        const SceneObject* parent;
        std::string_view name;  // points into the object's own name
        bool operator==(const ChildKey&) const = default;
    };
    struct ChildKeyHash {
        size_t operator()(const ChildKey& k) const {
            return std::hash<std::string_view>()(k.name) ^ (std::hash<const void*>()(k.parent) * 31u);
        }
    };
    static constexpr size_t kMaxShownPath = 200;
    std::unordered_map<ChildKey, std::vector<SceneObject*>, ChildKeyHash> children_;
    size_t pathSuggestionsLeft_ = 20;
    std::unordered_map<std::string, std::pair<SceneObject*, size_t>> ids_;
    std::vector<ComponentRecord> components_;

    // A field value read once the whole file is read.
    struct DeferredRead {
        const FieldInfo* field;
        void* slot;
        JsonNode value;
        std::string pointer;
        std::string what;
    };
    bool stream_ = true;
    // Reading a streamed element's references before the rest of the file is read: only a
    // path that names exactly one object already is taken (undecided_ is set otherwise, and
    // nothing reported), and the roots it starts from are noted in rootChecks_. A root
    // added later under one of those names could make such a path ambiguous: then the
    // file is built again as a whole.
    bool speculating_ = false;
    bool undecided_ = false;
    std::vector<std::pair<const std::vector<SceneObject*>*, size_t>> rootChecks_;
    bool RootsUnchanged() const;
    bool sceneOpen_ = false;
    // Building a prefab file on its own: the assets it names are the instancing scene's.
    bool prefabAlone_ = false;
    // Read while streaming, from the members before "objects".
    bool assetsRead_ = false;
    bool actionsRead_ = false;
    Trace savedTrace_;
    size_t streamedObjects_ = 0;  // scene objects in the streamed elements, children included
    std::vector<DeferredRead> deferred_;
    std::map<std::string, std::unique_ptr<PrefabFile>> prefabFiles_;
    std::vector<Source> sources_;
    // The expanded instances, kept (at stable addresses) until the build ends.
    std::deque<JsonNode> expansions_;
    // Objects renamed at an instance ("rename"), by their parent and the name the prefab gives them.
    std::map<std::pair<const SceneObject*, std::string>, std::vector<SceneObject*>> renamedChildren_;
    std::unordered_map<const SceneObject*, bool> renamed_;
    size_t expandedObjects_ = 0;
    size_t expandedValues_ = 0;
};

}  // namespace keyhole::scenebuild
