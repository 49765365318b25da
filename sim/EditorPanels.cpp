/*
 * Draws the editor's toolbar, object tree, inspector and unsaved-changes question with ImGui,
 * rebuilding them from the document every frame. Commands on the document are mostly queued with
 * Later and run by RunPending, so that a click does not add, move or delete objects while a panel
 * is still walking them. Queued commands carry paths and names and look objects up again when they
 * run, since pointers may have gone stale by then. Transforms and many fields are instead written
 * straight into the live object as a preview, and committed once when the edit ends. Clicks on
 * objects all go through Picked, which decides whether they select or answer a waiting pick.
 */
#include "sim/EditorPanels.h"

#include <imgui.h>

#include <algorithm>
#include <cctype>
#include <cstring>

#include "engine/Assets.h"
#include "engine/FieldCodec.h"
#include "engine/LayerMask.h"
#include "engine/OperationInfo.h"
#include "engine/ProjectSettings.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "engine/TypeInfo.h"
#include "engine/TypeRegistry.h"
#include "playthrough/SceneQuery.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneWriter.h"
#include "sim/FieldAdapter.h"
#include "sim/PanelWidgets.h"

namespace keyhole {

namespace {

// The drag source and both drop targets must use this same type text, or ImGui will not deliver
// the payload; ImGui limits it to 32 characters.
constexpr const char* kDragPayload = "keyhole-object";
const ImVec4 kNoticeColor(1.0f, 0.7f, 0.3f, 1.0f);

void Place(float x, float y, float w, float h) {
    PlacePanel(x, y, w, h, 0.85f);
}

// A one-line text field over `text`; true when Enter ends the edit.
bool LineField(const char* label, std::string& text) {
    return TextField(label, text, 0);
}

std::string Lower(std::string s) {
    // The cast to unsigned char is needed because std::tolower is undefined for negative values
    // other than EOF, which a plain char can hold. Bytes are folded one at a time, so multi-byte
    // letters are not handled as letters.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// The path of `name` under the object at `parent` ("" for the roots).
std::string Under(const std::string& parent, const std::string& name) {
    // A root has no leading slash: "" and "A" give "A", while "A" and "B" give "A/B".
    return parent.empty() ? name : parent + "/" + name;
}

// Undoes Under: "A/B/C" gives "A/B", and a root such as "A" gives "", which stands for the top
// level.
std::string ParentOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

// Names a field by object path, component reference and field name, so a queued command can find
// it again without holding a pointer to the component.
FieldPlace PlaceOf(const Component& c, const FieldInfo& f) {
    return {EditorDocument::PathOf(c.Owner()), EditorDocument::RefOf(c), f.name};
}

// The value of a field as the scene file writes it.
nlohmann::ordered_json FileValue(Component& c, const FieldInfo& f) {
    // Builds a new writer on each call, and the editors below call this every frame for the fields
    // that show file text, so it should stay cheap.
    Engine& engine = c.Owner().GetScene().GetEngine();
    SceneWriter writer(c.Owner().GetScene(), GetSceneFileState(engine).scene, *engine.Registry());
    return writer.Field(c, f);
}

}  // namespace

EditorPanels::EditorPanels(EditorDocument& document, HandleSettings& handles)
    : doc_(document), handles_(handles) {}

// The list is swapped out before it runs because a command may queue another. That one lands in
// the emptied pending_ and waits for the next call, instead of growing the vector being looped
// over.
void EditorPanels::RunPending() {
    std::vector<std::function<void()>> now;
    now.swap(pending_);
    for (auto& command : now)
        command();
}

// Reads and clears the request in one step, so one press of the button is reported once.
bool EditorPanels::TakePlayToggle() {
    return std::exchange(playToggle_, false);
}

// Reports once that the user may leave; LeaveQuestion sets the flag from the document's answer.
bool EditorPanels::TakeLeave() {
    return std::exchange(leave_, false);
}

// A click on an object has three meanings, tried in order: the target of the listener being wired,
// the value of a field waiting for a pick, or else the new selection.
void EditorPanels::Picked(const std::string& path) {
    if (pickWireTarget_) {
        wireTarget_ = path;
        pickWireTarget_ = false;
        return;
    }
    if (!pickField_) {
        doc_.Select(path);
        return;
    }
    // The waiting pick is cleared before the path is checked, so an empty path ends the pick
    // without changing the field, and a later click selects again.
    const FieldPlace place = *std::exchange(pickField_, std::nullopt);
    if (path.empty())
        return;
    Later([this, place, path] {
        doc_.Apply(doc_.Session().SetField(place.object, place.component, place.field, path));
    });
}

// Only draws and queues. RunPending is not called from here, so the queued commands wait until the
// owner calls it.
void EditorPanels::Draw() {
    Toolbar();
    HierarchyPanel();
    Inspector();
    LeaveQuestion();
}

void EditorPanels::Toolbar() {
    Place(0.22f, 0.005f, 0.56f, 0.11f);
    ImGui::Begin("Editor");
    // The button values 0, 1 and 2 rely on the order Move, Rotate, Scale in HandleMode; reordering
    // the enum would make the buttons choose the wrong mode.
    int mode = static_cast<int>(handles_.mode);
    ImGui::RadioButton("move (W)", &mode, 0);
    ImGui::SameLine();
    ImGui::RadioButton("rotate (E)", &mode, 1);
    ImGui::SameLine();
    ImGui::RadioButton("scale (R)", &mode, 2);
    handles_.mode = static_cast<HandleMode>(mode);
    ImGui::SameLine();
    ImGui::Checkbox("local (L)", &handles_.local);
    ImGui::SameLine();
    ImGui::Checkbox("snap (X)", &handles_.snap);
    ImGui::SameLine();
    if (ImGui::Button(doc_.Playing() ? "stop (F5)" : "play (F5)"))
        playToggle_ = true;
    ImGui::PushItemWidth(90.0f);
    // Dragging keeps the three steps above zero; Snapped returns its value unrounded for a step
    // that is not positive.
    ImGui::DragFloat("grid m", &handles_.grid, 0.01f, 0.001f, 10.0f, "%.3f");
    ImGui::SameLine();
    ImGui::DragFloat("angle deg", &handles_.angle, 0.5f, 0.1f, 180.0f, "%.1f");
    ImGui::SameLine();
    ImGui::DragFloat("scale step", &handles_.scaleStep, 0.01f, 0.001f, 10.0f, "%.3f");
    ImGui::PopItemWidth();
    ImGui::SameLine();
    // Undo, redo and save are blocked during play, while the handle settings and the stop button
    // above stay usable.
    ImGui::BeginDisabled(doc_.Playing());
    if (ImGui::Button("undo"))
        Later([this] { doc_.Undo(); });
    ImGui::SameLine();
    if (ImGui::Button("redo"))
        Later([this] { doc_.Redo(); });
    ImGui::SameLine();
    if (ImGui::Button("save"))
        Later([this] { doc_.Save(); });
    ImGui::EndDisabled();
    // One message at a time, the most pressing first: a waiting pick, then the document's notice,
    // then the play hint. The notice goes through "%s" so that a percent sign in it is not read as
    // a format.
    if (Picking())
        ImGui::TextColored(kNoticeColor, "click an object in the view or the hierarchy (Esc: cancel)");
    else if (!doc_.Notice().empty())
        ImGui::TextColored(kNoticeColor, "%s", doc_.Notice().c_str());
    else if (doc_.Playing())
        ImGui::TextDisabled("playing: nothing the play does is saved; F5 or Esc stops");
    ImGui::End();
}

void EditorPanels::HierarchyPanel() {
    Place(0.005f, 0.01f, 0.21f, 0.45f);
    ImGui::Begin("Hierarchy");
    for (SceneObject* root : doc_.View().GetScene().RootObjects())
        Hierarchy(*root);
    ImGui::BeginDisabled(doc_.Playing());
    // The parent is the selection at the time the command runs; with nothing selected the path is
    // empty and the object becomes a root.
    if (ImGui::SmallButton("add object"))
        Later([this] { AddObject(doc_.Selected()); });
    ImGui::EndDisabled();
    // Dropped here, an object becomes a root.
    ImGui::Dummy(ImVec2(std::max(20.0f, ImGui::GetContentRegionAvail().x),
                        std::max(20.0f, ImGui::GetContentRegionAvail().y)));
    // The target attaches to the last item, the Dummy above, so nothing may be drawn between them.
    // The Dummy fills the rest of the panel and is at least 20 pixels each way, which leaves a
    // place to drop even when the tree fills the window.
    if (ImGui::BeginDragDropTarget()) {
        if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kDragPayload)) {
            // The payload is the path's bytes without a terminating zero, so the string has to be
            // built with its size.
            const std::string moved(static_cast<const char*>(p->Data), static_cast<size_t>(p->DataSize));
            Later([this, moved] { Drop(moved, ""); });
        }
        ImGui::EndDragDropTarget();
    }
    ImGui::End();
}

