/*
 * Turns a click into a trace entry and a run of onClick, provided the button can be pressed. Click
 * asks IsClickable, which builds on IsShown, so visibility, the interactable flag and canvas
 * groups are tested afresh on each click.
 */
#include "engine/Button.h"

#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/Transform.h"

namespace keyhole {

void Button::Describe(TypeBuilder<Button>& type) {
    type.Purpose("A clickable interface control that raises onClick.");
    type.Field("onClick", &Button::onClick);
    type.Field("interactable", &Button::interactable);
    type.Field("size", &Button::size)
        .Units("metres in the object's frame, before its scale: width (x) by height (y), z the depth");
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
    return IsShown() && interactable && !BlockedByCanvasGroup(GetTransform());
}

void Button::Click() {
    // A refused click returns silently, with no trace entry.
    if (!IsClickable())
        return;
    // Recorded before the listeners run, so the click comes ahead of whatever they record.
    GetEngine().trace.Record("ui", Owner().Name(), "click");
    onClick.Invoke();
}

}  // namespace keyhole
