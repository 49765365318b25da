/*
 * Moves values between a component's memory and the FieldValue a widget edits. Both functions find
 * the field's storage through its address accessor and switch on the field's kind: reading picks a
 * view and fills the matching member, and writing stores the value only if it carries the view
 * that suits the kind. Kinds without a plain widget come out as uneditable text from the codec and
 * are refused on the way back.
 */
#include "sim/FieldAdapter.h"

#include <algorithm>

#include "engine/FieldCodec.h"

namespace keyhole {

FieldValue ReadFieldValue(Component& component, const FieldInfo& field) {
    FieldValue out;
    void* slot = field.address(&component);
    // Set before the switch so that the plain kinds keep it; the text fallback at the end replaces
    // it with false even for a writable field.
    out.editable = !field.readOnly;
    switch (field.kind) {
        case FieldKind::Bool:
            out.view = FieldView::Bool;
            out.b = *static_cast<bool*>(slot);
            return out;
        case FieldKind::Int:
        case FieldKind::Float:
            out.view = FieldView::Number;
            // Integers also travel as a double; this flag tells the widget to drag in whole
            // numbers.
            out.integer = field.kind == FieldKind::Int;
            out.number = field.numberGet(slot);
            return out;
        case FieldKind::Enum:
            out.view = FieldView::Enum;
            out.enumIndex = field.enumGet(slot);
            return out;
        case FieldKind::Vec3:
            out.view = FieldView::Vec3;
            out.v = *static_cast<Vec3*>(slot);
            return out;
        case FieldKind::Color:
            out.view = FieldView::Color;
            out.c = *static_cast<Color*>(slot);
            return out;
        case FieldKind::String:
            out.view = field.IsTextArea() ? FieldView::TextArea : FieldView::String;
            out.text = *static_cast<std::string*>(slot);
            return out;
        case FieldKind::List:
            // Only a list of strings marked as text areas is edited entry by entry. Other lists
            // fall through and are shown as text.
            if (field.elementKind == FieldKind::String && field.IsTextArea()) {
                out.view = FieldView::TextList;
                const size_t n = field.listSize(slot);
                for (size_t i = 0; i < n; ++i)
                    out.texts.push_back(*static_cast<std::string*>(field.listElement(slot, i)));
                return out;
            }
            [[fallthrough]];
        default:
            // Everything else (references, assets, lists, events, rotations, masks, tags…) is
            // shown as its codec writes it.
            out.view = FieldView::Text;
            out.editable = false;
            out.text = FormatField(field, slot);
            return out;
    }
}

bool WriteFieldValue(Component& component, const FieldInfo& field, const FieldValue& value) {
    if (field.readOnly)
        return false;
    void* slot = field.address(&component);
    switch (field.kind) {
        case FieldKind::Bool:
            if (value.view != FieldView::Bool)
                return false;
            *static_cast<bool*>(slot) = value.b;
            return true;
        case FieldKind::Int:
        case FieldKind::Float: {
            if (value.view != FieldView::Number)
                return false;
            double n = value.number;
            // The integer limits are applied after the edit range, so they have the last word:
            // with a range of 0 to 300 and an intMax of 255, 400 becomes 300 and then 255.
            if (const auto& r = field.EditRange())
                n = std::clamp(n, r->first, r->second);
            if (field.kind == FieldKind::Int)
                n = std::clamp(n, field.intMin, field.intMax);
            field.numberSet(slot, n);
            return true;
        }
        case FieldKind::Enum:
            // An index outside the names is refused, not clamped: with three names only 0 to 2 are
            // stored.
            if (value.view != FieldView::Enum || value.enumIndex < 0 ||
                value.enumIndex >= static_cast<int>(field.enumNames.size()))
                return false;
            field.enumSet(slot, value.enumIndex);
            return true;
        case FieldKind::Vec3:
            if (value.view != FieldView::Vec3)
                return false;
            *static_cast<Vec3*>(slot) = value.v;
            return true;
        case FieldKind::Color:
            if (value.view != FieldView::Color)
                return false;
            *static_cast<Color*>(slot) = value.c;
            return true;
        case FieldKind::String:
            // This is the same choice of view that ReadFieldValue makes, so a value read from a
            // field is accepted back by it.
            if (value.view != (field.IsTextArea() ? FieldView::TextArea : FieldView::String))
                return false;
            *static_cast<std::string*>(slot) = value.text;
            return true;
        case FieldKind::List:
            if (value.view != FieldView::TextList || field.elementKind != FieldKind::String)
                return false;
            // Resizing comes first so that each index below has an element to assign to. It also
            // carries over additions and removals made in the widget.
            field.listResize(slot, value.texts.size());
            for (size_t i = 0; i < value.texts.size(); ++i)
                *static_cast<std::string*>(field.listElement(slot, i)) = value.texts[i];
            return true;
        default:
            return false;
    }
}

}  // namespace keyhole
