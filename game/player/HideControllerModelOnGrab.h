#pragma once
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "xr/Interactor.h"

namespace keyhole {

/// Hides a hand's model while the interactor on its scene object selects something and shows
/// it again at every select-exited. Listens from creation to destruction, enabled or not;
/// components of template objects stay unwired (their copies wire themselves).
class HandModelHider : public Component {
    KEYHOLE_COMPONENT(HandModelHider)
public:
    /// The hand model to hide while the interactor selects something; may be empty.
    Ref<SceneObject> handModel;

    void OnCreated() override;
    void OnDestroyed() override;

private:
    void OnGrab();
    void OnRelease();

    Ref<Interactor> interactor;
    ScopedConnection entered_;
    ScopedConnection exited_;
};

}  // namespace keyhole
