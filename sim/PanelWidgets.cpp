/*
 * Widgets that edit the caller's value in place and report by return value what happened in this
 * frame. ValueWidget chooses the widget from the view that ReadFieldValue set and leaves writing
 * the value back to the caller. Its text views go through TextField, which relies on GrowString to
 * enlarge the string while the user types. For numbers, vectors and colours, changed can come in
 * many frames of one drag, while done comes when the edit ends.
 */
#include "sim/PanelWidgets.h"

#include <imgui.h>

#include <algorithm>
#include <cstddef>

#include "engine/FieldInfo.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

namespace {

// ImGui edits a buffer of a fixed size; this grows the string with the text instead.
int GrowString(ImGuiInputTextCallbackData* data) {
    if (data->EventFlag == ImGuiInputTextFlags_CallbackResize) {
        auto* text = static_cast<std::string*>(data->UserData);
        // Resizing may move the characters, so Buf has to point at the new storage before
        // returning; otherwise ImGui would go on writing to the old one.
        text->resize(static_cast<size_t>(data->BufTextLen));
        data->Buf = text->data();
    }
    return 0;
}

}  // namespace

bool ObjectTreeNode(Engine& engine, SceneObject& object, bool selected, int extraFlags) {
    // Opening only by the arrow leaves a click on the name free to select the object.
    ImGuiTreeNodeFlags flags =
        ImGuiTreeNodeFlags_OpenOnArrow | ImGuiTreeNodeFlags_SpanAvailWidth | extraFlags;
    // A leaf loses its arrow but still counts as open, so the caller's TreePop is needed for it
    // too.
    if (object.GetTransform().Children().empty())
        flags |= ImGuiTreeNodeFlags_Leaf;
    if (selected)
        flags |= ImGuiTreeNodeFlags_Selected;
    if (!object.ActiveInHierarchy())
        ImGui::PushStyleColor(ImGuiCol_Text, ImVec4(0.55f, 0.55f, 0.55f, 1.0f));
    // An instance of a prefab shows what it instances beside its name.
    const auto& instances = GetSceneFileState(engine).scene.instances;
    const auto instance = instances.find(&object);
    // The object's address is the node's ID, so siblings with equal names stay apart and a rename
    // doesn't fold the node.
    const bool open = instance == instances.end()
                          ? ImGui::TreeNodeEx(static_cast<void*>(&object), flags, "%s", object.Name().c_str())
                          : ImGui::TreeNodeEx(static_cast<void*>(&object), flags, "%s  [%s]",
                                              object.Name().c_str(), instance->second.file.c_str());
    // Must give the same answer as the test before the push, or ImGui's colour stack goes out of
    // balance. Popping here also keeps the tooltip in the normal colour.
    if (!object.ActiveInHierarchy())
        ImGui::PopStyleColor();
    if (instance != instances.end() && ImGui::IsItemHovered())
        ImGui::SetTooltip(
            "An instance of '%s' (object '%s'); change it where it is instanced in the scene file",
            instance->second.file.c_str(), instance->second.object.c_str());
    return open;
}

