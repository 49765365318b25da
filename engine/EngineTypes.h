#pragma once
namespace keyhole {
class TypeRegistry;
/// Registers SceneObject, Transform and the engine's state components (rendering, audio, UI).
void RegisterEngineTypes(TypeRegistry& registry);
}  // namespace keyhole
