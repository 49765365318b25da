#pragma once
// Interface state: canvases, canvas groups, buttons, dropdowns and text labels.
#include <string>
#include <vector>

#include "engine/CallInto.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Math.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole {

enum class CanvasRenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };

/// The root of an interface: while the canvas component is disabled its subtree is not
/// drawn and its buttons cannot be pointed at or clicked. Switching the component's own
/// enabled flag records "canvas shown" / "canvas hidden" in the trace.
class Canvas : public Component {
    KEYHOLE_COMPONENT(Canvas)
public:
    CanvasRenderMode renderMode = CanvasRenderMode::WorldSpace;
    int sortingOrder = 0;

    void OnEnabled() override;
    void OnDisabled() override;

private:
    bool hiddenByFlag_ = false;
};

/// Opacity and interactivity of an interface subtree.
class CanvasGroup : public Component {
    KEYHOLE_COMPONENT(CanvasGroup)
public:
    float Alpha() const { return alpha_; }
    /// Sets opacity, clamped to [0, 1].
    void SetAlpha(float a);
    bool interactable = true;
    bool blocksRaycasts = true;

private:
    float alpha_ = 1.0f;
};

/// A clickable interface control. `size` is its face in local units (x by y, z is depth),
/// centred on the object; pointing rays hit it there.
class Button : public Component {
    KEYHOLE_COMPONENT(Button)
public:
    SceneEvent<> onClick;
    bool interactable = true;
    Vec3 size{0.2f, 0.08f, 0.01f};
    /// Clicks the button: fires onClick when it is interactable and active.
    void Click();
    /// The button can be pressed now (shown, interactable, not behind a hidden group).
    bool IsClickable() const;
    /// Active and enabled, and no canvas above it (or on its object) is disabled.
    bool IsShown() const;
};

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

/// A text label (the engine's text component).
class TextLabel : public Component {
    KEYHOLE_COMPONENT(TextLabel)
public:
    const std::string& Text() const { return text_; }
    void SetText(std::string t);
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& c);
    float fontSize = 14.0f;

private:
    std::string text_;
    Color color_ = Color::White();
};

}  // namespace keyhole
