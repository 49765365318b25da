#pragma once
// The editor's Dear ImGui panels: the toolbar (handle mode, local or world, snapping, play,
// undo, redo, save), the hierarchy (select, drag to re-parent, rename, duplicate, delete, add
// an object), the inspector (every described field of every component, edited through the
// editing session; adding a component from the registry's list with a search box, removing
// one) and the question asked on leaving with unsaved changes. What is edited in a widget is
// written to the view at once, as a preview; the command that writes the file runs after the
// frame (RunPending), since it rebuilds the view the panels were drawn from.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "sim/EditorDocument.h"
#include "sim/EditorHandles.h"

namespace keyhole {

class Component;
class SceneObject;
struct FieldInfo;

/// A field of a component of an object, as the session's commands name it.
struct FieldPlace {
    std::string object;
    ComponentRef component{""};
    std::string field;
    bool operator==(const FieldPlace& o) const {
        return object == o.object && component.type == o.component.type &&
               component.index == o.component.index && field == o.field;
    }
};

class EditorPanels {
public:
    EditorPanels(EditorDocument& document, HandleSettings& handles);

    /// Draws every panel for this ImGui frame.
    void Draw();
    /// Runs the commands asked for while drawing.
    void RunPending();
    /// Asks for `command` to run after the frame.
    void Later(std::function<void()> command) { pending_.push_back(std::move(command)); }

    /// A reference field (or the target of a wiring) waits for an object to be picked in the
    /// view or the hierarchy.
    bool Picking() const { return pickField_.has_value() || pickWireTarget_; }
    /// The reference field `place` waits for the next object picked.
    void PickFor(const FieldPlace& place) {
        pickField_ = place;
        pickWireTarget_ = false;
    }
    /// The object picked (by path): it fills what waits for it, else it is selected.
    void Picked(const std::string& path);

    /// What dropping an object in the hierarchy does: moves the object at `moved` under the
    /// object at `parent` ("" for the roots), keeping it selected.
    void Drop(const std::string& moved, const std::string& parent);
    /// Adds an empty object under `parent` ("" for the roots), named so that no sibling
    /// shares its path, and selects it.
    void AddObject(const std::string& parent);

    /// Play or stop was asked for with the toolbar (consumed by the call).
    bool TakePlayToggle();
    /// The editor may close: the question was answered with save or discard (consumed).
    bool TakeLeave();

private:
    void Toolbar();
    void HierarchyPanel();
    void Hierarchy(SceneObject& object);
    void Inspector();
    /// The object's active flag, tag (from the project's) and layer.
    void ObjectSettings(SceneObject& object);
    void TransformEditor(SceneObject& object);
    void ComponentEditor(Component& component);
    void FieldEditor(Component& component, const FieldInfo& field);
    /// Fields shown as the file writes them and edited as that text.
    void JsonEditor(Component& component, const FieldInfo& field);
    void WireEditor(Component& component, const FieldInfo& field);
    void AddComponentPopup(const std::string& object);
    void LeaveQuestion();

    EditorDocument& doc_;
    HandleSettings& handles_;
    std::vector<std::function<void()>> pending_;
    /// The reference field waiting for a pick.
    std::optional<FieldPlace> pickField_;
    bool pickWireTarget_ = false;
    /// The wiring being written: the event, its target, operation and argument.
    std::optional<FieldPlace> wireEvent_;
    std::string wireTarget_;
    std::string wireOperation_;
    std::string wireArgument_;
    std::string renameText_;
    std::string renameFor_;
    char search_[64] = {};
    bool playToggle_ = false;
    bool leave_ = false;
};

}  // namespace keyhole
