#pragma once
#include "engine/Component.h"
#include "engine/Ref.h"
#include "xr/ControllerInteractor.h"
#include "xr/Interactable.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"

namespace keyhole {

/// Makes the input-driven interactor on its scene object (a hand or a ray) select a given
/// interactable by code, and release it again. The interactor, its interaction manager and
/// its select trigger mode are taken at creation.
class ManuallySelectObject : public Component {
    KEYHOLE_COMPONENT(ManuallySelectObject)
public:
    /// The interactable to select; required.
    Ref<Interactable> interactable;

    /// Activates the interactable's scene object, switches the interactor to state-change
    /// selection and starts the selection through the interaction manager. Called from an
    /// interaction event, the selection is made when the resolution ends, in the same frame;
    /// a selection that cannot be made throws (the engine logs it as the operation's failure).
    void ManuallySelect();
    /// Ends the selection, gives the interactor back its trigger mode and deactivates the
    /// interactable's scene object.
    void ManuallyDeselect();

    void OnCreated() override;

private:
    Ref<ControllerInteractor> interactor;
    InteractionManager* interactionManager = nullptr;
    SelectActionTrigger originalTriggerType = SelectActionTrigger::State;
};

}  // namespace keyhole
