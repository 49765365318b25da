#include "runtime/Runtime.h"

#include <stdexcept>

#include "engine/physics/Physics.h"
#include "xr/InputSystem.h"
#include "xr/Interaction.h"

namespace keyhole {

RuntimeSystems AddRuntimeSystems(Engine& engine) {
    if (engine.SystemCount() != 0)
        throw std::logic_error("the runtime's systems go into an engine without systems");
    InputSystem& input = engine.AddSystem<InputSystem>(engine);
    PhysicsWorld& physics = engine.AddSystem<PhysicsWorld>(engine);
    InteractionManager& interaction = engine.AddSystem<InteractionManager>(engine);
    return {input, physics, interaction};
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
    if (!input || !physics || !interaction)
        throw std::logic_error("the engine was not built by MakeRuntime");
    return {*input, *physics, *interaction};
}

}  // namespace keyhole
