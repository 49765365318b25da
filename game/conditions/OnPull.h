#pragma once
#include "engine/Component.h"
#include "engine/Math.h"
#include "engine/Ref.h"
#include "engine/SceneEvent.h"
#include "xr/Interactor.h"

namespace keyhole {

/// Watches an interactor from `BeginCheck` to `EndCheck` and reports when it gets further
/// than `threshold` from where the check began (`OnBegin`) and when it comes back (`OnEnd`).
class OnPull : public Component {
    KEYHOLE_COMPONENT(OnPull)
public:
    /// Distance in world units the interactor must break.
    float threshold = 1.0f;
    /// Fired when the interactor gets beyond the distance.
    SceneEvent<> OnBegin;
    /// Fired when it comes back within the distance, and by every `EndCheck`.
    SceneEvent<> OnEnd;

    /// Starts watching `interactor` from its current world position (the crossing flag is kept).
    void BeginCheck(Interactor* interactor);
    /// Stops watching and fires `OnEnd`, whatever the state; the argument is not used.
    void EndCheck(Interactor* interactor);
    /// The watch step run every frame tick: fires on each change of the crossing flag.
    void CheckPull();
    /// True when the watched interactor is strictly further than `threshold` from the start.
    bool CheckThreshold() const;

    void OnFrameTick() override;

private:
    Ref<Interactor> pullInteractor;
    Vec3 startPosition{0.0f};
    bool withinThreshold = false;
};

}  // namespace keyhole
