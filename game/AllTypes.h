#pragma once
namespace keyhole {
class TypeRegistry;
/// The one table of every registered type: engine, physics, interaction and game, in that
/// order. The app, the scene loader and the tests build their registry with it.
void RegisterAllTypes(TypeRegistry& registry);
}  // namespace keyhole
