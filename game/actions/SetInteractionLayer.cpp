/*
 * Writes one of two masks to an interactor: the configured target or the one recorded by
 * OnCreated. The recorded mask is taken once, so a mask that other code sets later is not brought
 * back by SetOriginalLayer.
 */
#include "game/actions/SetInteractionLayer.h"

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void SetInteractionLayer::Describe(TypeBuilder<SetInteractionLayer>& type) {
    type.Purpose(
        "Switches the interaction layer mask of the interactor on its object between targetLayer and its "
        "own.");
    type.Field("targetLayer", &SetInteractionLayer::targetLayer).Tooltip("The layer that's switched to");
    type.Field("interactor", &SetInteractionLayer::interactor).ReadOnly();
    type.Field("originalLayer", &SetInteractionLayer::originalLayer).ReadOnly();
    type.Operation("SetTargetLayer", &SetInteractionLayer::SetTargetLayer);
    type.Operation("SetOriginalLayer", &SetInteractionLayer::SetOriginalLayer);
    type.Operation("ToggleTargetLayer", &SetInteractionLayer::ToggleTargetLayer);
}

void SetInteractionLayer::OnCreated() {
    interactor = GetComponent<Interactor>();
    // An object without an interactor gets through creation with `originalLayer` still at Nothing;
    // the switching operations need an interactor to write to.
    if (interactor)
        originalLayer = interactor->interactionLayers;
}

void SetInteractionLayer::SetTargetLayer() {
    interactor->interactionLayers = targetLayer;
}

void SetInteractionLayer::SetOriginalLayer() {
    interactor->interactionLayers = originalLayer;
}

// Takes the wanted state and does not flip the current one, so repeated calls with the same value
// have the same result.
void SetInteractionLayer::ToggleTargetLayer(bool value) {
    if (value)
        SetTargetLayer();
    else
        SetOriginalLayer();
}

}  // namespace keyhole