// The move changes the object's path, so the selection is set to the new one: "A/B" dropped on "C"
// selects "C/B". For a root, rfind gives npos, and npos + 1 wraps to 0, so the whole text is taken
// as the name.
void EditorPanels::Drop(const std::string& moved, const std::string& parent) {
    if (doc_.Apply(doc_.Session().Reparent(moved, parent)))
        doc_.Select(Under(parent, moved.substr(moved.rfind('/') + 1)));
}

void EditorPanels::AddObject(const std::string& parent) {
    // A name no sibling has, so that the new object has a path of its own.
    std::vector<std::string> taken;
    // Collects the names of the future siblings; a parent path that finds no object leaves the
    // list empty.
    if (parent.empty()) {
        for (SceneObject* root : doc_.View().GetScene().RootObjects())
            taken.push_back(root->Name());
    } else if (SceneObject* p = FindByPath(doc_.View().GetScene(), parent)) {
        for (Transform* child : p->GetTransform().Children())
            taken.push_back(child->Owner().Name());
    }
    // Tries "Object", then "Object 1", "Object 2" and so on. With "Object" and "Object 1" taken,
    // the loop stops at "Object 2".
    std::string name = "Object";
    for (int i = 1; std::find(taken.begin(), taken.end(), name) != taken.end(); ++i)
        name = "Object " + std::to_string(i);
    if (doc_.Apply(doc_.Session().AddObject(parent, name)))
        doc_.Select(Under(parent, name));
}

