#pragma once
// The runtime: the one place where an engine gets its systems, in a fixed order. Every program
// that runs scenes (`keyhole play`, the test fixtures, the benchmarks) builds its engine here.
#include <memory>

#include "engine/Engine.h"

namespace keyhole {

class TypeRegistry;
class PhysicsWorld;
class InputSystem;
class InteractionManager;
class SceneManager;

/// What an engine from MakeRuntime is built with.
struct RuntimeOptions {
    /// The types the engine knows (scene files, failure reports, template copies); may be null.
    /// Must outlive the engine.
    const TypeRegistry* registry = nullptr;
};

/// The systems a runtime engine owns, in the order they run at each frame stage.
struct RuntimeSystems {
    /// 1. Input devices, actions and their callbacks (FrameStage::InputUpdate).
    InputSystem& input;
    /// 2. The Bullet world: steps and reports contacts (FrameStage::PhysicsStep).
    PhysicsWorld& physics;
    /// 3. Hover and select, the four interaction phases (FixedUpdate, DynamicUpdate,
    ///    LateUpdate, BeforeRender).
    InteractionManager& interaction;
    /// 4. Scene loads asked for during the frame, carried out at its end (FrameStage::EndOfFrame,
    ///    after the other systems).
    SceneManager& scenes;
};

/// Adds the runtime's systems to `engine` in the fixed order above. The engine must have no
/// systems yet; systems a program adds afterwards run after these at every stage.
RuntimeSystems AddRuntimeSystems(Engine& engine);

/// A new engine with every runtime system.
std::unique_ptr<Engine> MakeRuntime(const RuntimeOptions& options = {});

/// The systems of an engine built by MakeRuntime or AddRuntimeSystems.
RuntimeSystems SystemsOf(Engine& engine);

}  // namespace keyhole
