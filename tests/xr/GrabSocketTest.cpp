// Grabbing, throwing, hand-to-hand, sockets: all through the player and the physics world.
#include <gtest/gtest.h>

#include "tests/support/XrWorld.h"

namespace keyhole {
namespace {

using test::XrWorld;

float Dist(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}

struct Counts {
    int entered = 0, exited = 0, canceled = 0;
};

class GrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        w.MakeFloor();
        rig = &w.MakeRig();
        p = &w.GetPlayer();
        w.Step();
    }
    GrabInteractable& Box(const std::string& name, const Vec3& at) {
        GrabInteractable& g = w.MakeBox(name, at);
        Watch(g);
        return g;
    }
    void Watch(Interactable& g) {
        Counts& c = counts[&g];
        g.selectEntered.Subscribe([&c](const SelectEnterEventArgs&) { ++c.entered; });
        g.selectExited.Subscribe([&c](const SelectExitEventArgs& a) {
            ++c.exited;
            c.canceled += a.isCanceled ? 1 : 0;
        });
    }
    // Moves a hand onto an object and grips it.
    void Grab(Hand h, Interactable& g) {
        p->MoveHand(h, g.GetTransform().Position(), 5);
        w.Step(5);
        p->Grip(h);
        w.Step();
    }

    XrWorld w;
    test::XrRig* rig = nullptr;
    Player* p = nullptr;
    std::map<Interactable*, Counts> counts;
};

TEST_F(GrabTest, GrabFollowsTheHandKinematicallyAndReleaseHandsTheBodyBack) {
    GrabInteractable& box = Box("Box", {0.5f, 0.05f, 0.6f});
    w.Step(10);
    Grab(Hand::Right, box);
    ASSERT_TRUE(rig->right.direct->IsSelecting(box));
    EXPECT_TRUE(box.Body()->IsKinematic());
    EXPECT_EQ(counts[&box].entered, 1);

    p->MoveHand(Hand::Right, {0.0f, 1.0f, 0.6f}, 10);
    w.Step(10);
    EXPECT_LT(Dist(box.GetTransform().Position(), rig->right.object->GetTransform().Position()), 1e-4f);
    EXPECT_LT(Dist(box.GetTransform().Position(), {0.0f, 1.0f, 0.6f}), 1e-4f);

    p->Release(Hand::Right);
    w.Step();
    EXPECT_FALSE(box.IsSelected());
    EXPECT_FALSE(box.Body()->IsKinematic());
    EXPECT_TRUE(box.Body()->UseGravity());
    EXPECT_EQ(counts[&box].exited, 1);
    EXPECT_EQ(counts[&box].canceled, 0);
    w.Step(90);  // it falls back onto the floor
    EXPECT_NEAR(box.GetTransform().Position().y, 0.05f, 0.02f);
}

TEST_F(GrabTest, ReleasingWhileMovingThrowsWithTheHandsVelocity) {
    GrabInteractable& box = Box("Box", {0.5f, 0.05f, 0.6f});
    w.Step(10);
    Grab(Hand::Right, box);
    p->MoveHand(Hand::Right, {0.5f, 1.05f, 0.6f}, 30);  // 1 m in 0.5 s: 2 m/s upwards
    w.Step(15);
    p->Release(Hand::Right);
    w.Step();
    EXPECT_NEAR(box.Body()->Velocity().y, 2.0f, 0.3f);

    box.throwOnDetach = false;
    w.Step(120);
    Grab(Hand::Right, box);
    p->MoveHand(Hand::Right, box.GetTransform().Position() + Vec3{0.0f, 1.0f, 0.0f}, 30);
    w.Step(15);
    p->Release(Hand::Right);
    w.Step();
    EXPECT_LT(std::abs(box.Body()->Velocity().y), 0.3f);
}

TEST_F(GrabTest, HandToHandHandsOverWithoutCancelAndTheFirstHandDoesNotTakeItBack) {
    GrabInteractable& box = Box("Box", {0.0f, 1.0f, 0.5f});
    Grab(Hand::Left, box);
    ASSERT_TRUE(rig->left.direct->IsSelecting(box));
    Grab(Hand::Right, box);
    EXPECT_TRUE(rig->right.direct->IsSelecting(box));
    EXPECT_FALSE(rig->left.direct->HasSelection());
    EXPECT_EQ(counts[&box].entered, 2);
    EXPECT_EQ(counts[&box].exited, 1);
    EXPECT_EQ(counts[&box].canceled, 0);
    EXPECT_TRUE(box.Body()->IsKinematic());
    w.Step(5);  // the left hand still grips and still touches, but waits for a fresh press
    EXPECT_TRUE(rig->right.direct->IsSelecting(box));
    EXPECT_EQ(counts[&box].entered, 2);
}