void EditorPanels::Hierarchy(SceneObject& object) {
    const std::string path = EditorDocument::PathOf(object);
    // A reference to the live child list, looped over below. Changing the tree during that loop
    // could invalidate it, which is why the actions here are queued.
    const auto& children = object.GetTransform().Children();
    const bool open =
        ObjectTreeNode(doc_.View(), object, doc_.Selected() == path, ImGuiTreeNodeFlags_DefaultOpen);
    // Tests the tree node just drawn, so it must directly follow it. A click on the arrow only
    // folds or unfolds the node and does not pick it.
    if (ImGui::IsItemClicked() && !ImGui::IsItemToggledOpen())
        Picked(path);
    // During play, objects can still be picked but not dragged, dropped on or changed through the
    // menu.
    if (!doc_.Playing()) {
        if (ImGui::BeginDragDropSource()) {
            // ImGui copies these bytes, so the local path need not outlive this call.
            ImGui::SetDragDropPayload(kDragPayload, path.data(), path.size());
            ImGui::Text("move %s", object.Name().c_str());
            ImGui::EndDragDropSource();
        }
        // Dropped on this node, an object becomes its child; dropped on the empty space below the
        // tree, it becomes a root.
        if (ImGui::BeginDragDropTarget()) {
            if (const ImGuiPayload* p = ImGui::AcceptDragDropPayload(kDragPayload)) {
                const std::string moved(static_cast<const char*>(p->Data), static_cast<size_t>(p->DataSize));
                Later([this, moved, path] { Drop(moved, path); });
            }
            ImGui::EndDragDropTarget();
        }
        if (ImGui::BeginPopupContextItem()) {
            if (ImGui::MenuItem("duplicate"))
                Later([this, path] { doc_.Apply(doc_.Session().Duplicate(path)); });
            if (ImGui::MenuItem("delete"))
                Later([this, path] {
                    // The selection is compared when the command runs, and is cleared only if the
                    // delete was accepted.
                    if (doc_.Apply(doc_.Session().Delete(path)) && doc_.Selected() == path)
                        doc_.Select("");
                });
            if (ImGui::MenuItem("add child object"))
                Later([this, path] { AddObject(path); });
            ImGui::EndPopup();
        }
    }
    if (open) {
        for (Transform* child : children)
            Hierarchy(child->Owner());
        // Pops only for an open node, since a closed one pushed nothing; an extra pop would
        // unbalance ImGui's stack.
        ImGui::TreePop();
    }
}

