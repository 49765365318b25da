#pragma once
// The interaction layer's part of the type table.

namespace keyhole {

class TypeRegistry;

/// Registers the interaction types (bases, grab interactable, interactors, teleport, rig,
/// input components). Needs the engine and physics types registered first.
void RegisterXrTypes(TypeRegistry& registry);

}  // namespace keyhole
