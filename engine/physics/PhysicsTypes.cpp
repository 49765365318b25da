/*
 * Hands the five physics component types to the type registry in one call; a new physics component
 * has to join this list to be registered along with them.
 */
#include "engine/physics/PhysicsTypes.h"

#include "engine/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"

namespace keyhole {

void RegisterPhysicsTypes(TypeRegistry& registry) {
    registry.Register<Collider>();
    registry.Register<BoxCollider>();
    registry.Register<SphereCollider>();
    registry.Register<CapsuleCollider>();
    registry.Register<RigidBody>();
}

}  // namespace keyhole
