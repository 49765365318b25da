#pragma once
// What `keyhole edit` works on, without a window: the scene file open in an editing session,
// the room as the edited text loads (stopped at its loaded state, for the view to draw and
// the inspector to read), the selection, the last refusal, the question asked on leaving
// with unsaved changes, and a play of the edited state that leaves no trace in the file.
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "editor/EditSession.h"
#include "engine/Engine.h"

namespace keyhole {

class Component;
class SceneObject;
class SimSession;
struct FieldInfo;

/// What the user answers when leaving with unsaved changes.
enum class LeaveAnswer { Save, Discard, Cancel };

class EditorDocument {
public:
    /// Opens the scene file `file` for editing (its folder's project file applies); null with
    /// the problems (one sentence each) when it cannot be read or does not load.
    static std::unique_ptr<EditorDocument> Open(const std::filesystem::path& file,
                                                std::vector<std::string>& problems);
    ~EditorDocument();
    EditorDocument(const EditorDocument&) = delete;
    EditorDocument& operator=(const EditorDocument&) = delete;

    EditSession& Session() { return *session_; }
    /// The room as the edited text loads, never stepped; rebuilt after every change (do not
    /// keep pointers into it across commands). While playing, the played room.
    Engine& View();
    /// The file's name and a '*' while there are unsaved changes.
    std::string Title() const;

    /// Takes a command's result: a refusal becomes the notice, a success rebuilds the view
    /// and clears it. Returns whether the command was done.
    bool Apply(const EditResult& result);
    /// The last refusal or failure (empty when the last command went through).
    const std::string& Notice() const { return notice_; }
    void SetNotice(std::string notice) { notice_ = std::move(notice); }
    bool Undo();
    bool Redo();
    /// Saves through the session; false with the reason as the notice.
    bool Save();

    /// The selected object's path ("" for none); it follows renames and re-parents made here.
    const std::string& Selected() const { return selected_; }
    void Select(const std::string& path) { selected_ = path; }
    /// The selected object in the view, or null.
    SceneObject* SelectedInView();
    /// The view's component that `ref` names on the object at `path`, or null.
    Component* ViewComponent(const std::string& path, const ComponentRef& ref);
    /// The path by which the session names a view object.
    static std::string PathOf(const SceneObject& object);
    /// How the session's commands name `component`: its type and its place among the
    /// object's components of that type.
    static ComponentRef RefOf(const Component& component);

    /// Writes the value the view's `component` now holds in `field` to the file (the view
    /// component was changed in place, as a preview); refused changes are put back.
    bool CommitField(Component& component, const FieldInfo& field);
    /// Sets a field to a value given as the scene file writes it (JSON text).
    bool CommitFieldText(Component& component, const FieldInfo& field, const std::string& json);
    /// Writes the view object's local position, rotation and scale where they differ from
    /// the file (one command each; a drag of a handle changes one of them).
    bool CommitTransform(SceneObject& object);

    // ---- leaving ----------------------------------------------------------------------
    /// Asks to leave: true when nothing is unsaved (the editor may close); otherwise the
    /// question is put (Asking) and false returned.
    bool RequestLeave();
    bool Asking() const { return asking_; }
    /// Answers the question; true when the editor may close (saved or discarded). A failed
    /// save keeps the question open with the reason as the notice.
    bool Answer(LeaveAnswer answer);

    // ---- playing ----------------------------------------------------------------------
    /// Runs the edited state with the simulator's hands; the file and the session stay as
    /// they are. False (with the notice) when the room cannot be built.
    bool StartPlay();
    /// Back at the edited state.
    void StopPlay();
    bool Playing() const { return play_ != nullptr; }
    SimSession* Play() { return play_.get(); }

private:
    EditorDocument() = default;
    /// Builds the room from the session's text into a fresh engine; false with the problems.
    std::unique_ptr<Engine> BuildView(std::vector<std::string>& problems) const;
    void RebuildView();

    std::filesystem::path file_;
    std::unique_ptr<Engine> sessionEngine_;
    std::unique_ptr<EditSession> session_;
    std::unique_ptr<Engine> view_;
    std::unique_ptr<SimSession> play_;
    std::string selected_;
    std::string notice_;
    bool asking_ = false;
};

}  // namespace keyhole
