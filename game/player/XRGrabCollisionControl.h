#pragma once
#include <cstdint>

#include "engine/Component.h"
#include "engine/Connection.h"
#include "xr/GrabInteractable.h"

namespace keyhole {

/// While its grab interactable is selected (by a hand or a socket), puts its own scene object
/// on the physics layer named "HeldObject"; every release puts it back on the layer it had at
/// creation. Listens to the grab interactable on its scene object while enabled.
class XRGrabCollisionControl : public Component {
    KEYHOLE_COMPONENT(XRGrabCollisionControl)
public:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnGrabbed();
    void OnReleased();

    Ref<GrabInteractable> grab;
    int32_t originalLayer = 0;
    ScopedConnection entered_;
    ScopedConnection exited_;
    bool reportedMissingLayer_ = false;
};

}  // namespace keyhole
