#pragma once
// A small world for the game's component tests: an engine with every type registered, the
// physics and interaction systems, a memory log, and helpers that build keys, fuses, plugs
// and sockets and drive sockets through the interaction manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "game/AllTypes.h"
#include "runtime/Runtime.h"
#include "xr/DirectInteractor.h"
#include "xr/GrabInteractable.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/RayInteractor.h"
#include "xr/SocketInteractor.h"
#include "xr/XrTypes.h"

namespace keyhole::testing {

inline constexpr float kFrame = 1.0f / 60.0f;

/// Runs test code inside the frame: in the frame tick, in the late tick, or both.
class FrameHook : public Component {
    KEYHOLE_COMPONENT(FrameHook)
public:
    std::function<void()> onFrame;
    std::function<void()> onLate;
    void OnFrameTick() override {
        if (auto f = std::exchange(onFrame, nullptr))
            f();
    }
    void OnLateTick() override {
        if (auto f = std::exchange(onLate, nullptr))
            f();
    }
};
inline void FrameHook::Describe(TypeBuilder<FrameHook>&) {}

/// Collects what happened, in order: log lines ("log: <text>") and test-wired events.
class Journal : public LogSink {
public:
    void Write(const LogLine& line) override { entries.push_back("log: " + line.text); }
    void Note(std::string e) { entries.push_back(std::move(e)); }
    /// A listener that notes `name`.
    std::function<void()> Noter(std::string name) {
        return [this, name] { Note(name); };
    }
    int Count(const std::string& e) const {
        return static_cast<int>(std::count(entries.begin(), entries.end(), e));
    }
    std::vector<std::string> entries;
};

class GameWorld : public ::testing::Test {
protected:
    GameWorld() : engine(&Registry()) {
        engine.log.AddSink(&log);
        engine.log.AddSink(&journal);
        const RuntimeSystems systems = AddRuntimeSystems(engine);
        physics = &systems.physics;
        physics->gravity = Vec3(0.0f);
        interaction = &systems.interaction;
    }

    static const TypeRegistry& Registry() {
        static TypeRegistry registry;
        static const bool filled = [] {
            RegisterAllTypes(registry);
            registry.Register<FrameHook>();
            return true;
        }();
        (void)filled;
        return registry;
    }

    Scene& GetScene() { return engine.GetScene(); }

    /// Starts over with an empty scene and empty records.
    void Reset(const std::string& sceneName) {
        engine.NewScene(sceneName);
        hook_ = nullptr;
        journal.entries.clear();
        log.Clear();
        engine.trace.Clear();
    }

    /// A fresh spot far from every other, so that no socket's volume reaches another's objects.
    Vec3 NextSpot() { return Vec3(10.0f * static_cast<float>(++spots_), 0.0f, 0.0f); }

    SceneObject& Make(const std::string& name, Transform* parent = nullptr) {
        SceneObject& o = GetScene().CreateObject(name, parent);
        if (!parent)
            o.GetTransform().SetPosition(NextSpot());
        return o;
    }

    /// A grabbable object with a small box collider and (optionally) a rigid body.
    GrabInteractable& Grabbable(const std::string& name, bool withBody = true) {
        SceneObject& o = Make(name);
        o.AddComponent<BoxCollider>()->size = Vec3(0.05f);
        if (withBody)
            o.AddComponent<RigidBody>();
        return *o.AddComponent<GrabInteractable>();
    }

    template <class Marker>
    Marker& With(GrabInteractable& g) {
        return *g.Owner().AddComponent<Marker>();
    }

    SocketInteractor& Socket(const std::string& name) { return *Make(name).AddComponent<SocketInteractor>(); }

    /// The socket selects the object now, as when a hand lets go of it inside the socket.
    void Insert(SocketInteractor& socket, Interactable& object) { interaction->SelectEnter(socket, object); }
    /// The object is taken out of the socket and carried far away.
    void Remove(SocketInteractor& socket, Interactable& object) {
        interaction->SelectExit(socket, object);
        object.GetTransform().SetPosition(NextSpot());
    }

    /// Runs `build` inside a creation batch: every component added meanwhile gets its fields
    /// before OnCreated and OnEnabled run.
    void Batch(const std::function<void()>& build) {
        GetScene().BeginBatch();
        build();
        GetScene().EndBatch();
    }

    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.Step(kFrame);
    }

    /// Runs `fn` inside the next frame's frame ticks.
    void InFrame(std::function<void()> fn, std::function<void()> late = nullptr) {
        if (!hook_)
            hook_ = Make("Test Hook").AddComponent<FrameHook>();
        hook_->onFrame = std::move(fn);
        hook_->onLate = std::move(late);
        Step();
    }

    int Count(std::string_view text) const { return log.Count(text); }
    std::vector<std::string> Errors() const {
        std::vector<std::string> out;
        for (const auto& l : log.lines) {
            if (l.level == LogLevel::Error)
                out.push_back(l.text);
        }
        return out;
    }

    // The sinks are declared before the engine so that they outlive it.
    MemoryLogSink log;
    Journal journal;
    Engine engine;
    PhysicsWorld* physics = nullptr;
    InteractionManager* interaction = nullptr;

private:
    int spots_ = 0;
    FrameHook* hook_ = nullptr;
};

}  // namespace keyhole::testing