void EditorPanels::Inspector() {
    Place(0.005f, 0.47f, 0.24f, 0.52f);
    ImGui::Begin("Inspector");
    // Looked up anew each frame, so no pointer is kept while commands change the scene. The early
    // return still needs End, which must match every Begin.
    SceneObject* o = doc_.SelectedInView();
    if (!o) {
        ImGui::TextDisabled("Select an object in the view or the hierarchy.");
        ImGui::End();
        return;
    }
    const std::string path = EditorDocument::PathOf(*o);
    ImGui::BeginDisabled(doc_.Playing());
    // The name is reloaded only when another path is shown. Reloading it each frame would
    // overwrite the text being typed, and after a refused rename the typed text stays.
    if (renameFor_ != path) {
        renameFor_ = path;
        renameText_ = o->Name();
    }
    if (LineField("name", renameText_))
        Later([this, path, name = renameText_] {
            // A rename changes the path, so the object is selected again under its new one: "A/B"
            // renamed to "C" becomes "A/C".
            if (doc_.Apply(doc_.Session().Rename(path, name)))
                doc_.Select(Under(ParentOf(path), name));
        });
    // What the file cannot take for this object (a part of an instance that no override
    // writes, ...): the commands say it again when refused.
    for (const ObjectSummary& summary : doc_.Session().Children(ParentOf(path))) {
        if (summary.path == path && !summary.editable && !summary.whyNotEditable.empty())
            ImGui::TextColored(kNoticeColor, "%s", summary.whyNotEditable.c_str());
    }
    ObjectSettings(*o);
    TransformEditor(*o);
    for (const auto& c : o->Components())
        ComponentEditor(*c);
    ImGui::Separator();
    // A popup's id depends on the ID stack, so it must be opened at the same level where
    // AddComponentPopup begins it, outside any PushID.
    if (ImGui::Button("add component"))
        ImGui::OpenPopup("add component");
    AddComponentPopup(path);
    ImGui::EndDisabled();
    ImGui::End();
}

void EditorPanels::ObjectSettings(SceneObject& o) {
    const std::string path = EditorDocument::PathOf(o);
    // The checkbox flips only this copy; the object itself changes when the queued command runs.
    bool active = o.ActiveSelf();
    if (ImGui::Checkbox("active", &active))
        Later([this, path, active] { doc_.Apply(doc_.Session().SetActive(path, active)); });
    const ProjectSettings& settings = doc_.View().settings;
    if (ImGui::BeginCombo("tag", o.Tag().c_str())) {
        for (const std::string& tag : settings.tags) {
            if (ImGui::Selectable(tag.c_str(), tag == o.Tag()))
                Later([this, path, tag] { doc_.Apply(doc_.Session().SetTag(path, tag)); });
        }
        ImGui::EndCombo();
    }
    // The clamp keeps the index within the 32 layer names even if the object holds a layer outside
    // 0 to 31.
    const std::string& layerName = settings.layerNames[std::clamp(o.Layer(), 0, 31)];
    const std::string shown = layerName.empty() ? std::to_string(o.Layer()) : layerName;
    if (ImGui::BeginCombo("layer", shown.c_str())) {
        for (int i = 0; i < 32; ++i) {
            const std::string& name = settings.layerNames[i];
            // The number in front keeps labels, and so ImGui's ids, distinct even if two layers
            // share a name: layer 3 named "Walls" shows "3 Walls", an unnamed one just "3".
            const std::string label = name.empty() ? std::to_string(i) : std::to_string(i) + " " + name;
            if (ImGui::Selectable(label.c_str(), i == o.Layer()))
                Later([this, path, i, name] {
                    // A named layer is set by its name and an unnamed one by its number.
                    doc_.Apply(name.empty() ? doc_.Session().SetLayer(path, i)
                                            : doc_.Session().SetLayer(path, name));
                });
        }
        ImGui::EndCombo();
    }
}

