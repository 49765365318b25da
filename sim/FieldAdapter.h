#pragma once
// Reads and writes described fields for the inspector: plain values through the registry's
// accessors, everything else as its field codec writes it. Every field access of the
// simulator goes through here.
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Reflection.h"

namespace keyhole {

/// How the inspector shows a field.
/// TextArea: a multi-line string; TextList: a list of multi-line strings (`texts`).
enum class FieldView { Bool, Number, Enum, Vec3, Color, String, Text, TextArea, TextList };

/// A field's value in the form its view edits.
struct FieldValue {
    FieldView view = FieldView::Text;
    bool b = false;
    double number = 0.0;
    bool integer = false;
    int enumIndex = 0;
    Vec3 v{0.0f};
    Color c;
    /// String: the value; Text: the value written out (references, assets, lists, events).
    std::string text;
    /// TextList: the entries.
    std::vector<std::string> texts;
    /// False for read-only fields and for values shown as text only.
    bool editable = false;
};

/// Reads a described field of `component`.
FieldValue ReadFieldValue(Component& component, const FieldInfo& field);
/// Writes an edited value back; false when the field cannot be edited this way (nothing changes).
/// Numbers are clamped to the field's range and to what an integer field holds.
bool WriteFieldValue(Component& component, const FieldInfo& field, const FieldValue& value);

}  // namespace keyhole