// The hand that loses what it holds to the other hand waits for a fresh press at once, in
// the same resolution, whichever hand the manager resolves first and in both grip modes.
TEST_F(GrabTest, HandOverHoldsInEitherResolutionOrderAndTriggerMode) {
    struct Case {
        Hand holder;
        SelectActionTrigger mode;
    };
    for (const Case c :
         {Case{Hand::Left, SelectActionTrigger::State}, Case{Hand::Right, SelectActionTrigger::State},
          Case{Hand::Left, SelectActionTrigger::StateChange},
          Case{Hand::Right, SelectActionTrigger::StateChange}}) {
        SCOPED_TRACE(testing::Message() << (c.holder == Hand::Left ? "left" : "right") << " holds, mode "
                                        << static_cast<int>(c.mode));
        XrWorld world;
        world.MakeFloor();
        test::XrRig& r = world.MakeRig();
        Player& pl = world.GetPlayer();
        r.left.direct->selectActionTrigger = c.mode;
        r.right.direct->selectActionTrigger = c.mode;
        world.Step();
        GrabInteractable& box = world.MakeBox("Box", {0.0f, 1.0f, 0.5f});
        const Hand taker = c.holder == Hand::Left ? Hand::Right : Hand::Left;
        for (Hand h : {c.holder, taker}) {
            pl.MoveHand(h, box.GetTransform().Position(), 5);
            world.Step(5);
            pl.Grip(h);
            world.Step();
        }
        DirectInteractor& holder = *r.Of(c.holder).direct;
        DirectInteractor& takerHand = *r.Of(taker).direct;
        EXPECT_TRUE(takerHand.IsSelecting(box));
        EXPECT_FALSE(holder.HasSelection());
        world.Step(5);  // both still grip and touch
        EXPECT_TRUE(takerHand.IsSelecting(box));
        EXPECT_FALSE(holder.HasSelection());
        pl.Release(c.holder);
        world.Step();
        pl.Grip(c.holder);  // a fresh press takes it back
        world.Step();
        EXPECT_TRUE(holder.IsSelecting(box));
        EXPECT_FALSE(takerHand.HasSelection());
    }
}

TEST_F(GrabTest, IntoASocketAndBackOut) {
    SocketInteractor& socket = w.MakeSocket("Socket", {0.0f, 1.0f, 0.8f});
    socket.recycleDelayTime = 0.2f;
    int socketEntered = 0, socketExited = 0;
    socket.selectEntered.Subscribe([&](const SelectEnterEventArgs&) { ++socketEntered; });
    socket.selectExited.Subscribe([&](const SelectExitEventArgs&) { ++socketExited; });
    GrabInteractable& box = Box("Box", {0.3f, 0.05f, 0.6f});
    w.Step(10);
    Grab(Hand::Right, box);
    p->MoveHand(Hand::Right, {0.02f, 1.0f, 0.8f}, 10);
    w.Step(10);
    EXPECT_TRUE(socket.IsHovering(box));  // held inside the volume: hovered, not taken
    EXPECT_FALSE(socket.HasSelection());

    p->Release(Hand::Right);
    w.Step(2);
    ASSERT_EQ(socket.FirstInteractableSelected(), &box);
    EXPECT_EQ(socketEntered, 1);
    EXPECT_LT(Dist(box.GetTransform().Position(), {0.0f, 1.0f, 0.8f}), 1e-4f);
    EXPECT_TRUE(box.Body()->IsKinematic());
    w.Step(2);
    // Held still, the box is not set again to where it is: physics and the touch tests see
    // nothing move.
    const uint64_t still = box.GetTransform().Version();
    w.Step(28);
    EXPECT_LT(Dist(box.GetTransform().Position(), {0.0f, 1.0f, 0.8f}), 1e-4f);
    EXPECT_EQ(box.GetTransform().Version(), still);

    // Taking it out: the socket lets go (not cancelled) and refuses it for a while.
    p->Grip(Hand::Right);
    w.Step();
    ASSERT_TRUE(rig->right.direct->IsSelecting(box));
    EXPECT_EQ(socketExited, 1);
    EXPECT_EQ(counts[&box].canceled, 0);
    EXPECT_TRUE(socket.IsRefusing(box));
    EXPECT_FALSE(socket.IsHovering(box));
    w.Step(15);  // 0.25 s: the refusal is over, the held box is hovered again
    EXPECT_FALSE(socket.IsRefusing(box));
    EXPECT_TRUE(socket.IsHovering(box));
    p->MoveHand(Hand::Right, {0.5f, 1.0f, 0.3f}, 5);
    w.Step(5);
    EXPECT_FALSE(socket.IsHovering(box));
    EXPECT_TRUE(rig->right.direct->IsSelecting(box));
}

