#include "sim/FieldAdapter.h"

#include <algorithm>
#include <cstdio>

#include "engine/Assets.h"
#include "engine/Events.h"
#include "engine/Object.h"

namespace keyhole {

namespace {

std::string Number(double d) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%g", d);
    return buf;
}

std::string RefText(void* slot) {
    const RefBase& ref = *static_cast<const RefBase*>(slot);
    EngineObject* target = ref.TryGetBase();
    if (!target)
        return "none";
    return target->DisplayName() + " (" + target->TypeName() + ")";
}

// One element (or a scalar) written out for the text view.
std::string SlotText(FieldKind kind, const FieldInfo& f, void* slot) {
    switch (kind) {
        case FieldKind::Bool:
            return *static_cast<bool*>(slot) ? "true" : "false";
        case FieldKind::Int:
        case FieldKind::Float:
            return Number(f.numberGet(slot));
        case FieldKind::String:
            return "\"" + *static_cast<std::string*>(slot) + "\"";
        case FieldKind::Vec3: {
            const Vec3& v = *static_cast<Vec3*>(slot);
            return "(" + Number(v.x) + ", " + Number(v.y) + ", " + Number(v.z) + ")";
        }
        case FieldKind::Quat: {
            const Vec3 e = QuatToEuler(*static_cast<Quat*>(slot));
            return "euler (" + Number(e.x) + ", " + Number(e.y) + ", " + Number(e.z) + ")";
        }
        case FieldKind::Color: {
            const Color& c = *static_cast<Color*>(slot);
            return "rgba(" + Number(c.r) + ", " + Number(c.g) + ", " + Number(c.b) + ", " + Number(c.a) + ")";
        }
        case FieldKind::Enum: {
            const int i = f.enumGet(slot);
            return i >= 0 && i < static_cast<int>(f.enumNames.size()) ? f.enumNames[i] : std::to_string(i);
        }
        case FieldKind::LayerMask: {
            char buf[16];
            std::snprintf(buf, sizeof buf, "0x%08x", static_cast<LayerMask*>(slot)->bits);
            return buf;
        }
        case FieldKind::Ref:
            return RefText(slot);
        case FieldKind::Asset: {
            const std::shared_ptr<Asset> a = f.assetGet(slot);
            return a ? a->name : "none";
        }
        case FieldKind::List:
        case FieldKind::Event:
            break;
    }
    return "?";
}

}  // namespace

FieldValue ReadFieldValue(Component& component, const FieldInfo& field) {
    FieldValue out;
    void* slot = field.address(&component);
    out.editable = !field.readOnly;
    switch (field.kind) {
        case FieldKind::Bool:
            out.view = FieldView::Bool;
            out.b = *static_cast<bool*>(slot);
            return out;
        case FieldKind::Int:
        case FieldKind::Float:
            out.view = FieldView::Number;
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
            out.view = FieldView::String;
            out.text = *static_cast<std::string*>(slot);
            return out;
        case FieldKind::List: {
            out.view = FieldView::Text;
            out.editable = false;
            const size_t n = field.listSize(slot);
            out.text = "[";
            for (size_t i = 0; i < n; ++i)
                out.text += (i ? ", " : "") + SlotText(field.elementKind, field, field.listElement(slot, i));
            out.text += "]";
            return out;
        }
        case FieldKind::Event: {
            out.view = FieldView::Text;
            out.editable = false;
            const size_t n = static_cast<SceneEventBase*>(slot)->PersistentListeners().size();
            out.text = std::to_string(n) + (n == 1 ? " listener" : " listeners");
            return out;
        }
        default:
            out.view = FieldView::Text;
            out.editable = false;
            out.text = SlotText(field.kind, field, slot);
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
            if (field.range)
                n = std::clamp(n, field.range->first, field.range->second);
            if (field.kind == FieldKind::Int)
                n = std::clamp(n, field.intMin, field.intMax);
            field.numberSet(slot, n);
            return true;
        }
        case FieldKind::Enum:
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
            if (value.view != FieldView::String)
                return false;
            *static_cast<std::string*>(slot) = value.text;
            return true;
        default:
            return false;
    }
}

}  // namespace keyhole
