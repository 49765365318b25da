/*
 * Builds an engine with its four systems and finds them again later. MakeRuntime creates the
 * engine around the given registry and passes it to AddRuntimeSystems, while SystemsOf looks the
 * four up by type in an engine that exists already.
 */
#include "runtime/Runtime.h"

#include <stdexcept>

#include "engine/SceneManager.h"
#include "engine/physics/PhysicsWorld.h"
#include "xr/InputSystem.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {

RuntimeSystems AddRuntimeSystems(Engine& engine) {
    if (engine.SystemCount() != 0)
        throw std::logic_error("the runtime's systems go into an engine without systems");
    // The order of these four calls is the order the systems run in, so it must match the one
    // documented for RuntimeSystems.
    InputSystem& input = engine.AddSystem<InputSystem>(engine);
    PhysicsWorld& physics = engine.AddSystem<PhysicsWorld>(engine);
    InteractionManager& interaction = engine.AddSystem<InteractionManager>(engine);
    SceneManager& scenes = engine.AddSystem<SceneManager>(engine);
    return {input, physics, interaction, scenes};
}

std::unique_ptr<Engine> MakeRuntime(const RuntimeOptions& options) {
    auto engine = std::make_unique<Engine>(options.registry);
    AddRuntimeSystems(*engine);
    return engine;
}

RuntimeSystems SystemsOf(Engine& engine) {
    auto* input = engine.GetSystem<InputSystem>();
    auto* physics = engine.GetSystem<PhysicsWorld>();
    auto* interaction = engine.GetSystem<InteractionManager>();
    auto* scenes = engine.GetSystem<SceneManager>();
    // The result holds references, so each system must be there before its pointer is
    // dereferenced.
    if (!input || !physics || !interaction || !scenes)
        throw std::logic_error("the engine was not built by MakeRuntime");
    return {*input, *physics, *interaction, *scenes};
}

}  // namespace keyhole
