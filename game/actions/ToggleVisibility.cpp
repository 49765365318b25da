/*
 * Flips the enabled flag of the renderer that OnCreated finds on the same object, so Toggle needs
 * that lookup to have run and found one.
 */
#include "game/actions/ToggleVisibility.h"

#include "engine/Reflection.h"

namespace keyhole {

void ToggleVisibility::Describe(TypeBuilder<ToggleVisibility>& type) {
    type.Purpose("Shows or hides what the renderer on its own object draws.");
    type.Field("currentRenderer", &ToggleVisibility::currentRenderer).ReadOnly();
    type.Operation("Toggle", &ToggleVisibility::Toggle);
}

void ToggleVisibility::OnCreated() {
    currentRenderer = GetComponent<Renderer>();
}

void ToggleVisibility::Toggle() {
    currentRenderer->SetEnabled(!currentRenderer->IsEnabled());
}

}  // namespace keyhole
