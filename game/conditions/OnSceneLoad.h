#pragma once
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"

namespace keyhole {

class Scene;

/// Fires `OnLoad` on every scene load the engine reports while the component exists, enabled
/// or not, including the load of its own scene. Components of template objects stay quiet
/// (their copies subscribe when they are created).
class OnSceneLoad : public Component {
    KEYHOLE_COMPONENT(OnSceneLoad)
public:
    /// Fired on every scene load that the engine reports.
    SceneEvent<> OnLoad;

    /// Fires `OnLoad`; the scene passed is not used.
    void PlayEvent(Scene& scene);

    void OnCreated() override;
    void OnDestroyed() override;

private:
    ScopedConnection subscription_;
};

}  // namespace keyhole
