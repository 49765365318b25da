// How held objects collide: the held-object layer, ignoring the environment and not pushing
// chosen layers — shown with real bodies moved by a hand through walls and crates.
#include <string>
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/player/XRGrabCollisionControl.h"
#include "game/player/XRGrabIgnoreEnvironment.h"
#include "game/player/XRGrabNoPush.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// Moves real bodies against each other, so the tests see the effect of a component and not just
// its settings. Objects are placed at a height of one and carried along +x, where walls or crates
// wait at x = 0.5.
class GrabPhysics : public GameWorld {
protected:
    GrabPhysics() {
        Reset("grab physics");
        engine.settings.tags = {"Untagged", "Environment"};
        engine.settings.layerNames[8] = "HeldObject";
        engine.settings.layerNames[10] = "Environment";
    }

    /// A hand (direct interactor) at `at` that keeps what code makes it select (no controller
    /// input changes state).
    DirectInteractor& Hand(const Vec3& at) {
        SceneObject& o = GetScene().CreateObject("Hand");
        o.GetTransform().SetPosition(at);
        auto* hand = o.AddComponent<DirectInteractor>();
        hand->selectActionTrigger = SelectActionTrigger::StateChange;
        return *hand;
    }

    /// A 0.1 m box that a hand moves by velocity (so walls really stop it), built in one
    /// batch with the adjustments `add` puts on it.
    GrabInteractable& Box(const std::string& name, const Vec3& at,
                          const std::function<void(SceneObject&)>& add) {
        GrabInteractable* grab = nullptr;
        Batch([&] {
            SceneObject& o = GetScene().CreateObject(name);
            o.GetTransform().SetPosition(at);
            o.AddComponent<BoxCollider>()->size = Vec3(0.1f);
            o.AddComponent<RigidBody>();
            grab = o.AddComponent<GrabInteractable>();
            grab->movementType = GrabInteractable::MovementType::VelocityTracking;
            // Runs inside the batch, so a layer or component added here is in place when the
            // object comes to life. The layer test depends on this: the layer set here is the one
            // restored on release.
            add(o);
        });
        return *grab;
    }

    // The wall is 0.1 thick along x. At x = 0.5 it fills 0.45 to 0.55, and a box 0.1 wide touches
    // it with its centre at 0.40 from the near side or 0.60 from the far side.
    SceneObject& Wall(const Vec3& at, const std::string& tag) {
        SceneObject& wall = GetScene().CreateObject("Wall");
        wall.SetTag(tag);
        wall.GetTransform().SetPosition(at);
        wall.AddComponent<BoxCollider>()->size = Vec3(0.1f, 2.0f, 2.0f);
        return wall;
    }

    /// The hand takes the box and sweeps 1 m along +x over 60 frames.
    void CarryAcross(DirectInteractor& hand, GrabInteractable& box) {
        interaction->SelectEnter(hand, box);
        for (int i = 0; i < 60; ++i) {
            hand.GetTransform().SetPosition(hand.GetTransform().Position() + Vec3(1.0f / 60.0f, 0.0f, 0.0f));
            Step();
        }
    }
};

// Passing takes both the component and the tag: leaving out either one must leave the wall solid.
TEST_F(GrabPhysics, AHeldObjectPassesTheEnvironmentAndMeetsItAgainAfterRelease) {
    struct Case {
        bool withComponent;
        std::string wallTag;
        bool passes;
    };
    const std::vector<Case> cases = {
        {true, "Environment", true}, {false, "Environment", false}, {true, "Untagged", false}};
    for (const Case& c : cases) {
        Reset("wall");
        engine.settings.tags = {"Untagged", "Environment"};
        Wall(Vec3(0.5f, 1.0f, 0.0f), c.wallTag);
        DirectInteractor& hand = Hand(Vec3(0.0f, 1.0f, 0.0f));
        GrabInteractable& box = Box("Box", Vec3(0.0f, 1.0f, 0.0f), [&](SceneObject& o) {
            if (c.withComponent)
                o.AddComponent<XRGrabIgnoreEnvironment>();
        });
        CarryAcross(hand, box);
        const float x = box.GetTransform().Position().x;
        // A stopped box stays near 0.40, while one that passed follows the hand towards 1.0, so
        // 0.6 tells the two apart.
        EXPECT_EQ(x > 0.6f, c.passes)
            << "tag " << c.wallTag << " component " << c.withComponent << ": x " << x;
        if (!c.passes)
            continue;
        // Released back inside the wall's reach, it is pushed out again: the pair collides.
        interaction->SelectExit(hand, box);
        // The box is now beyond the wall and is sent back towards it. Its centre must stay past
        // the far face at 0.55, which shows that release made the pair collide again.
        box.Body()->SetVelocity(Vec3(-1.0f, 0.0f, 0.0f));
        Step(60);
        EXPECT_GT(box.GetTransform().Position().x, 0.55f) << "stopped by the wall on its way back";
    }
}

