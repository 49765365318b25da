#pragma once
// Systems: the parts of the engine the frame loop drives at fixed stages (physics, input,
// interaction).

namespace keyhole {

class Scene;

/// Moments of the frame at which systems run; see docs/architecture.md for the order.
enum class FrameStage {
    FixedUpdate,    ///< each fixed step, after components' physics ticks
    PhysicsStep,    ///< each fixed step: the physics world steps and reports contacts
    InputUpdate,    ///< once per frame, before starts and frame ticks
    DynamicUpdate,  ///< once per frame, after frame ticks
    LateUpdate,     ///< after the frame's routines and late ticks
    BeforeRender,   ///< just before the frame would be drawn
    EndOfFrame,     ///< after end-of-frame routines, before deferred destroys
};

class EngineSystem {
public:
    virtual ~EngineSystem() = default;
    virtual void OnStage(FrameStage stage) = 0;
    /// The scene is about to be replaced or torn down.
    virtual void OnSceneUnloading(Scene&) {}
};

}  // namespace keyhole
