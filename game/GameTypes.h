#pragma once
namespace keyhole {
class TypeRegistry;
/// Registers the room's own component types (keys, power, player, ...).
void RegisterGameTypes(TypeRegistry& registry);
}  // namespace keyhole
