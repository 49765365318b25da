/*
 * Adds the interaction layer's component classes to a caller-supplied type registry in one fixed
 * sequence, then passes that same registry on for the input action kind.
 */
#include "xr/XrTypes.h"
#include "engine/Reflection.h"
#include "xr/ControllerInteractor.h"
#include "xr/DirectInteractor.h"
#include "xr/GrabInteractable.h"
#include "xr/InputActionProperty.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/RayInteractor.h"
#include "xr/RigOrigin.h"
#include "xr/SocketInteractor.h"
#include "xr/Teleport.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole {

void RegisterXrTypes(TypeRegistry& registry) {
    // XRController derives from TrackedPoseDriver, so the base is listed first; keep that order
    // when adding types. Classes are named at compile time, so a new one needs its header included
    // above.
    registry.Register<TrackedPoseDriver>();
    registry.Register<XRController>();
    registry.Register<RigOrigin>();
    registry.Register<Interactable>();
    registry.Register<GrabInteractable>();
    registry.Register<Interactor>();
    registry.Register<ControllerInteractor>();
    registry.Register<DirectInteractor>();
    registry.Register<RayInteractor>();
    registry.Register<SocketInteractor>();
    registry.Register<TeleportationProvider>();
    registry.Register<BaseTeleportationInteractable>();
    registry.Register<TeleportationAnchor>();
    registry.Register<TeleportationArea>();
    // Not a class registration: this helper receives the registry itself and runs after the
    // component types.
    RegisterInputActionKind(registry);
}

}  // namespace keyhole
