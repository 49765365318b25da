#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "xr/InteractionLayerMask.h"
#include "xr/Interactor.h"

namespace keyhole {

/// Switches the interaction layer mask of the interactor on its scene object between
/// `targetLayer` and the mask it had at creation.
class SetInteractionLayer : public Component {
    KEYHOLE_COMPONENT(SetInteractionLayer)
public:
    /// The mask switched to.
    InteractionLayerMask targetLayer = InteractionLayerMask::Nothing();

    /// The interactor's mask becomes `targetLayer`.
    void SetTargetLayer();
    /// The interactor's mask becomes the one it had at creation.
    void SetOriginalLayer();
    /// `SetTargetLayer` for true, `SetOriginalLayer` for false.
    void ToggleTargetLayer(bool value);

    void OnCreated() override;

private:
    Ref<Interactor> interactor;
    InteractionLayerMask originalLayer = InteractionLayerMask::Nothing();
};

}  // namespace keyhole
