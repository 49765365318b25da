/*
 * Traces a canvas being switched off and on by its own flag: OnDisabled records the hiding and
 * sets hiddenByFlag_, which OnEnabled clears as it records the showing.
 */
#include "engine/Canvas.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"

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
    // The first enabling, or reactivating an object whose canvas was never switched off, finds the
    // flag unset and leaves no trace.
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

}  // namespace keyhole
