#pragma once
// An editing session: one scene file open for editing, with no window. The document is the
// file's text and the scene built from it; every edit is a command that patches the text at
// the edited values only (comments and layout elsewhere stay as they were) and builds the
// scene again, so a command that would make the file fail to load is refused with the
// loader's own problems and changes nothing. Commands undo and redo; saving puts the text
// in place of the file unless the file changed on disk since it was read.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileRead.h"
#include "engine/FileReplace.h"
#include "engine/Math.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

class Engine;
class Scene;
class SceneObject;
class Component;
struct FieldInfo;

/// What a command did: refused (with the reason) or done, with warnings about the result
/// (a value outside its authoring range loads and works, but the inspector would keep it in).
struct EditResult {
    bool ok = false;
    std::string error;
    std::vector<std::string> warnings;
    explicit operator bool() const { return ok; }
};

/// A component of an object named in a command: the `index`-th (from 0) of the object's
/// components of type `type` or a type derived from it. Plain type names (`"Light"`) mean
/// the first.
struct ComponentRef {
    std::string type;
    size_t index = 0;
    ComponentRef(const char* t) : type(t) {}  // NOLINT(google-explicit-constructor)
    ComponentRef(std::string t, size_t i = 0)
        : type(std::move(t)), index(i) {}  // NOLINT(google-explicit-constructor)
};

/// A described field of a component and its value as the scene now builds it.
struct FieldSummary {
    const FieldInfo* info = nullptr;
    /// The value as an inspector shows it (FieldCodec::Inspect).
    nlohmann::json value;
};

/// A component of an object as the editor lists it.
struct ComponentSummary {
    /// Its exact type, and which of the object's components of that type it is.
    ComponentRef ref{""};
    /// Its place among all the object's components.
    size_t position = 0;
    /// Whether RemoveComponent would take it, else why not.
    bool removable = false;
    std::string whyNotRemovable;
    /// Every described field, in the type's order (base fields first).
    std::vector<FieldSummary> fields;
};

/// A persistent listener of a scene event, in the file's own words.
struct ListenerSummary {
    std::string target;
    std::string operation;
    /// The fixed argument's text as written (`true`, `3`, `"Chest/Key"`); empty for none.
    std::string argument;
    /// Passes the event's own argument.
    bool dynamic = false;
};

/// An object of the scene as a hierarchy lists it.
struct ObjectSummary {
    std::string name;
    /// What commands name it by ("Chest/Drawer").
    std::string path;
    size_t childCount = 0;
    bool activeSelf = true;
    /// Whether commands may change it (and its components when `componentsEditable`), else
    /// why not (part of an instance, ...).
    bool editable = false;
    bool componentsEditable = false;
    std::string whyNotEditable;
    /// The file it instances, or the file of the instance it is part of (empty for neither).
    std::string instanceFile;
};

/// Puts `text` in place of the file at `path`, provided it still is the file `stamp`
/// describes; returns an empty string, or why nothing was written. ReplaceFile
/// (engine/FileReplace.h) unless a caller gives another.
using SceneFileReplacer = std::function<std::string(const std::filesystem::path& path, std::string_view text,
                                                    const FileStamp& stamp)>;

/// Objects are named by path from their root ("Chest/Drawer"); components by type name and
/// index (ComponentRef).
class EditSession {
public:
    /// Builds `text` as the file `path` in `engine` (its registry and project settings are
    /// the scene's); the engine's own scene is never touched. `stamp` is the file as `text`
    /// was read from it (ReadFileBounded's), which Save must find on disk.
    EditSession(Engine& engine, std::filesystem::path path, std::string text, const FileStamp& stamp);
    ~EditSession();
    EditSession(const EditSession&) = delete;
    EditSession& operator=(const EditSession&) = delete;

    /// Reads the file (bounded like the loader) and opens it; null with `problems` set when
    /// it cannot be read or does not load.
    static std::unique_ptr<EditSession> Open(Engine& engine, const std::filesystem::path& path,
                                             std::vector<SceneProblem>& problems);

    /// The loaded problems of the text (empty for a session that opened).
    const std::vector<SceneProblem>& Problems() const;
    /// The scene as the text now builds it (rebuilt by every command: do not keep pointers
    /// into it across commands).
    Scene& CurrentScene();
    /// The document's text as it stands (what Save writes).
    const std::string& Text() const { return text_; }
    const std::filesystem::path& Path() const { return path_; }
    /// The object at `path`, or null with the reason in `error`.
    SceneObject* Find(const std::string& path, std::string* error = nullptr);

