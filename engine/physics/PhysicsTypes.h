#pragma once
// Registration of the physics components with the type registry.

namespace keyhole {

class TypeRegistry;

/// Registers the physics component types.
void RegisterPhysicsTypes(TypeRegistry& registry);

}  // namespace keyhole