TEST_F(GrabTest, TheSocketHoldsAtMostOne) {
    SocketInteractor& socket = w.MakeSocket("Socket", {0.0f, 1.0f, 0.8f}, 0.15f);
    GrabInteractable& a = Box("A", {0.3f, 0.05f, 0.6f});
    GrabInteractable& b = Box("B", {0.6f, 0.05f, 0.6f});
    w.Step(10);
    Grab(Hand::Right, a);
    Grab(Hand::Left, b);
    p->MoveHand(Hand::Right, {0.0f, 1.0f, 0.8f}, 5);
    p->MoveHand(Hand::Left, {0.0f, 1.0f, 0.9f}, 5);
    w.Step(5);
    p->Release(Hand::Right);
    w.Step(2);
    ASSERT_EQ(socket.InteractablesSelected(), (std::vector<Interactable*>{&a}));
    EXPECT_FALSE(socket.IsHovering(b));  // full: the other box is not even hovered
    p->Release(Hand::Left);
    w.Step(2);
    EXPECT_EQ(socket.InteractablesSelected(), (std::vector<Interactable*>{&a}));
    EXPECT_FALSE(b.IsSelected());
}

TEST_F(GrabTest, DisablingASocketReleasesWithACancelledExitAndAcceptsNothing) {
    GrabInteractable& plug = Box("Plug", {0.0f, 1.0f, 0.8f});
    SocketInteractor& socket = w.MakeSocket("Socket", {0.0f, 1.0f, 0.8f}, 0.1f, &plug);
    std::vector<bool> socketExits;
    socket.selectExited.Subscribe([&](const SelectExitEventArgs& a) { socketExits.push_back(a.isCanceled); });
    w.Step();
    ASSERT_EQ(socket.FirstInteractableSelected(), &plug);  // the starting object
    EXPECT_EQ(counts[&plug].entered, 1);

    socket.SetEnabled(false);
    EXPECT_EQ(socketExits, std::vector<bool>{true});
    EXPECT_FALSE(plug.IsSelected());
    EXPECT_FALSE(plug.Body()->IsKinematic());
    w.Step(60);
    EXPECT_LT(plug.GetTransform().Position().y, 0.2f);  // fell out

    // A disabled socket takes nothing that is let go inside it.
    Grab(Hand::Right, plug);
    p->MoveHand(Hand::Right, {0.0f, 1.0f, 0.8f}, 5);
    w.Step(5);
    p->Release(Hand::Right);
    w.Step(2);
    EXPECT_FALSE(plug.IsSelected());
    // Enabled again, it takes the next object let go inside it.
    socket.SetEnabled(true);
    w.Step(60);
    Grab(Hand::Right, plug);
    ASSERT_TRUE(rig->right.direct->IsSelecting(plug)) << plug.GetTransform().Position().y;
    p->MoveHand(Hand::Right, {0.0f, 1.0f, 0.8f}, 5);
    w.Step(5);
    p->Release(Hand::Right);
    w.Step(2);
    EXPECT_EQ(socket.FirstInteractableSelected(), &plug);
}

TEST_F(GrabTest, ADisabledGrabInteractableIsNotGrabbedAndDisablingEndsTheGrab) {
    GrabInteractable& handle = Box("Handle", {0.0f, 1.0f, 0.5f});
    handle.Body()->SetKinematic(true);
    handle.SetEnabled(false);
    Grab(Hand::Right, handle);
    EXPECT_FALSE(rig->right.direct->HasSelection());
    p->Release(Hand::Right);
    w.Step();
    handle.SetEnabled(true);
    p->Grip(Hand::Right);
    w.Step();
    ASSERT_TRUE(rig->right.direct->IsSelecting(handle));
    handle.SetEnabled(false);
    EXPECT_FALSE(rig->right.direct->HasSelection());
    EXPECT_EQ(counts[&handle].canceled, 1);
    EXPECT_TRUE(handle.Body()->IsKinematic());  // its own setting, restored
}

}  // namespace
}  // namespace keyhole

namespace keyhole {

// The socket interactor registered before the interactors it derives from keeps every
// inherited field (the hover and select events and the rest).
TEST(XrRegistrationOrder, SocketInteractorBeforeItsBasesKeepsInheritedFields) {
    TypeRegistry ordered;
    RegisterXrTypes(ordered);
    TypeRegistry reversed;
    reversed.Register<SocketInteractor>();
    std::vector<std::string> expected, got;
    for (const FieldInfo& f : ordered.Find("SocketInteractor")->fields)
        expected.push_back(f.name);
    for (const FieldInfo& f : reversed.Find("SocketInteractor")->fields)
        got.push_back(f.name);
    EXPECT_EQ(got, expected);
    EXPECT_TRUE(reversed.IsA("SocketInteractor", "Interactor"));
}

}  // namespace keyhole
