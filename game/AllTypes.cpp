#include "game/AllTypes.h"

#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/GameTypes.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {

void RegisterAllTypes(TypeRegistry& registry) {
    RegisterEngineTypes(registry);
    RegisterPhysicsTypes(registry);
    RegisterXrTypes(registry);
    RegisterGameTypes(registry);
}

}  // namespace keyhole
