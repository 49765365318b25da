/*
 * Fills the caller's registry in place by running the four group registrations in a fixed order,
 * with the game's own types last.
 */
#include "game/AllTypes.h"

#include "engine/EngineTypes.h"
#include "engine/TypeRegistry.h"
#include "engine/physics/PhysicsTypes.h"
#include "game/GameTypes.h"
#include "xr/XrTypes.h"

namespace keyhole {

void RegisterAllTypes(TypeRegistry& registry) {
    RegisterEngineTypes(registry);
    RegisterPhysicsTypes(registry);
    RegisterXrTypes(registry);
    RegisterGameTypes(registry);
}

}  // namespace keyhole