// Each drag writes to the live transform at once, so the view follows it, and the document gets
// one commit when the widget is released rather than one per frame.
void EditorPanels::TransformEditor(SceneObject& object) {
    Transform& t = object.GetTransform();
    bool commit = false;
    // DragFloat3 writes three floats starting at &p.x, so x, y and z must lie next to each other
    // in Vec3.
    Vec3 p = t.LocalPosition();
    if (ImGui::DragFloat3("position", &p.x, 0.01f))
        t.SetLocalPosition(p);
    // Asks about the last item drawn, so each check must directly follow its own widget; moved to
    // the end, it would see only the scale.
    commit |= ImGui::IsItemDeactivatedAfterEdit();
    Vec3 e = t.LocalEulerAngles();
    if (ImGui::DragFloat3("rotation", &e.x, 0.5f))
        t.SetLocalEulerAngles(e);
    commit |= ImGui::IsItemDeactivatedAfterEdit();
    Vec3 s = t.LocalScale();
    if (ImGui::DragFloat3("scale", &s.x, 0.01f))
        t.SetLocalScale(s);
    commit |= ImGui::IsItemDeactivatedAfterEdit();
    if (commit)
        Later([this, path = EditorDocument::PathOf(object)] {
            if (SceneObject* o = FindByPath(doc_.View().GetScene(), path))
                doc_.CommitTransform(*o);
        });
}

void EditorPanels::ComponentEditor(Component& c) {
    const TypeRegistry* registry = doc_.View().Registry();
    // Without a registry or a known type the header is still drawn, but no fields and no remove
    // button.
    const TypeInfo* type = registry ? registry->TypeOf(c) : nullptr;
    // The component's address as id keeps two components of the same type apart; otherwise their
    // equally named fields would share ImGui state.
    ImGui::PushID(&c);
    if (ImGui::CollapsingHeader(c.TypeName(), ImGuiTreeNodeFlags_DefaultOpen) && type) {
        std::string group;
        for (const FieldInfo& f : type->fields) {
            // A heading is drawn wherever the group differs from the previous field's, so fields
            // of one group must stand together in the type or the heading repeats. An empty group
            // draws no heading.
            if (f.group != group) {
                group = f.group;
                if (!group.empty()) {
                    ImGui::Separator();
                    ImGui::TextDisabled("%s", group.c_str());
                }
            }
            FieldEditor(c, f);
        }
        if (ImGui::SmallButton("remove"))
            Later([this, object = EditorDocument::PathOf(c.Owner()), ref = EditorDocument::RefOf(c)] {
                doc_.Apply(doc_.Session().RemoveComponent(object, ref));
            });
    }
    ImGui::PopID();
}