TEST_F(GrabPhysics, TheEnvironmentIsGatheredAtCreationAndSocketsKeepMeetingIt) {
    // The table and its socket must exist before the box, because the box's component collects the
    // tagged colliders once, at its creation.
    SceneObject& table = Wall(Vec3(0.5f, 1.0f, 0.0f), "Environment");
    SceneObject& socketObject = GetScene().CreateObject("Socket", &table.GetTransform());
    socketObject.AddComponent<SphereCollider>()->isTrigger = true;
    socketObject.AddComponent<SocketInteractor>();
    GrabInteractable& box =
        Box("Box", Vec3(0.0f, 1.0f, 0.0f), [](SceneObject& o) { o.AddComponent<XRGrabIgnoreEnvironment>(); });
    // The list is read through its registry entry, which gives its address and size without an
    // accessor on the component.
    const auto& described =
        *engine.Registry()->Find("XRGrabIgnoreEnvironment")->FindField("environmentColliders");
    auto* ignore = box.Owner().GetComponent<XRGrabIgnoreEnvironment>();
    EXPECT_EQ(described.listSize(described.address(ignore)), 1u)
        << "the table's own collider, not the socket's";
    Wall(Vec3(-0.5f, 1.0f, 0.0f), "Environment");  // tagged later: not taken into account
    EXPECT_EQ(described.listSize(described.address(ignore)), 1u);
}

TEST_F(GrabPhysics, HeldObjectsGoToTheHeldLayerAndBackToTheirCreationLayer) {
    DirectInteractor& hand = Hand(Vec3(0.0f, 1.0f, 0.0f));
    GrabInteractable& box = Box("Box", Vec3(0.0f, 1.0f, 0.0f), [](SceneObject& o) {
        o.SetLayer(3);
        o.AddComponent<XRGrabCollisionControl>();
    });
    // A component that noted the layer when the hand took hold would put back 5 here.
    box.Owner().SetLayer(5);  // changed after creation: release still restores 3
    interaction->SelectEnter(hand, box);
    EXPECT_EQ(box.Owner().Layer(), 8);
    interaction->SelectExit(hand, box);
    EXPECT_EQ(box.Owner().Layer(), 3);

    SocketInteractor& socket = Socket("Socket");
    // A socket selects the box just as a hand does, so the same layer change applies.
    Insert(socket, box);
    EXPECT_EQ(box.Owner().Layer(), 8) << "an object in a socket counts as held";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(GrabPhysics, AMissingHeldLayerIsReportedOnceAndTheLayerStays) {
    // Cleared after the fixture named it, so the lookup by name finds no layer. Three grabs must
    // give one message, not three, and the box stays on its default layer 0.
    engine.settings.layerNames[8] = "";
    DirectInteractor& hand = Hand(Vec3(0.0f, 1.0f, 0.0f));
    GrabInteractable& box =
        Box("Box", Vec3(0.0f, 1.0f, 0.0f), [](SceneObject& o) { o.AddComponent<XRGrabCollisionControl>(); });
    for (int i = 0; i < 3; ++i) {
        interaction->SelectEnter(hand, box);
        interaction->SelectExit(hand, box);
    }
    EXPECT_EQ(box.Owner().Layer(), 0);
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "XRGrabCollisionControl on 'Box': the project has no physics layer named "
                            "\"HeldObject\"; the held object keeps its layer"});
}

// The crate is 0.3 wide and its near face is at 0.35, so a solid box meets it early in the sweep
// and shoves it along. Running without the component first shows that the crate would otherwise
// move.
TEST_F(GrabPhysics, AHeldObjectStopsPushingTheChosenLayers) {
    for (bool withComponent : {false, true}) {
        Reset("crate");
        SceneObject& crate = GetScene().CreateObject("Crate");
        crate.SetLayer(3);
        crate.GetTransform().SetPosition(Vec3(0.5f, 1.0f, 0.0f));
        crate.AddComponent<BoxCollider>()->size = Vec3(0.3f);
        crate.AddComponent<RigidBody>()->mass = 1.0f;
        DirectInteractor& hand = Hand(Vec3(0.0f, 1.0f, 0.0f));
        GrabInteractable& box = Box("Box", Vec3(0.0f, 1.0f, 0.0f), [&](SceneObject& o) {
            o.SetLayer(6);
            // The mask has one bit for each layer, here 3 and 8. With the box on layer 6, the
            // pairs 6-3 and 6-8 are ignored while it is held.
            if (withComponent)
                o.AddComponent<XRGrabNoPush>()->environmentLayer = LayerMask{(1u << 3) | (1u << 8)};
        });
        CarryAcross(hand, box);
        const float moved = crate.GetTransform().Position().x - 0.5f;
        if (withComponent) {
            EXPECT_NEAR(moved, 0.0f, 1e-3f) << "passed through the crate";
            EXPECT_TRUE(physics->IsLayerCollisionIgnored(6, 3));
            EXPECT_TRUE(physics->IsLayerCollisionIgnored(6, 8));
            interaction->SelectExit(hand, box);
            // The setting belongs to a pair of layers and not to this box, so it would affect
            // other objects on layer 6 too if release did not undo it.
            EXPECT_FALSE(physics->IsLayerCollisionIgnored(6, 3));
            EXPECT_FALSE(physics->IsLayerCollisionIgnored(6, 8));
        } else {
            EXPECT_GT(moved, 0.1f) << "pushed the crate";
        }
    }
}

// Bit n stands for layer n. Bits 0 and 31 check both ends of the range, and a full mask must give
// 32 layers; the first comparison also fixes the order.
TEST(LayersFromMask, ListsTheSetBitsAscending) {
    EXPECT_EQ(XRGrabNoPush::GetLayersFromMask(LayerMask{(1u << 0) | (1u << 5) | (1u << 31)}),
              (std::vector<int>{0, 5, 31}));
    EXPECT_TRUE(XRGrabNoPush::GetLayersFromMask(LayerMask{0u}).empty());
    EXPECT_EQ(XRGrabNoPush::GetLayersFromMask(LayerMask{0xffffffffu}).size(), 32u);
}

}  // namespace
}  // namespace keyhole::testing
