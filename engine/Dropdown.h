#pragma once
#include <string>
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/SceneEvent.h"

namespace keyhole {

/// A dropdown control: a list of option texts and the selected position. Changing the
/// selection through `SetValue` or `Choose` fires `onValueChanged` with the new position;
/// every change of the selection or of the options is traced ("ui").
class Dropdown : public Component {
    KEYHOLE_COMPONENT(Dropdown)
public:
    /// Fired with the new selected position after the selection changed.
    SceneEvent<int> onValueChanged;
    bool interactable = true;
    /// Face in local units, as for buttons.
    Vec3 size{0.2f, 0.08f, 0.01f};

    /// The option texts, in list order.
    const std::vector<std::string>& Options() const { return options_; }
    /// Replaces the options; the selection is clamped into the new list (without the event).
    void SetOptions(std::vector<std::string> options);
    /// The selected position, 0 to Options().size() - 1 (0 when there are no options).
    int Value() const { return value_; }
    /// Text of the selected option, empty when there are none.
    std::string SelectedText() const;
    /// Selects `value` clamped into the options; fires onValueChanged when it changed.
    void SetValue(int value);
    /// Selects `value` clamped into the options without firing the event.
    void SetValueWithoutNotify(int value);
    /// The player picks option `option` from the open list: as SetValue, but only while the
    /// control can be used (IsClickable). Returns false when it could not be used.
    bool Choose(int option);
    /// The control can be used now (enabled, active, interactable, not behind a hidden group).
    bool IsClickable() const;

private:
    int Clamped(int value) const;
    bool Select(int value);
    std::vector<std::string> options_;
    int value_ = 0;
};

}  // namespace keyhole