void PlacePanel(float x, float y, float w, float h, float alpha) {
    // Position and size apply only when ImGui has no remembered place for the window, while the
    // opacity is set on each call. On a display 1280 pixels wide, an x of 0.745 starts the panel
    // at 953.6.
    const ImVec2 d = ImGui::GetIO().DisplaySize;
    ImGui::SetNextWindowPos(ImVec2(x * d.x, y * d.y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowSize(ImVec2(w * d.x, h * d.y), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(alpha);
}

bool TextField(const char* label, std::string& text, int lines) {
    // ImGui counts the closing zero in the buffer size, hence capacity + 1 here and below.
    if (lines <= 0)
        return ImGui::InputText(label, text.data(), text.capacity() + 1,
                                ImGuiInputTextFlags_EnterReturnsTrue | ImGuiInputTextFlags_CallbackResize,
                                GrowString, &text);
    // Enter adds a line here, so the end of the edit is told by the field losing focus after a
    // change, not by the return value.
    ImGui::InputTextMultiline(label, text.data(), text.capacity() + 1,
                              ImVec2(-1.0f, ImGui::GetTextLineHeight() * static_cast<float>(lines + 1)),
                              ImGuiInputTextFlags_CallbackResize, GrowString, &text);
    return ImGui::IsItemDeactivatedAfterEdit();
}

int AreaLines(const FieldInfo& f, const std::string& text) {
    // Two line breaks make three lines. With bounds of 3 and 10, one line of text still gets 3 and
    // twenty get 10. The floor of 1 matters because TextField takes 0 as a request for a
    // single-line field.
    const int held = static_cast<int>(std::count(text.begin(), text.end(), '\n')) + 1;
    return std::clamp(held, std::max(1, f.textAreaLines.first), std::max(1, f.textAreaLines.second));
}

WidgetEdit ValueWidget(const FieldInfo& f, FieldValue& v) {
    const char* label = f.name.c_str();
    WidgetEdit edit;
    switch (v.view) {
        case FieldView::Bool:
            edit.changed = edit.done = ImGui::Checkbox(label, &v.b);
            break;
        case FieldView::Number:
            if (v.integer) {
                // Converting a double outside int's range is undefined, so it is clamped first.
                int i = static_cast<int>(std::clamp(v.number, -2147483648.0, 2147483647.0));
                edit.changed = ImGui::DragInt(label, &i);
                v.number = i;
            } else {
                float x = static_cast<float>(v.number);
                if (const auto& r = f.EditRange())
                    edit.changed = ImGui::SliderFloat(label, &x, static_cast<float>(r->first),
                                                      static_cast<float>(r->second));
                else
                    edit.changed = ImGui::DragFloat(label, &x, 0.01f);
                v.number = x;
            }
            // The frame that ends a drag may have done set and changed unset, so callers have to
            // look at each on its own.
            edit.done = ImGui::IsItemDeactivatedAfterEdit();
            break;
        case FieldView::Enum: {
            // An index without a name shows as "?" and stays as it is until a choice is made.
            const char* current = v.enumIndex >= 0 && v.enumIndex < static_cast<int>(f.enumNames.size())
                                      ? f.enumNames[v.enumIndex].c_str()
                                      : "?";
            if (ImGui::BeginCombo(label, current)) {
                for (int i = 0; i < static_cast<int>(f.enumNames.size()); ++i) {
                    if (ImGui::Selectable(f.enumNames[i].c_str(), i == v.enumIndex)) {
                        v.enumIndex = i;
                        edit.changed = edit.done = true;
                    }
                }
                ImGui::EndCombo();
            }
            break;
        }
        case FieldView::Vec3:
            // ImGui takes the address of the first float and reads on from there, so x, y and z
            // must lie side by side; the same goes for the four parts of the colour below.
            edit.changed = ImGui::DragFloat3(label, &v.v.x, 0.01f);
            edit.done = ImGui::IsItemDeactivatedAfterEdit();
            break;
        case FieldView::Color:
            edit.changed = ImGui::ColorEdit4(label, &v.c.r);
            edit.done = ImGui::IsItemDeactivatedAfterEdit();
            break;
        case FieldView::String:
            edit.changed = edit.done = TextField(label, v.text, 0);
            break;
        case FieldView::TextArea:
            ImGui::TextUnformatted(label);
            edit.changed = edit.done = TextField("##text", v.text, AreaLines(f, v.text));
            break;
        case FieldView::TextList: {
            ImGui::TextUnformatted(label);
            for (size_t i = 0; i < v.texts.size(); ++i) {
                ImGui::PushID(static_cast<int>(i));
                edit.changed |= TextField("##entry", v.texts[i], AreaLines(f, v.texts[i]));
                // Erasing shifts the later entries, so the loop stops here and the rest are drawn
                // again in the next frame. The ID is popped first because the break skips the
                // usual PopID.
                if (ImGui::SmallButton("remove")) {
                    v.texts.erase(v.texts.begin() + static_cast<std::ptrdiff_t>(i));
                    edit.changed = true;
                    ImGui::PopID();
                    break;
                }
                ImGui::PopID();
            }
            if (ImGui::SmallButton("add")) {
                v.texts.emplace_back();
                edit.changed = true;
            }
            // Entries report only finished edits, and adding or removing is complete in one click,
            // so any change to the list is also its end.
            edit.done = edit.changed;
            break;
        }
        case FieldView::Text:
            break;
    }
    return edit;
}

}  // namespace keyhole
