// The runtime factory: every engine gets the same systems in the same order, and components
// that need a system find it instead of adding it.
#include <gtest/gtest.h>

#include <stdexcept>

#include "engine/EngineTypes.h"
#include "engine/Log.h"
#include "engine/Reflection.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "runtime/Runtime.h"
#include "xr/GrabInteractable.h"
#include "xr/InputSystem.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {
namespace {

// One registry serves all tests of this file. It is static because engines are given its address
// and must not outlive it, and the second static makes the registration run only on the first
// call.
TypeRegistry& Types() {
    static TypeRegistry registry;
    static const bool filled = [] {
        RegisterEngineTypes(registry);
        RegisterPhysicsTypes(registry);
        RegisterXrTypes(registry);
        return true;
    }();
    (void)filled;
    return registry;
}

TEST(Runtime, AnInteractableRegistersWithTheRuntimesManager) {
    std::unique_ptr<Engine> engine = MakeRuntime({.registry = &Types()});
    const RuntimeSystems systems = SystemsOf(*engine);
    // Addresses are compared, so the references have to be the engine's own systems and not
    // copies.
    EXPECT_EQ(&systems.interaction, engine->GetSystem<InteractionManager>());
    EXPECT_EQ(&systems.physics, engine->GetSystem<PhysicsWorld>());
    EXPECT_EQ(&systems.input, engine->GetSystem<InputSystem>());
    EXPECT_EQ(&systems.scenes, engine->GetSystem<SceneManager>());
    // The count is exact, so a system added to the runtime has to be added here as well.
    EXPECT_EQ(engine->SystemCount(), 4u);
    SceneObject& cup = engine->GetScene().CreateObject("Cup");
    auto* grab = cup.AddComponent<GrabInteractable>();
    // Registration happens while the component is added, as no frame has run.
    EXPECT_TRUE(grab->IsRegistered());
}

TEST(Runtime, AComponentOnAnEngineWithoutTheSystemLogsInsteadOfAddingIt) {
    Engine engine(&Types());
    MemoryLogSink sink;
    engine.log.AddSink(&sink);
    SceneObject& cup = engine.GetScene().CreateObject("Cup");
    auto* grab = cup.AddComponent<GrabInteractable>();
    EXPECT_FALSE(grab->IsRegistered());
    // Looking for the manager must not create it as a side effect.
    EXPECT_EQ(engine.SystemCount(), 0u);
    EXPECT_TRUE(
        sink.Contains("GrabInteractable on 'Cup': the engine has no InteractionManager (engines get "
                      "their systems from MakeRuntime)"));
    // A component only logs and stays unregistered, but code that asks for a system directly gets
    // an exception.
    EXPECT_THROW(InteractionManager::Of(engine), std::logic_error);
    EXPECT_THROW(SystemsOf(engine), std::logic_error);
    // The sink is declared after the engine and so destroyed before it. Removing it keeps the log
    // from writing to a dead object during teardown.
    engine.log.RemoveSink(&sink);
}

TEST(Runtime, SystemsGoIntoAnEngineOnlyOnce) {
    Engine engine(&Types());
    AddRuntimeSystems(engine);
    EXPECT_THROW(AddRuntimeSystems(engine), std::logic_error);
}

}  // namespace
}  // namespace keyhole
