/*
 * Finds the canvas on its own object at creation, sets its visibility at start and flips it on
 * request.
 */
#include "game/actions/ToggleInterface.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void ToggleInterface::Describe(TypeBuilder<ToggleInterface>& type) {
    type.Purpose("Shows and hides the canvas on its object.");
    type.Field("enableOnStart", &ToggleInterface::enableOnStart).Tooltip("Sets canvas starting visibility");
    type.Field("canvas", &ToggleInterface::canvas).ReadOnly();
    type.Operation("Toggle", &ToggleInterface::Toggle);
}

void ToggleInterface::OnCreated() {
    canvas = GetComponent<Canvas>();
}

void ToggleInterface::OnStarted() {
    canvas->SetEnabled(enableOnStart);
}

// Flips the canvas's own flag, not a stored copy, so a change made elsewhere is taken into
// account.
void ToggleInterface::Toggle() {
    Canvas& c = *canvas;
    c.SetEnabled(!c.IsEnabled());
}

}  // namespace keyhole
