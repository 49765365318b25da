#pragma once
// A small VR world for tests: an engine with the engine, physics and interaction types,
// the physics, input and interaction systems, a memory log, and builders for a rig (head,
// two hands with direct interactors and rays), a floor, grabbable boxes and sockets.
// Frames run at a fixed 1/60 s.
#include <memory>
#include <string>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "runtime/Runtime.h"
#include "xr/DirectInteractor.h"
#include "xr/GrabInteractable.h"
#include "xr/InputSystem.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/Player.h"
#include "xr/RayInteractor.h"
#include "xr/RigOrigin.h"
#include "xr/SocketInteractor.h"
#include "xr/Teleport.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"
#include "xr/XRNode.h"
#include "xr/XrTypes.h"

namespace keyhole::test {

struct XrHand {
    SceneObject* object = nullptr;
    XRController* controller = nullptr;
    DirectInteractor* direct = nullptr;
    /// On a child object ("Left Ray" / "Right Ray"); inactive unless the rig was made with rays.
    SceneObject* rayObject = nullptr;
    RayInteractor* ray = nullptr;
};

struct XrRig {
    SceneObject* root = nullptr;
    RigOrigin* origin = nullptr;
    TeleportationProvider* provider = nullptr;
    SceneObject* head = nullptr;
    XrHand left, right;
    XrHand& Of(Hand h) { return h == Hand::Left ? left : right; }
};

class XrWorld {
public:
    static constexpr float kFrame = 1.0f / 60.0f;
    /// Head height the rig is built with (metres above the rig's origin).
    static constexpr float kHeadHeight = 1.6f;
    /// Radius of the hands' trigger spheres (metres).
    static constexpr float kHandRadius = 0.05f;

    XrWorld() : engine(&registry) {
        RegisterEngineTypes(registry);
        RegisterPhysicsTypes(registry);
        RegisterXrTypes(registry);
        engine.log.AddSink(&log);
        const RuntimeSystems systems = AddRuntimeSystems(engine);
        physics = &systems.physics;
        input = &systems.input;
        manager = &systems.interaction;
    }
    ~XrWorld() {
        player_.reset();
        engine.log.RemoveSink(&log);
    }

    TypeRegistry registry;
    Engine engine;
    MemoryLogSink log;
    PhysicsWorld* physics = nullptr;
    InputSystem* input = nullptr;
    InteractionManager* manager = nullptr;

    Scene& GetScene() { return engine.GetScene(); }

    /// Runs `frames` frames of 1/60 s.
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            engine.Step(kFrame);
    }

    /// A rig at `position`: head at kHeadHeight looking along +Z, the left hand at
    /// (-0.2, 1.2, 0.3) and the right at (0.2, 1.2, 0.3) in rig space, each with a controller,
    /// a trigger sphere, a direct interactor and a ray child (active when `rays`). Also a
    /// teleportation provider on the rig, and the player, connected to the three devices.
    XrRig& MakeRig(const Vec3& position = Vec3{0.0f}, bool rays = false) {
        Scene& s = GetScene();
        rig_ = XrRig{};
        rig_.root = &s.CreateObject("XR Origin");
        rig_.root->GetTransform().SetPosition(position);
        rig_.head = &s.CreateObject("Main Camera", &rig_.root->GetTransform());
        rig_.head->GetTransform().SetLocalPosition({0.0f, kHeadHeight, 0.0f});
        rig_.head->AddComponent<TrackedPoseDriver>()->trackedNode = XRNode::Head;
        s.BeginBatch();
        rig_.origin = rig_.root->AddComponent<RigOrigin>();
        rig_.origin->camera = rig_.head;
        rig_.provider = rig_.root->AddComponent<TeleportationProvider>();
        s.EndBatch();
        MakeHand(rig_.left, "Left Hand", XRNode::LeftHand, {-0.2f, 1.2f, 0.3f}, rays);
        MakeHand(rig_.right, "Right Hand", XRNode::RightHand, {0.2f, 1.2f, 0.3f}, rays);
        player_ = std::make_unique<Player>(engine);
        return rig_;
    }
    XrRig& Rig() { return rig_; }
    Player& GetPlayer() { return *player_; }

    /// A static floor whose top is at y = 0.
    SceneObject& MakeFloor() {
        SceneObject& f = GetScene().CreateObject("Floor");
        f.GetTransform().SetPosition({0.0f, -0.5f, 0.0f});
        f.AddComponent<BoxCollider>()->size = Vec3{40.0f, 1.0f, 40.0f};
        return f;
    }

    /// A box of edge `size` with a rigid body and a grab interactable at `position`.
    GrabInteractable& MakeBox(const std::string& name, const Vec3& position, float size = 0.1f) {
        Scene& s = GetScene();
        SceneObject& o = s.CreateObject(name);
        o.GetTransform().SetPosition(position);
        s.BeginBatch();
        o.AddComponent<BoxCollider>()->size = Vec3{size};
        o.AddComponent<RigidBody>();
        GrabInteractable* g = o.AddComponent<GrabInteractable>();
        s.EndBatch();
        return *g;
    }

    /// A socket interactor with a sphere volume of `radius` at `position` (no collider of
    /// its own), optionally starting with an object.
    SocketInteractor& MakeSocket(const std::string& name, const Vec3& position, float radius = 0.1f,
                                 GrabInteractable* starting = nullptr) {
        Scene& s = GetScene();
        SceneObject& o = s.CreateObject(name);
        o.GetTransform().SetPosition(position);
        s.BeginBatch();
        SocketInteractor* sock = o.AddComponent<SocketInteractor>();
        sock->socketRadius = radius;
        sock->startingSelectedInteractable = starting;
        s.EndBatch();
        return *sock;
    }

private:
    void MakeHand(XrHand& h, const std::string& name, XRNode node, const Vec3& local, bool rays) {
        Scene& s = GetScene();
        h.object = &s.CreateObject(name, &rig_.root->GetTransform());
        h.object->GetTransform().SetLocalPosition(local);
        s.BeginBatch();
        h.controller = h.object->AddComponent<XRController>();
        h.controller->trackedNode = node;
        auto* sphere = h.object->AddComponent<SphereCollider>();
        sphere->isTrigger = true;
        sphere->radius = kHandRadius;
        h.direct = h.object->AddComponent<DirectInteractor>();
        s.EndBatch();
        const std::string rayName = node == XRNode::LeftHand ? "Left Ray" : "Right Ray";
        h.rayObject = &s.CreateObject(rayName, &h.object->GetTransform());
        h.rayObject->SetActive(rays);
        h.ray = h.rayObject->AddComponent<RayInteractor>();
    }

    XrRig rig_;
    std::unique_ptr<Player> player_;
};

}  // namespace keyhole::test