    // ---- commands -------------------------------------------------------------------
    EditResult SetPosition(const std::string& object, const Vec3& position);
    /// Euler degrees, as the files write them.
    EditResult SetRotation(const std::string& object, const Vec3& eulerDegrees);
    EditResult SetScale(const std::string& object, const Vec3& scale);
    EditResult Rename(const std::string& object, const std::string& name);
    /// Moves the object (with its local transform) under `newParent`, or to the scene's
    /// roots when `newParent` is empty.
    EditResult Reparent(const std::string& object, const std::string& newParent);
    /// A copy of the object and its children after the last of its siblings.
    EditResult Duplicate(const std::string& object);
    EditResult Delete(const std::string& object);
    /// A new empty object named `name` under `parent` (at the scene's roots when empty).
    EditResult AddObject(const std::string& parent, const std::string& name);
    /// Adds a component of a registered type with its defaults, and the components it needs
    /// that the object lacks.
    EditResult AddComponent(const std::string& object, const std::string& type);
    /// Refused when another component on the object needs it.
    EditResult RemoveComponent(const std::string& object, const ComponentRef& component);
    /// Sets a described field to a value as the scene file writes it; the field's codec reads
    /// it, with the loader's problems for a bad value.
    EditResult SetField(const std::string& object, const ComponentRef& component, const std::string& field,
                        const nlohmann::ordered_json& value);
    /// Adds a persistent listener to a scene event: the target ("Room/Lamp" or
    /// "Room/Speaker:AudioSource"), the operation and its fixed argument (none when null).
    EditResult WireEvent(const std::string& object, const ComponentRef& component, const std::string& event,
                         const std::string& target, const std::string& operation,
                         const nlohmann::ordered_json& argument = nullptr);
    /// Removes listener `index` (from 0, in the file's order) of a scene event.
    EditResult RemoveListener(const std::string& object, const ComponentRef& component,
                              const std::string& event, size_t index);
    /// Removes the one listener of a scene event that calls `operation` on `target` (named as
    /// WireEvent names it; an object also matches listeners on its components); refused when
    /// none does, or more than one (then the index tells them apart).
    EditResult RemoveListener(const std::string& object, const ComponentRef& component,
                              const std::string& event, const std::string& target,
                              const std::string& operation);
    /// A tag of the project's.
    EditResult SetTag(const std::string& object, const std::string& tag);
    /// A layer of the project's, by name (written as the name).
    EditResult SetLayer(const std::string& object, const std::string& layer);
    /// A layer by number, 0 to 31 (written as the number).
    EditResult SetLayer(const std::string& object, int layer);
    EditResult SetActive(const std::string& object, bool active);

    // ---- what the editor shows ---------------------------------------------------------
    /// The children of `parent` in order (the scene's roots when empty), or nothing with the
    /// reason in `error`. Templates are not listed.
    std::vector<ObjectSummary> Children(const std::string& parent, std::string* error = nullptr);
    /// The object's components in order, with their fields' values; empty with the reason in
    /// `error` when there is no such object.
    std::vector<ComponentSummary> Components(const std::string& object, std::string* error = nullptr);
    /// The listeners of a scene event in order (the index RemoveListener takes); empty with
    /// the reason in `error` when there is no such event.
    std::vector<ListenerSummary> Listeners(const std::string& object, const ComponentRef& component,
                                           const std::string& event, std::string* error = nullptr);
    /// The component types AddComponent takes, in the registry's order.
    std::vector<std::string> AddableTypes() const;
    /// Whether RemoveComponent(object, component) would be done, else why not.
    bool CanRemoveComponent(const std::string& object, const ComponentRef& component,
                            std::string* why = nullptr);
    /// Counts every change of the text (commands, undo, redo): a window redraws what it
    /// shows when this moved since it last looked.
    uint64_t ChangeCount() const { return changes_; }

    // ---- history and saving ----------------------------------------------------------
    bool CanUndo() const { return !undo_.empty(); }
    bool CanRedo() const { return !redo_.empty(); }
    bool Undo();
    bool Redo();
    /// Whether the text differs from what the file held when it was read (or last saved):
    /// unsaved changes.
    bool Dirty() const { return text_ != savedText_; }
    /// Writes the text to the file safely; refused (the reason returned) when the file
    /// changed on disk since it was read or last saved. Returns an empty string when saved.
    std::string Save(const SceneFileReplacer& replace = ReplaceFile);

private:
    struct Impl;
    /// A described field of a component on an object written in this file.
    struct FieldTarget {
        const void* entry = nullptr;
        Component* component = nullptr;
        const FieldInfo* field = nullptr;
        size_t index = 0;  ///< of the component on its object
    };
    /// Finds it, or says why there is none.
    std::string FindField(const std::string& object, const ComponentRef& component, const std::string& field,
                          FieldTarget& out);
    /// FindField for a scene event, with its list of listeners in the text (null when the
    /// file writes none).
    std::string FindEvent(const std::string& object, const ComponentRef& component, const std::string& event,
                          FieldTarget& out, const JsonNode*& list);
    /// Why the object at `path` cannot be changed (its components too when `components`), or
    /// empty when it can.
    std::string WhyNotEditable(const std::string& path, bool components);
    /// Sets one of an object's own members ("tag", "layer", "active"), keeping the members'
    /// usual order; a value equal to `standard` is not added where the member is absent.
    EditResult SetObjectMember(const std::string& object, const std::string& key,
                               const nlohmann::ordered_json& value, const nlohmann::ordered_json& standard);
    EditResult Commit(std::string text);
    /// Reparent under an object that an instance copies (`moving` is the moved object's entry).
    EditResult ReparentIntoInstance(const void* moving, const std::string& newParent);
    /// The file `o` instances or is part of an instance of (empty for neither).
    std::string InstanceFileOf(const SceneObject* o) const;
    /// The engine the scene is built in (its registry and project settings).
    Engine& SessionEngine() const;
    std::unique_ptr<Impl> impl_;
    std::filesystem::path path_;
    std::string text_;
    std::string savedText_;
    /// Whether the edit-time steps had nothing to change in the text as opened.
    bool settled_ = false;
    /// A step of the history: the text at `offset` was `before` and became `after`. Only
    /// what a command changed is kept, so that a large file's history stays small.
    struct TextChange {
        size_t offset = 0;
        std::string before;
        std::string after;
    };
    std::vector<TextChange> undo_;
    std::vector<TextChange> redo_;
    uint64_t changes_ = 0;
};

}  // namespace keyhole
