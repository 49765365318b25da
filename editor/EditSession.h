#pragma once
// An editing session: one scene file open for editing, with no window. The document is the
// file's text and the scene built from it; every edit is a command that patches the text at
// the edited values only (comments and layout elsewhere stay as they were) and builds the
// scene again, so a command that would make the file fail to load is refused with the
// loader's own problems and changes nothing. Commands undo and redo; saving puts the text
// in place of the file unless the file changed on disk since it was read.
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

/// Puts `text` in place of the file at `path`, provided it still is the file `stamp`
/// describes; returns an empty string, or why nothing was written. ReplaceFile
/// (engine/FileReplace.h) unless a caller gives another.
using SceneFileReplacer = std::function<std::string(const std::filesystem::path& path, std::string_view text,
                                                    const FileStamp& stamp)>;

/// Objects are named by path from their root ("Chest/Drawer"); components by type name (the
/// first component of that type or a type derived from it on the object).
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
    EditResult RemoveComponent(const std::string& object, const std::string& type);
    /// Sets a described field to a value as the scene file writes it; the field's codec reads
    /// it, with the loader's problems for a bad value.
    EditResult SetField(const std::string& object, const std::string& type, const std::string& field,
                        const nlohmann::ordered_json& value);
    /// Adds a persistent listener to a scene event: the target ("Room/Lamp" or
    /// "Room/Speaker:AudioSource"), the operation and its fixed argument (none when null).
    EditResult WireEvent(const std::string& object, const std::string& type, const std::string& event,
                         const std::string& target, const std::string& operation,
                         const nlohmann::ordered_json& argument = nullptr);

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
    std::string FindField(const std::string& object, const std::string& type, const std::string& field,
                          FieldTarget& out);
    EditResult Commit(std::string text);
    std::unique_ptr<Impl> impl_;
    std::filesystem::path path_;
    std::string text_;
    std::string savedText_;
    /// Whether the edit-time steps had nothing to change in the text as opened.
    bool settled_ = false;
    std::vector<std::string> undo_;
    std::vector<std::string> redo_;
};

}  // namespace keyhole
