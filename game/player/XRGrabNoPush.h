#pragma once
#include <vector>

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/LayerMask.h"
#include "engine/Ref.h"
#include "engine/RefList.h"
#include "engine/physics/Collider.h"
#include "xr/GrabInteractable.h"

namespace keyhole {

/// While its grab interactable is selected, the physics layer of each of its colliders
/// ignores the layers of `environmentLayer`, scene-wide (so every object on that layer passes
/// through them meanwhile); every release clears those layer pairs. Each collider's layer is
/// read at the moment of the event.
class XRGrabNoPush : public Component {
    KEYHOLE_COMPONENT(XRGrabNoPush)
public:
    /// The physics layers the held object's layers ignore while it is held.
    LayerMask environmentLayer{0u};

    /// The numbers of the set bits of `mask`, ascending.
    static std::vector<int> GetLayersFromMask(LayerMask mask);

    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnGrabbed();
    void OnReleased();
    void SetIgnored(bool ignored);

    Ref<GrabInteractable> grab;
    RefList<Collider> colliders;
    ScopedConnection entered_;
    ScopedConnection exited_;
};

}  // namespace keyhole
