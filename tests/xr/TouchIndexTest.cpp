// The touch tests' broad phase: what hands and sockets touch during a frame's resolution
// (through the grid) is exactly what the test of every interactable finds, for every kind
// of volume and collider, rotated, scaled, far away, huge, switched off or missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "tests/support/XrWorld.h"
#include "xr/InteractionManager.h"
#include "xr/InteractorTouch.h"
#include "xr/SocketInteractor.h"
#include "xr/TouchIndex.h"

namespace keyhole::test {
namespace {

enum class Volume { Radius, Sphere, Box, Capsule };

class TouchIndexTest : public ::testing::TestWithParam<Volume> {
protected:
    XrWorld world;
};

std::vector<Interactable*> Sorted(std::vector<Interactable*> v) {
    std::sort(v.begin(), v.end());
    return v;
}

TEST_P(TouchIndexTest, HoversExactlyWhatTheTestOfEveryInteractableFinds) {
    Scene& s = world.GetScene();
    std::mt19937 rng(17);
    std::uniform_real_distribution<float> pos(-1.0f, 1.0f), unit(0.0f, 1.0f);
    s.BeginBatch();
    for (int k = 0; k < 150; ++k) {
        SceneObject& o = s.CreateObject("Item " + std::to_string(k));
        o.GetTransform().SetPosition({pos(rng), 1.0f + 0.3f * pos(rng), pos(rng)});
        o.GetTransform().SetRotation(
            glm::angleAxis(3.0f * unit(rng), glm::normalize(Vec3(pos(rng), 1, pos(rng)))));
        o.GetTransform().SetLocalScale(Vec3(0.5f + unit(rng)));
        switch (k % 6) {
            case 0:
                o.AddComponent<BoxCollider>()->size = Vec3(0.02f + 0.2f * unit(rng), 0.05f, 0.1f);
                break;
            case 1:
                o.AddComponent<SphereCollider>()->radius = 0.01f + 0.1f * unit(rng);
                break;
            case 2: {
                auto* c = o.AddComponent<CapsuleCollider>();
                c->radius = 0.02f;
                c->height = 0.3f * unit(rng) + 0.05f;
                c->direction = CapsuleDirection::X;
                c->center = Vec3(0.1f, 0.0f, 0.0f);
                break;
            }
            case 3:
                break;  // no collider: its position is what touches
            case 4:
                o.AddComponent<BoxCollider>()->SetEnabled(false);  // switched off: position again
                break;
            case 5:
                if (k == 5)
                    o.AddComponent<BoxCollider>()->size = Vec3(30.0f, 0.01f, 0.01f);  // spans many cells
                else
                    o.AddComponent<SphereCollider>()->center = Vec3(0.3f, 0.0f, 0.0f);
                break;
        }
        o.AddComponent<GrabInteractable>();
    }
    SceneObject& hand = s.CreateObject("Hand");
    switch (GetParam()) {
        case Volume::Radius:
            break;
        case Volume::Sphere: {
            auto* c = hand.AddComponent<SphereCollider>();
            c->isTrigger = true;
            c->radius = 0.08f;
            break;
        }
        case Volume::Box: {
            auto* c = hand.AddComponent<BoxCollider>();
            c->isTrigger = true;
            c->size = Vec3(0.2f, 0.05f, 0.1f);
            break;
        }
        case Volume::Capsule: {
            auto* c = hand.AddComponent<CapsuleCollider>();
            c->isTrigger = true;
            c->radius = 0.04f;
            c->height = 0.3f;
            break;
        }
    }
    auto* direct = hand.AddComponent<DirectInteractor>();
    direct->touchRadius = 0.1f;
    s.EndBatch();

    size_t touched = 0;
    for (int frame = 0; frame < 120; ++frame) {
        hand.GetTransform().SetPositionAndRotation(
            {pos(rng), 1.0f + 0.3f * pos(rng), pos(rng)},
            glm::angleAxis(3.0f * unit(rng), glm::normalize(Vec3(1, pos(rng), pos(rng)))));
        world.Step();
        std::vector<Interactable*> all;
        CollectTouching(*direct, *world.manager, direct->GetAttachTransform().Position(), direct->touchRadius,
                        false, all);
        ASSERT_EQ(Sorted(direct->InteractablesHovered()), Sorted(all)) << "frame " << frame;
        touched += all.size();
    }
    EXPECT_GT(touched, 60u);  // the walk touches things, so the comparison means something
}

INSTANTIATE_TEST_SUITE_P(Volumes, TouchIndexTest,
                         ::testing::Values(Volume::Radius, Volume::Sphere, Volume::Box, Volume::Capsule));

// Something moved by a listener in the middle of the resolution is seen by the interactors
// after it: the grid is rebuilt when the scene changed.
TEST(TouchIndexRebuildTest, AMoveDuringTheResolutionIsSeenByTheNextInteractor) {
    XrWorld world;
    GrabInteractable& box = world.MakeBox("Box", {5.0f, 1.0f, 0.0f});
    box.Owner().GetComponent<RigidBody>()->SetKinematic(true);
    // The probe resolves first and hovers the box; its listener moves the box to the hand,
    // which resolves next in the same frame.
    SceneObject& probeObject = world.GetScene().CreateObject("Probe");
    probeObject.GetTransform().SetPosition({5.0f, 1.0f, 0.0f});
    probeObject.AddComponent<DirectInteractor>()->touchRadius = 0.2f;
    SceneObject& handObject = world.GetScene().CreateObject("Hand");
    handObject.GetTransform().SetPosition({0.0f, 1.0f, 3.0f});
    auto* hand = handObject.AddComponent<DirectInteractor>();
    hand->touchRadius = 0.1f;
    auto moved = box.hoverEntered.Connect([&](const HoverEnterEventArgs&) {
        box.GetTransform().SetPosition({0.0f, 1.0f, 3.0f});
    });
    world.Step();
    EXPECT_EQ(hand->InteractablesHovered(), std::vector<Interactable*>{&box});
}

// Listeners of a probe that resolves first move, switch off and switch on interactables and
// their colliders in the middle of the resolution; the hand that resolves after it hovers
// exactly what the test of every interactable finds once the frame is over.
TEST(TouchIndexRebuildTest, ChangesDuringTheResolutionAreSeenExactlyByTheInteractorsAfter) {
    XrWorld world;
    Scene& s = world.GetScene();
    std::mt19937 rng(5);
    std::uniform_real_distribution<float> pos(-0.4f, 0.4f), unit(0.0f, 1.0f);
    SceneObject& probeObject = s.CreateObject("Probe");
    auto* probe = probeObject.AddComponent<DirectInteractor>();
    probe->touchRadius = 100.0f;  // hovers everything, so every listener runs each frame
    SceneObject& handObject = s.CreateObject("Hand");
    auto* hand = handObject.AddComponent<DirectInteractor>();
    hand->touchRadius = 0.15f;
    std::vector<GrabInteractable*> items;
    std::vector<ScopedConnection> listeners;
    for (int k = 0; k < 60; ++k) {
        SceneObject& o = s.CreateObject("Item " + std::to_string(k));
        o.GetTransform().SetPosition({pos(rng), 1.0f + pos(rng), pos(rng)});
        Collider* c = nullptr;
        if (k % 3 == 0)
            c = o.AddComponent<SphereCollider>();
        else if (k % 3 == 1)
            c = o.AddComponent<BoxCollider>();
        auto* g = o.AddComponent<GrabInteractable>();
        items.push_back(g);
        listeners.push_back(g->hoverEntered.Connect([&, g, c](const HoverEnterEventArgs& args) {
            if (args.interactorObject != probe)
                return;
            const float roll = unit(rng);
            if (roll < 0.3f)
                g->GetTransform().SetPosition({pos(rng), 1.0f + pos(rng), pos(rng)});
            else if (roll < 0.4f && c)
                c->SetEnabled(!c->IsEnabled());
            else if (roll < 0.45f)
                g->GetTransform().SetLocalScale(Vec3(0.5f + 3.0f * unit(rng)));
        }));
    }
    size_t touched = 0;
    for (int frame = 0; frame < 80; ++frame) {
        handObject.GetTransform().SetPosition({pos(rng), 1.0f + pos(rng), pos(rng)});
        // Unhovered, the probe hovers everything again in the next resolution.
        world.manager->CancelInteractorHover(*probe);
        world.Step();
        std::vector<Interactable*> all;
        CollectTouching(*hand, *world.manager, hand->GetAttachTransform().Position(), hand->touchRadius,
                        false, all);
        ASSERT_EQ(Sorted(hand->InteractablesHovered()), Sorted(all)) << "frame " << frame;
        touched += all.size();
    }
    EXPECT_GT(touched, 40u);
}

// A move in the middle of a resolution computes again the reach of what moved only, not of
// every interactable.
TEST(TouchIndexRebuildTest, AMoveDuringTheResolutionComputesOnlyTheMovedReachAgain) {
    XrWorld world;
    Scene& s = world.GetScene();
    SceneObject& probeObject = s.CreateObject("Probe");
    probeObject.GetTransform().SetPosition({5.0f, 1.0f, 0.0f});
    probeObject.AddComponent<DirectInteractor>()->touchRadius = 0.2f;
    SceneObject& handObject = s.CreateObject("Hand");
    handObject.GetTransform().SetPosition({0.0f, 1.0f, 3.0f});
    auto* hand = handObject.AddComponent<DirectInteractor>();
    hand->touchRadius = 0.1f;
    for (int k = 0; k < 20; ++k) {
        SceneObject& o = s.CreateObject("Item " + std::to_string(k));
        o.GetTransform().SetPosition({-5.0f - k, 1.0f, 0.0f});
        o.AddComponent<BoxCollider>();
        o.AddComponent<GrabInteractable>();
    }
    SceneObject& boxObject = s.CreateObject("Box");
    boxObject.GetTransform().SetPosition({5.0f, 1.0f, 0.0f});
    boxObject.AddComponent<BoxCollider>()->size = Vec3(0.1f);
    auto* box = boxObject.AddComponent<GrabInteractable>();
    const TouchIndex* index = nullptr;
    TouchIndex::Work before;
    auto moved = box->hoverEntered.Connect([&](const HoverEnterEventArgs&) {
        if (index)
            return;  // the hand's hover, after the move
        index = world.manager->ResolvingTouchIndex();
        before = index->DoneSoFar();
        boxObject.GetTransform().SetPosition({0.0f, 1.0f, 3.0f});
    });
    world.Step();
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(hand->InteractablesHovered(), std::vector<Interactable*>{box});
    EXPECT_EQ(index->DoneSoFar().reaches - before.reaches, 1u);
}

// Collider fields written from code between frames (no pose change, nothing switched)
// count from the next resolution on, for every kind of collider.
TEST(TouchIndexRebuildTest, ColliderFieldsWrittenBetweenFramesCountAtTheNextResolution) {
    struct Case {
        const char* name;
        std::function<Collider*(SceneObject&)> add;
        std::function<void(Collider&)> grow;
    };
    const Case cases[] = {
        {"box size", [](SceneObject& o) { return o.AddComponent<BoxCollider>(); },
         [](Collider& c) { static_cast<BoxCollider&>(c).size = Vec3(2.0f); }},
        {"box centre", [](SceneObject& o) { return o.AddComponent<BoxCollider>(); },
         [](Collider& c) { c.center = Vec3(0.0f, 0.0f, 0.9f); }},
        {"sphere radius", [](SceneObject& o) { return o.AddComponent<SphereCollider>(); },
         [](Collider& c) { static_cast<SphereCollider&>(c).radius = 1.0f; }},
        {"capsule height", [](SceneObject& o) { return o.AddComponent<CapsuleCollider>(); },
         [](Collider& c) {
             auto& capsule = static_cast<CapsuleCollider&>(c);
             capsule.direction = CapsuleDirection::Z;
             capsule.height = 2.0f;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XrWorld world;
        SceneObject& itemObject = world.GetScene().CreateObject("Item");
        itemObject.GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
        Collider* collider = c.add(itemObject);
        if (auto* box = collider->As<BoxCollider>())
            box->size = Vec3(0.1f);
        if (auto* sphere = collider->As<SphereCollider>())
            sphere->radius = 0.05f;
        if (auto* capsule = collider->As<CapsuleCollider>()) {
            capsule->radius = 0.05f;
            capsule->height = 0.1f;
        }
        auto* item = itemObject.AddComponent<GrabInteractable>();
        SceneObject& handObject = world.GetScene().CreateObject("Hand");
        handObject.GetTransform().SetPosition({0.0f, 1.0f, 0.9f});
        auto* hand = handObject.AddComponent<DirectInteractor>();
        hand->touchRadius = 0.05f;
        world.Step();
        world.Step();
        EXPECT_TRUE(hand->InteractablesHovered().empty());
        c.grow(*collider);
        world.Step();
        EXPECT_EQ(hand->InteractablesHovered(), std::vector<Interactable*>{item});
    }
}

// The hand's own trigger collider is its touch volume: one added, switched to a plain
// collider, back to a trigger, or destroyed after the first frames counts from the next frame.
TEST(TouchIndexRebuildTest, TheInteractorsOwnTriggerFollowsItsObjectsColliders) {
    XrWorld world;
    SceneObject& itemObject = world.GetScene().CreateObject("Item");
    itemObject.GetTransform().SetPosition({0.5f, 1.0f, 0.0f});
    itemObject.AddComponent<BoxCollider>()->size = Vec3(0.1f);
    auto* item = itemObject.AddComponent<GrabInteractable>();
    SceneObject& handObject = world.GetScene().CreateObject("Hand");
    handObject.GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
    auto* hand = handObject.AddComponent<DirectInteractor>();
    hand->touchRadius = 0.01f;
    const std::vector<Interactable*> none, touched{item};
    world.Step();
    EXPECT_EQ(hand->InteractablesHovered(), none);
    auto* trigger = handObject.AddComponent<SphereCollider>();
    trigger->isTrigger = true;
    trigger->radius = 1.0f;
    world.Step();
    EXPECT_EQ(hand->InteractablesHovered(), touched);
    trigger->isTrigger = false;
    world.Step();
    EXPECT_EQ(hand->InteractablesHovered(), none);
    trigger->isTrigger = true;
    world.Step();
    EXPECT_EQ(hand->InteractablesHovered(), touched);
    world.GetScene().Destroy(*trigger);
    world.Step();
    world.Step();
    EXPECT_EQ(hand->InteractablesHovered(), none);
}

// A free 10 cm box that sockets take.
SceneObject& GrabbableBox(Scene& s, const std::string& name, const Vec3& position) {
    SceneObject& o = s.CreateObject(name);
    o.GetTransform().SetPosition(position);
    s.BeginBatch();
    o.AddComponent<BoxCollider>()->size = Vec3(0.1f);
    o.AddComponent<GrabInteractable>();
    s.EndBatch();
    return o;
}

// An empty socket that found nothing is passed over in later resolutions, and takes part
// again as soon as anything its touch test depends on changes: what it finds is what a
// full resolution would find.
TEST(IdleSocketTest, AnIdleSocketIsPassedOverUntilWhatItsTouchTestReadsChanges) {
    struct Case {
        const char* name;
        std::function<void(XrWorld&, SocketInteractor&, SceneObject& box)> change;
    };
    const Case cases[] = {
        {"the object moved into its reach",
         [](XrWorld&, SocketInteractor&, SceneObject& box) {
             box.GetTransform().SetPosition({0.05f, 1.0f, 0.0f});
         }},
        {"the socket moved onto the object",
         [](XrWorld&, SocketInteractor& socket, SceneObject&) {
             socket.GetTransform().SetPosition({1.0f, 1.0f, 0.0f});
         }},
        {"the socket's parent moved",
         [](XrWorld&, SocketInteractor& socket, SceneObject&) {
             socket.GetTransform().Parent()->Translate({1.0f, 0.0f, 0.0f}, true);
         }},
        {"its radius was written from code",
         [](XrWorld&, SocketInteractor& socket, SceneObject&) { socket.socketRadius = 1.5f; }},
        {"its attach point was set from code",
         [](XrWorld& world, SocketInteractor& socket, SceneObject&) {
             SceneObject& point = world.GetScene().CreateObject("Point");
             point.GetTransform().SetPosition({1.0f, 1.0f, 0.0f});
             socket.attachTransform = &point.GetTransform();
         }},
        {"a trigger collider was added to it",
         [](XrWorld&, SocketInteractor& socket, SceneObject&) {
             auto* trigger = socket.Owner().AddComponent<SphereCollider>();
             trigger->isTrigger = true;
             trigger->radius = 1.5f;
         }},
        {"it was switched off, the object moved into its reach, and it was switched on",
         [](XrWorld&, SocketInteractor& socket, SceneObject& box) {
             socket.SetEnabled(false);
             box.GetTransform().SetPosition({0.05f, 1.0f, 0.0f});
             socket.SetEnabled(true);
         }},
        {"a new object appeared in its reach",
         [](XrWorld& world, SocketInteractor&, SceneObject&) {
             GrabbableBox(world.GetScene(), "New Box", {0.0f, 1.02f, 0.0f});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        XrWorld world;
        Scene& s = world.GetScene();
        SceneObject& base = s.CreateObject("Base");
        base.GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
        SceneObject& socketObject = s.CreateObject("Socket", &base.GetTransform());
        auto* socket = socketObject.AddComponent<SocketInteractor>();
        socket->socketRadius = 0.1f;
        SceneObject& box = GrabbableBox(s, "Box", {1.0f, 1.0f, 0.0f});
        world.Step(2);
        const InteractionManager::Work before = world.manager->DoneSoFar();
        world.Step(3);
        ASSERT_FALSE(socket->HasSelection());
        EXPECT_EQ(world.manager->DoneSoFar().resolved, before.resolved);
        EXPECT_EQ(world.manager->DoneSoFar().skipped, before.skipped + 3);
        c.change(world, *socket, box);
        world.Step();
        EXPECT_TRUE(socket->HasSelection());
    }
}

// A socket switched off while idle (a panel losing power) keeps its record and is passed
// over again when it is switched back on with nothing changed.
TEST(IdleSocketTest, AnIdleSocketSwitchedOffAndOnAgainIsStillPassedOver) {
    XrWorld world;
    Scene& s = world.GetScene();
    SceneObject& socketObject = s.CreateObject("Socket");
    socketObject.GetTransform().SetPosition({0.0f, 1.0f, 0.0f});
    auto* socket = socketObject.AddComponent<SocketInteractor>();
    SceneObject& box = GrabbableBox(s, "Box", {1.0f, 1.0f, 0.0f});
    world.Step(2);
    const InteractionManager::Work before = world.manager->DoneSoFar();
    socket->SetEnabled(false);
    world.Step();
    socket->SetEnabled(true);
    world.Step();
    EXPECT_EQ(world.manager->DoneSoFar().resolved, before.resolved);
    EXPECT_EQ(world.manager->DoneSoFar().skipped, before.skipped + 1);
    box.GetTransform().SetPosition({0.0f, 1.05f, 0.0f});
    world.Step();
    EXPECT_TRUE(socket->HasSelection());
}

}  // namespace
}  // namespace keyhole::test
