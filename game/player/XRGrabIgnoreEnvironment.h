#pragma once

#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/RefList.h"
#include "engine/physics/Collider.h"
#include "xr/GrabInteractable.h"

namespace keyhole {

/// While its grab interactable is selected, its colliders ignore the colliders of every
/// scene object tagged "Environment" (sockets' colliders excepted), as gathered at creation;
/// every release clears those pair flags again.
class XRGrabIgnoreEnvironment : public Component {
    KEYHOLE_COMPONENT(XRGrabIgnoreEnvironment)
public:
    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    void OnGrabbed();
    void OnReleased();
    void SetIgnored(bool ignored);

    Ref<GrabInteractable> grab;
    RefList<Collider> grabColliders;
    RefList<Collider> environmentColliders;
    ScopedConnection entered_;
    ScopedConnection exited_;
};

}  // namespace keyhole