// Fields are changed in one of two ways. Tags, layer masks and plain values are written into the
// component and then committed once `done` is set; assets, references, events and text views go
// through their own commands and leave `done` false. Each return must pop the id pushed here.
void EditorPanels::FieldEditor(Component& c, const FieldInfo& f) {
    ImGui::PushID(f.name.c_str());
    const char* label = f.name.c_str();
    Engine& engine = doc_.View();
    // Values the registry's adapter edits in place; the file is written when the edit ends.
    FieldValue v = ReadFieldValue(c, f);
    bool changed = false;
    bool done = false;
    bool handled = true;
    if (f.readOnly) {
        ImGui::LabelText(label, "%s", FormatField(f, f.address(&c)).c_str());
        ImGui::PopID();
        return;
    }
    if (f.kind == FieldKind::String && f.holdsTag) {
        // Tags from the project.
        std::string& tag = *static_cast<std::string*>(f.address(&c));
        if (ImGui::BeginCombo(label, tag.empty() ? "(no tag)" : tag.c_str())) {
            for (const std::string& name : engine.settings.tags) {
                if (ImGui::Selectable(name.c_str(), name == tag)) {
                    tag = name;
                    done = true;
                }
            }
            ImGui::EndCombo();
        }
    } else if (f.kind == FieldKind::LayerMask) {
        // Bit i stands for layer i. With bits 0 and 2 set the mask is 5; ticking layer 1 makes it
        // 7, and then unticking layer 0 makes it 6.
        auto& mask = *static_cast<LayerMask*>(f.address(&c));
        const std::string shown = FileValue(c, f).dump();
        if (ImGui::BeginCombo(label, shown.c_str())) {
            for (int i = 0; i < 32; ++i) {
                const std::string& name = engine.settings.layerNames[i];
                // Unnamed layers are not listed, but ticking others leaves their bits as they
                // were; "Everything" and "Nothing" set or clear them too.
                if (name.empty())
                    continue;
                bool on = (mask.bits >> i) & 1u;
                if (ImGui::Checkbox(name.c_str(), &on)) {
                    mask.bits = on ? (mask.bits | (1u << i)) : (mask.bits & ~(1u << i));
                    done = true;
                }
            }
            if (ImGui::Selectable("Everything")) {
                mask.bits = 0xffffffffu;
                done = true;
            }
            if (ImGui::Selectable("Nothing")) {
                mask.bits = 0;
                done = true;
            }
            ImGui::EndCombo();
        }
    } else if (f.kind == FieldKind::Asset) {
        // Assets of the scene's own list.
        const nlohmann::ordered_json now = FileValue(c, f);
        const std::string current = now.is_string() ? now.get<std::string>() : "(none)";
        if (ImGui::BeginCombo(label, current.c_str())) {
            if (ImGui::Selectable("(none)", now.is_null()))
                Later([this, place = PlaceOf(c, f)] {
                    doc_.Apply(doc_.Session().SetField(place.object, place.component, place.field, nullptr));
                });
            // The scene's assets that the field takes (tried on it, then put back).
            void* slot = f.address(&c);
            // This shared pointer keeps the current asset alive while others are tried in the
            // slot; without it, the first trial could release the last reference.
            const std::shared_ptr<Asset> held = f.assetGet(slot);
            for (const auto& [id, asset] : GetSceneFileState(engine).scene.assets) {
                const bool fits = f.assetAssign(slot, asset);
                // Put back after each trial, fitting or not, so the component holds its own asset
                // again before anything else is drawn.
                f.assetAssign(slot, held);
                if (fits && ImGui::Selectable(id.c_str(), id == current))
                    Later([this, place = PlaceOf(c, f), id = id] {
                        doc_.Apply(doc_.Session().SetField(place.object, place.component, place.field, id));
                    });
            }
            ImGui::EndCombo();
        }
    } else if (f.kind == FieldKind::Ref) {
        // A reference can be typed as file text or filled by the next click on an object, which
        // Picked turns into a SetField command.
        JsonEditor(c, f);
        ImGui::SameLine();
        if (ImGui::SmallButton("pick"))
            PickFor(PlaceOf(c, f));
        ImGui::PopID();
        return;
    } else if (f.kind == FieldKind::Event) {
        WireEditor(c, f);
        ImGui::PopID();
        return;
    } else {
        if (v.view == FieldView::Text) {
            handled = false;
        } else {
            const WidgetEdit edit = ValueWidget(f, v);
            // `changed` means the value moved this frame and is written to the component as a
            // preview; `done` means the edit ended and is to be committed.
            changed = edit.changed;
            done = edit.done;
        }
        if (!handled) {
            JsonEditor(c, f);
            ImGui::PopID();
            return;
        }
        if (changed)
            WriteFieldValue(c, f, v);
    }
    if (!f.tooltip.empty() && ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
        ImGui::SetTooltip("%s", f.tooltip.c_str());
    // The component is found again when the command runs, and nothing happens if it is gone. `f`
    // is captured by reference, so the type's field list must outlive the queue.
    if (done)
        Later([this, place = PlaceOf(c, f), &f] {
            if (Component* now = doc_.ViewComponent(place.object, place.component))
                doc_.CommitField(*now, f);
        });
    ImGui::PopID();
}

void EditorPanels::JsonEditor(Component& c, const FieldInfo& f) {
    // The text as the file writes it; ImGui keeps the text being typed while the field is active.
    std::string text = FileValue(c, f).dump();
    // Only Enter queues a commit. The text is rebuilt from the component each frame, so typing
    // that ends any other way is dropped.
    if (LineField(f.name.c_str(), text))
        Later([this, place = PlaceOf(c, f), &f, text] {
            if (Component* now = doc_.ViewComponent(place.object, place.component))
                doc_.CommitFieldText(*now, f, text);
        });
    if (!f.tooltip.empty() && ImGui::IsItemHovered())
        ImGui::SetTooltip("%s\n(as the scene file writes it; Enter sets it)", f.tooltip.c_str());
}

void EditorPanels::WireEditor(Component& c, const FieldInfo& f) {
    // A JSON null has size 0, so an event written as null simply lists no listeners.
    const nlohmann::ordered_json listeners = FileValue(c, f);
    ImGui::Text("%s: %zu listener%s", f.name.c_str(), listeners.size(), listeners.size() == 1 ? "" : "s");
    const FieldPlace place = PlaceOf(c, f);
    for (size_t i = 0; i < listeners.size(); ++i) {
        ImGui::PushID(static_cast<int>(i));
        ImGui::BulletText("%s", listeners[i].dump().c_str());
        ImGui::SameLine();
        // The listener is removed by its index in the list as drawn, which must match the order
        // the session uses.
        if (ImGui::SmallButton("remove"))
            Later([this, place, i] {
                doc_.Apply(doc_.Session().RemoveListener(place.object, place.component, place.field, i));
            });
        ImGui::PopID();
    }
    // The form is open for one event at a time, the one in wireEvent_. Opening it on another event
    // moves it there and clears the old entries.
    if (wireEvent_ != place) {
        if (ImGui::SmallButton("wire")) {
            wireEvent_ = place;
            wireTarget_.clear();
            wireOperation_.clear();
            wireArgument_.clear();
        }
        return;
    }
    LineField("target", wireTarget_);
    ImGui::SameLine();
    if (ImGui::SmallButton("pick")) {
        pickWireTarget_ = true;
        // Drops a field pick that was still waiting, so that only one pick is open and the next
        // click cannot fill a field chosen earlier.
        pickField_.reset();
    }
    // The operations of the target's components.
    std::string objectPath = wireTarget_.substr(0, wireTarget_.find(':'));
    // Only the part before the colon is an object path: "Door:Switch" looks up "Door". Without a
    // colon, find gives npos and substr keeps the whole text.
    SceneObject* target = objectPath.empty() ? nullptr : FindByPath(doc_.View().GetScene(), objectPath);
    if (ImGui::BeginCombo("operation", wireOperation_.c_str())) {
        if (target) {
            const TypeRegistry* registry = doc_.View().Registry();
            for (const auto& comp : target->Components()) {
                const TypeInfo* type = registry ? registry->TypeOf(*comp) : nullptr;
                if (!type)
                    continue;
                for (const OperationInfo& op : type->operations) {
                    const std::string shown = std::string(comp->TypeName()) + "." + op.name;
                    if (ImGui::Selectable(shown.c_str(), op.name == wireOperation_)) {
                        wireOperation_ = op.name;
                        // Choosing an operation also fixes the component it belongs to: target
                        // "Door" with an operation of type "Switch" becomes "Door:Switch",
                        // replacing any component named before.
                        wireTarget_ = objectPath + ":" + comp->TypeName();
                    }
                }
            }
        }
        ImGui::EndCombo();
    }
    LineField("argument", wireArgument_);
    if (ImGui::SmallButton("add listener")) {
        // Only the place is captured; target, operation and argument are read from the form when
        // the command runs.
        Later([this, place] {
            nlohmann::ordered_json argument = nullptr;
            if (!wireArgument_.empty()) {
                // The false turns off exceptions, so malformed text comes back as a discarded
                // value and is reported as a notice. A string argument needs its quotes, as in
                // "open", while a number such as 5 does not. An empty field passes null.
                argument = nlohmann::ordered_json::parse(wireArgument_, nullptr, false);
                if (argument.is_discarded()) {
                    doc_.SetNotice("the argument must be written as the scene file writes it (JSON)");
                    return;
                }
            }
            // The form closes only if the document accepts the listener; after a refusal the
            // entries stay for correction.
            if (doc_.Apply(doc_.Session().WireEvent(place.object, place.component, place.field, wireTarget_,
                                                    wireOperation_, argument)))
                wireEvent_.reset();
        });
    }
    ImGui::SameLine();
    if (ImGui::SmallButton("cancel"))
        wireEvent_.reset();
}

void EditorPanels::AddComponentPopup(const std::string& object) {
    if (!ImGui::BeginPopup("add component"))
        return;
    // Each opening starts with an empty search. The focus call applies to the next widget, so it
    // must stay directly before the InputText.
    if (ImGui::IsWindowAppearing()) {
        search_[0] = '\0';
        ImGui::SetKeyboardFocusHere();
    }
    ImGui::InputText("search", search_, sizeof search_);
    const std::string wanted = Lower(search_);
    ImGui::BeginChild("types", ImVec2(280.0f, 300.0f));
    if (const TypeRegistry* registry = doc_.View().Registry()) {
        for (const TypeInfo* type : registry->Types()) {
            // Skips types that are not components or have no create function, since those cannot
            // be added from this list.
            if (!type->isComponent || !type->create)
                continue;
            // Matches anywhere in the name and ignores case: "col" finds "BoxCollider".
            if (!wanted.empty() && Lower(type->name).find(wanted) == std::string::npos)
                continue;
            if (ImGui::Selectable(type->name.c_str())) {
                Later([this, object, name = type->name] {
                    doc_.Apply(doc_.Session().AddComponent(object, name));
                });
                ImGui::CloseCurrentPopup();
            }
            if (!type->purpose.empty() && ImGui::IsItemHovered())
                ImGui::SetTooltip("%s", type->purpose.c_str());
        }
    }
    ImGui::EndChild();
    ImGui::EndPopup();
}

void EditorPanels::LeaveQuestion() {
    // Opens the popup once when the document starts asking; calling OpenPopup every frame while it
    // is open is avoided.
    if (doc_.Asking() && !ImGui::IsPopupOpen("unsaved changes"))
        ImGui::OpenPopup("unsaved changes");
    if (!ImGui::BeginPopupModal("unsaved changes", nullptr, ImGuiWindowFlags_AlwaysAutoResize))
        return;
    ImGui::Text("%s has unsaved changes.", doc_.Title().c_str());
    if (ImGui::Button("save")) {
        // Answer's result decides whether leaving goes ahead. The popup closes either way, but it
        // is opened again next frame if the document is still asking.
        leave_ = doc_.Answer(LeaveAnswer::Save);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("discard")) {
        leave_ = doc_.Answer(LeaveAnswer::Discard);
        ImGui::CloseCurrentPopup();
    }
    ImGui::SameLine();
    if (ImGui::Button("cancel")) {
        doc_.Answer(LeaveAnswer::Cancel);
        ImGui::CloseCurrentPopup();
    }
    // Closes the popup when the question has ended, including by a way other than these buttons.
    if (!doc_.Asking())
        ImGui::CloseCurrentPopup();
    ImGui::EndPopup();
}

}  // namespace keyhole
