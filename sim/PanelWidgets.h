#pragma once
// Dear ImGui widgets the simulator's and the editor's panels share: where a panel starts, text
// fields that grow with their text, and the widget of each plain field view.
#include <string>

#include "sim/FieldAdapter.h"

namespace keyhole {

class Engine;
class SceneObject;
struct FieldInfo;

/// The hierarchy's node of `object` (greyed when inactive; an instance shows the file it
/// instances, and says where it is changed when hovered), with `extraFlags`; true when open
/// (then TreePop follows its children). The item is the node: IsItemClicked and drag and drop
/// apply to it.
bool ObjectTreeNode(Engine& engine, SceneObject& object, bool selected, int extraFlags = 0);

/// Where the next panel starts, as fractions of the display (x, y, width, height); the user
/// may move it.
void PlacePanel(float x, float y, float w, float h, float alpha);

/// A text field over `text`, multi-line with `lines` visible lines when lines > 0; true when
/// the edit is done (Enter on one line, leaving the field on several). No text is cut short.
bool TextField(const char* label, std::string& text, int lines);

/// Lines a text area shows: as many as the text holds, within the field's bounds.
int AreaLines(const FieldInfo& field, const std::string& text);

/// What a field's widget did this frame: the value changed (a preview), and the edit ended
/// (a drag let go, Enter, a choice made), when it is to be kept.
struct WidgetEdit {
    bool changed = false;
    bool done = false;
};

/// Draws the widget of `value` (any view but Text, which has none) labelled with the field's
/// name, editing `value` in place.
WidgetEdit ValueWidget(const FieldInfo& field, FieldValue& value);

}  // namespace keyhole
