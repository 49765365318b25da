/*
 * Keeps a dropdown's selected position inside its option list. Each change made through the
 * methods goes through Select, which clamps, stores and traces it and reports whether the position
 * moved. SetValue turns that report into the event, and Choose puts the usability check in front
 * of SetValue.
 */
#include "engine/Dropdown.h"

#include <algorithm>
#include <string>
#include <utility>

#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void Dropdown::Describe(TypeBuilder<Dropdown>& type) {
    type.Purpose("A dropdown control: a list of option texts and the selected position.");
    type.Field("options", &Dropdown::options_).Tooltip("Option texts, in list order");
    type.Field("value", &Dropdown::value_).Tooltip("Position of the selected option");
    type.Field("interactable", &Dropdown::interactable);
    type.Field("size", &Dropdown::size)
        .Units("metres in the object's frame, before its scale: width (x) by height (y), z the depth");
    type.Field("onValueChanged", &Dropdown::onValueChanged);
    type.Operation("SetValue", &Dropdown::SetValue);
    type.Operation("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify);
}

int Dropdown::Clamped(int value) const {
    // An empty list would give std::clamp an upper bound of -1, below its lower bound, which is
    // undefined.
    if (options_.empty())
        return 0;
    return std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
}

std::string Dropdown::SelectedText() const {
    // A negative position becomes a huge size_t, so the one bounds check covers both ends.
    const size_t i = static_cast<size_t>(value_);
    return i < options_.size() ? options_[i] : std::string();
}

void Dropdown::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    std::string text = "options [";
    for (size_t i = 0; i < options_.size(); ++i)
        text += (i ? ", \"" : "\"") + options_[i] + "\"";
    GetEngine().trace.Record("ui", Owner().Name(), text + "]");
    // With position 4 and three new options the selection moves to 2, traced after the options. A
    // position that still fits adds no value record, even if its text is now different.
    Select(value_);
}

bool Dropdown::Select(int value) {
    value = Clamped(value);
    if (value == value_)
        return false;
    value_ = value;
    GetEngine().trace.Record("ui", Owner().Name(),
                             "value " + std::to_string(value_) + " \"" + SelectedText() + "\"");
    return true;
}

void Dropdown::SetValue(int value) {
    // Listeners get the stored position, not the argument: SetValue(9) on three options passes 2,
    // and nothing fires if 2 was already selected.
    if (Select(value))
        onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int value) {
    Select(value);
}

bool Dropdown::IsClickable() const {
    return IsActiveAndEnabled() && interactable && !BlockedByCanvasGroup(GetTransform());
}

// True means the pick was accepted, not that the selection changed: choosing the current option
// also returns true.
bool Dropdown::Choose(int option) {
    if (!IsClickable())
        return false;
    SetValue(option);
    return true;
}

}  // namespace keyhole
