/*
 * Holds the state of interface controls and reports their changes to the engine's trace under the
 * kind "ui". Whether a button or dropdown can be used is worked out on each query by walking up
 * the parent chain, so no stored result has to be refreshed when a group changes. Single-value
 * setters return early when nothing changes, so their trace entries stand for real changes.
 */
#include "engine/UI.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

void Canvas::Describe(TypeBuilder<Canvas>& type) {
    type.Purpose(
        "The root of an interface: while it is disabled its subtree is not drawn and its buttons cannot be "
        "pointed at or clicked.");
    type.Field("renderMode", &Canvas::renderMode)
        .Enum({"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"});
    type.Field("sortingOrder", &Canvas::sortingOrder);
}

void Canvas::OnEnabled() {
    // The flag is set only by a traced hide, so "canvas shown" appears only after a "canvas
    // hidden". A first enable, or the object becoming active again, records nothing.
    if (hiddenByFlag_) {
        hiddenByFlag_ = false;
        GetEngine().trace.Record("ui", Owner().Name(), "canvas shown");
    }
}

void Canvas::OnDisabled() {
    // Only the component's own flag counts: deactivating the object is traced as "active".
    if (!IsEnabled() && !IsBeingDestroyed()) {
        hiddenByFlag_ = true;
        GetEngine().trace.Record("ui", Owner().Name(), "canvas hidden");
    }
}

void CanvasGroup::Describe(TypeBuilder<CanvasGroup>& type) {
    type.Purpose("Sets the opacity and interactivity of an interface subtree.");
    type.Field("alpha", &CanvasGroup::alpha_).Range(0, 1);
    type.Field("interactable", &CanvasGroup::interactable);
    type.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    type.Operation("SetAlpha", &CanvasGroup::SetAlpha);
}

void CanvasGroup::SetAlpha(float a) {
    // Clamped before the comparison, so setting 1.5 on a group already at 1 counts as no change.
    a = std::clamp(a, 0.0f, 1.0f);
    if (a == alpha_)
        return;
    alpha_ = a;
    char buf[32];
    std::snprintf(buf, sizeof buf, "alpha %.3f", a);
    GetEngine().trace.Record("ui", Owner().Name(), buf);
}

namespace {
// True when a canvas group on the control's object or an ancestor blocks it.
bool BlockedByGroup(const Transform& control) {
    // One blocking group anywhere on the chain is enough; an interactable group nearer the control
    // does not override it. Disabled groups are passed over, and blocksRaycasts plays no part.
    for (const Transform* t = &control; t; t = t->Parent()) {
        if (auto* g = t->Owner().GetComponent<CanvasGroup>();
            g && g->IsEnabled() && (!g->interactable || g->Alpha() <= 0.0f))
            return true;
    }
    return false;
}
}  // namespace

void Button::Describe(TypeBuilder<Button>& type) {
    type.Purpose("A clickable interface control that raises onClick.");
    type.Field("onClick", &Button::onClick);
    type.Field("interactable", &Button::interactable);
    type.Field("size", &Button::size);
    type.Operation("Click", &Button::Click);
}

bool Button::IsShown() const {
    if (!IsActiveAndEnabled())
        return false;
    // The search goes all the way to the root, so a disabled outer canvas hides the button even
    // when a nearer one is enabled. With no canvas on the chain the button counts as shown.
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        if (auto* c = t->Owner().GetComponent<Canvas>(); c && !c->IsEnabled())
            return false;
    }
    return true;
}

bool Button::IsClickable() const {
    return IsShown() && interactable && !BlockedByGroup(GetTransform());
}

void Button::Click() {
    if (!IsClickable())
        return;
    // Recorded before the handlers run, so entries they add follow the click that caused them.
    GetEngine().trace.Record("ui", Owner().Name(), "click");
    onClick.Invoke();
}

void Dropdown::Describe(TypeBuilder<Dropdown>& type) {
    type.Purpose("A dropdown control: a list of option texts and the selected position.");
    type.Field("options", &Dropdown::options_).Tooltip("Option texts, in list order");
    type.Field("value", &Dropdown::value_).Tooltip("Position of the selected option");
    type.Field("interactable", &Dropdown::interactable);
    type.Field("size", &Dropdown::size);
    type.Field("onValueChanged", &Dropdown::onValueChanged);
    type.Operation("SetValue", &Dropdown::SetValue);
    type.Operation("SetValueWithoutNotify", &Dropdown::SetValueWithoutNotify);
}

// An empty list is handled apart because its upper bound would be -1, and std::clamp needs low not
// above high. With three options, 7 becomes 2 and -4 becomes 0.
int Dropdown::Clamped(int value) const {
    if (options_.empty())
        return 0;
    return std::clamp(value, 0, static_cast<int>(options_.size()) - 1);
}

std::string Dropdown::SelectedText() const {
    // A negative position casts to a huge index, so the single comparison below covers both ends
    // and the empty list.
    const size_t i = static_cast<size_t>(value_);
    return i < options_.size() ? options_[i] : std::string();
}

void Dropdown::SetOptions(std::vector<std::string> options) {
    options_ = std::move(options);
    std::string text = "options [";
    for (size_t i = 0; i < options_.size(); ++i)
        text += (i ? ", \"" : "\"") + options_[i] + "\"";
    GetEngine().trace.Record("ui", Owner().Name(), text + "]");
    // Runs once the new list is in place: position 4 in a list cut to three options becomes 2 and
    // is traced. A position that still fits adds no "value" entry, even if its text is now
    // different.
    Select(value_);
}

// Common path for selection changes. The result tells whether the position moved, which SetValue
// needs to decide about the event.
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
    // Listeners get value_, the clamped position, not the number the caller passed.
    if (Select(value))
        onValueChanged.Invoke(value_);
}

void Dropdown::SetValueWithoutNotify(int value) {
    Select(value);
}

bool Dropdown::IsClickable() const {
    return IsActiveAndEnabled() && interactable && !BlockedByGroup(GetTransform());
}

// True means the control accepted the pick, not that the selection moved: choosing the current
// option returns true without firing the event.
bool Dropdown::Choose(int option) {
    if (!IsClickable())
        return false;
    SetValue(option);
    return true;
}

void TextLabel::Describe(TypeBuilder<TextLabel>& type) {
    type.Purpose("Shows a line of interface text.");
    type.Field("text", &TextLabel::text_);
    type.Field("color", &TextLabel::color_);
    type.Field("fontSize", &TextLabel::fontSize);
}

void TextLabel::SetText(std::string t) {
    if (t == text_)
        return;
    text_ = std::move(t);
    // Line breaks are written as \n so that every trace entry stays one line.
    std::string shown;
    // Only the traced copy is altered; Text() still returns the real line break. Trace::Format
    // keeps a backslash as it is, so the break is not escaped twice.
    for (char c : text_)
        shown += c == '\n' ? std::string("\\n") : std::string(1, c);
    GetEngine().trace.Record("ui", Owner().Name(), "text \"" + shown + "\"");
}

void TextLabel::SetColor(const Color& c) {
    if (c == color_)
        return;
    color_ = c;
    char buf[96];
    std::snprintf(buf, sizeof buf, "text color (%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    GetEngine().trace.Record("ui", Owner().Name(), buf);
}

}  // namespace keyhole
