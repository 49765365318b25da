#include "engine/UI.h"

#include <algorithm>
#include <cstdio>

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

void Canvas::Describe(TypeBuilder<Canvas>& type) {
    type.Field("renderMode", &Canvas::renderMode)
        .Enum({"ScreenSpaceOverlay", "ScreenSpaceCamera", "WorldSpace"});
    type.Field("sortingOrder", &Canvas::sortingOrder);
}

void Canvas::OnEnabled() {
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
    type.Field("alpha", &CanvasGroup::alpha_).Range(0, 1);
    type.Field("interactable", &CanvasGroup::interactable);
    type.Field("blocksRaycasts", &CanvasGroup::blocksRaycasts);
    type.Operation("SetAlpha", &CanvasGroup::SetAlpha);
}

void CanvasGroup::SetAlpha(float a) {
    a = std::clamp(a, 0.0f, 1.0f);
    if (a == alpha_)
        return;
    alpha_ = a;
    char buf[32];
    std::snprintf(buf, sizeof buf, "alpha %.3f", a);
    GetEngine().trace.Record("ui", Owner().Name(), buf);
}

void Button::Describe(TypeBuilder<Button>& type) {
    type.Field("onClick", &Button::onClick);
    type.Field("interactable", &Button::interactable);
    type.Field("size", &Button::size);
    type.Operation("Click", &Button::Click);
}

bool Button::IsShown() const {
    if (!IsActiveAndEnabled())
        return false;
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        if (auto* c = t->Owner().GetComponent<Canvas>(); c && !c->IsEnabled())
            return false;
    }
    return true;
}

bool Button::IsClickable() const {
    if (!IsShown() || !interactable)
        return false;
    for (const Transform* t = &GetTransform(); t; t = t->Parent()) {
        if (auto* g = t->Owner().GetComponent<CanvasGroup>();
            g && g->IsEnabled() && (!g->interactable || g->Alpha() <= 0.0f))
            return false;
    }
    return true;
}

void Button::Click() {
    if (!IsClickable())
        return;
    GetEngine().trace.Record("ui", Owner().Name(), "click");
    onClick.Invoke();
}

void TextLabel::Describe(TypeBuilder<TextLabel>& type) {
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
