// The keys and the power puzzle played by the programmatic player: hands carry keys, fuses
// and plugs into real sockets, and the interaction framework does the selecting.
#include <gtest/gtest.h>

#include <algorithm>

#include "game/GameTypes.h"
#include "game/keys/KeySocketUnlocker.h"
#include "game/keys/LockableObject.h"
#include "game/keys/VRKey.h"
#include "game/power/DoorLock.h"
#include "game/power/DoorUnlockListener.h"
#include "game/power/ElectricPanelManager.h"
#include "game/power/FuseBoxManager.h"
#include "game/power/FuseBoxSlot.h"
#include "game/power/FuseID.h"
#include "game/power/PlugID.h"
#include "game/power/PlugPuzzleManager.h"
#include "game/power/PuzzleFeedbackManager.h"
#include "game/power/SocketPuzzleSlot.h"
#include "tests/support/XrWorld.h"

namespace keyhole {
namespace {

using test::XrWorld;

// Plays two puzzles from start to finish with a simulated right hand, so sockets are filled by
// carrying an object there and letting go. The fixture builds a floor, a hand rig and a player; a
// test wires the puzzle components in creation batches, then makes the loose objects and runs
// frames. Carry and PullOut move the hand and step the world. Outcomes are read from event
// counters, enabled flags, log lines and recorded one-shot sounds.
float Dist(const Vec3& a, const Vec3& b) {
    return glm::length(a - b);
}

AudioClipRef Clip(const std::string& name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    return c;
}

class PlayerPlaysThePuzzleTest : public ::testing::Test {
protected:
    PlayerPlaysThePuzzleTest() {
        RegisterGameTypes(w.registry);
        w.MakeFloor();
        rig = &w.MakeRig();
        p = &w.GetPlayer();
        w.Step();
    }

    /// Picks an object up with the right hand, carries it to `to` and lets go there.
    void Carry(Interactable& object, const Vec3& to) {
        // The step count equals the one given to MoveHand, so the hand has arrived before it
        // grips. The target is read once, here: an object still falling would be missed.
        p->MoveHand(Hand::Right, object.GetTransform().Position(), 5);
        w.Step(5);
        p->Grip(Hand::Right);
        w.Step();
        // A fatal assertion in a helper ends the helper, not the test that called it: after a
        // failed grip the rest of the carry is skipped, but the test's own checks still run.
        ASSERT_TRUE(rig->right.direct->IsSelecting(object)) << object.Owner().Name();
        p->MoveHand(Hand::Right, to, 10);
        w.Step(10);
        p->Release(Hand::Right);
        // Two frames pass with the hand still at the target, so the socket can take the released
        // object before the hand moves off.
        w.Step(2);
        p->MoveHand(Hand::Right, {0.2f, 1.2f, 0.3f}, 5);
        w.Step(5);
    }

    /// Grips whatever sits at `at` with the right hand and pulls it back towards the player.
    void PullOut(const Vec3& at) {
        // Asserts nothing about the grip, because one caller expects the hand to close on nothing.
        // The hand is still gripping on return, so what it holds stays held until the caller
        // releases it.
        p->MoveHand(Hand::Right, at, 5);
        w.Step(5);
        p->Grip(Hand::Right);
        w.Step();
        p->MoveHand(Hand::Right, {0.2f, 1.2f, 0.3f}, 10);
        w.Step(10);
    }

    SocketInteractor& Socket(const std::string& name, const Vec3& at) { return w.MakeSocket(name, at, 0.1f); }

    // Opens a creation batch and leaves it open, so the caller can fill in the new component's
    // fields before its OnCreated and OnEnabled run. Done has to follow before the next Add.
    template <class T>
    T* Add(SceneObject& o) {
        w.GetScene().BeginBatch();
        T* t = o.AddComponent<T>();
        return t;
    }
    void Done() { w.GetScene().EndBatch(); }

    int Count(std::string_view text) const { return w.log.Count(text); }

    XrWorld w;
    test::XrRig* rig = nullptr;
    Player* p = nullptr;
};

// Two keys go to one keyhole: the wrong one can be pulled out again, the right one is locked in.
// The lock gets its own batch first, because the unlocker points at it.
TEST_F(PlayerPlaysThePuzzleTest, KeyPushedIntoTheKeyholeOpensTheChestAndStaysLockedIn) {
    const Vec3 keyholeAt{0.0f, 1.0f, 0.8f};
    SceneObject& chest = w.GetScene().CreateObject("Chest");
    chest.GetTransform().SetPosition({0.0f, 0.9f, 1.0f});
    GrabInteractable& lid = w.MakeBox("Chest Lid", {0.6f, 0.05f, 1.0f});
    LockableObject* lock = Add<LockableObject>(chest);
    lock->requiredKeyID = "gold";
    lock->handleGrab = &lid;
    Done();
    SocketInteractor& keyhole = Socket("Keyhole", keyholeAt);
    KeySocketUnlocker* unlocker = Add<KeySocketUnlocker>(keyhole.Owner());
    unlocker->socket = &keyhole;
    unlocker->lockable = lock;
    Done();
    int correct = 0, wrong = 0, removed = 0;
    unlocker->onCorrectKeyInserted.AddListener([&] { ++correct; });
    unlocker->onWrongKeyInserted.AddListener([&] { ++wrong; });
    unlocker->onKeyRemoved.AddListener([&] { ++removed; });

    GrabInteractable& iron = w.MakeBox("Iron Key", {-0.3f, 0.05f, 0.5f});
    w.GetScene().BeginBatch();
    iron.Owner().AddComponent<VRKey>()->keyID = "iron";
    w.GetScene().EndBatch();
    GrabInteractable& gold = w.MakeBox("Gold Key", {0.3f, 0.05f, 0.5f});
    w.GetScene().BeginBatch();
    gold.Owner().AddComponent<VRKey>()->keyID = "gold";
    w.GetScene().EndBatch();
    w.Step(10);
    EXPECT_FALSE(lid.IsEnabled());

    // The wrong key goes in and comes out again.
    Carry(iron, keyholeAt);
    // The socket keeps a key with the wrong ID selected; being wrong shows up as an event, not as
    // a refusal.
    EXPECT_EQ(keyhole.FirstInteractableSelected(), &iron);
    EXPECT_EQ(wrong, 1);
    PullOut(keyholeAt);
    EXPECT_EQ(removed, 1);
    EXPECT_TRUE(rig->right.direct->IsSelecting(iron));
    // The hand still grips the iron key, so it is carried about 1.19 units away from the keyhole
    // before it is dropped.
    p->MoveHand(Hand::Right, {-0.6f, 0.1f, 0.3f}, 10);
    w.Step(10);
    p->Release(Hand::Right);
    w.Step(30);  // past the socket's refusal time

    // The gold key opens the chest and is fixed into it.
    Carry(gold, keyholeAt);
    EXPECT_EQ(correct, 1);
    EXPECT_TRUE(lid.IsEnabled());
    EXPECT_EQ(Count("Chest: 🔓 Unlocked"), 1);
    // Fixing the key takes both sides: the key can no longer be grabbed and the socket no longer
    // selects. The key hangs on the chest's transform instead, its body kinematic and without
    // collisions.
    EXPECT_FALSE(gold.IsEnabled());
    EXPECT_FALSE(keyhole.IsEnabled());
    EXPECT_EQ(gold.GetTransform().Parent(), &chest.GetTransform());
    EXPECT_TRUE(gold.Body()->IsKinematic());
    EXPECT_FALSE(gold.Body()->DetectCollisions());
    EXPECT_LT(Dist(gold.GetTransform().Position(), keyholeAt), 1e-4f);

    // The player cannot take it out again; it does not fall either.
    PullOut(keyholeAt);
    EXPECT_FALSE(rig->right.direct->IsSelecting(gold));
    w.Step(30);
    EXPECT_LT(Dist(gold.GetTransform().Position(), keyholeAt), 1e-4f);
    // Still the iron key's removal: switching the socket off with the gold key in it did not count
    // as taking the key out.
    EXPECT_EQ(removed, 1);
    EXPECT_EQ(correct, 1);
    EXPECT_TRUE(w.log.lines.size() == 1u) << "only the chest's line";
}

// Follows one chain: two working fuses power the box, the box powers the panel, the panel enables
// the plug socket, and the right plug then unlocks the door.
TEST_F(PlayerPlaysThePuzzleTest, FusesThenPlugOpenTheDoorWithLightsAndSounds) {
    const Vec3 fuseAt1{-0.3f, 1.0f, 0.8f}, fuseAt2{0.0f, 1.0f, 0.8f}, plugAt{0.3f, 1.0f, 0.8f};
    SocketInteractor& fuseSocket1 = Socket("Fuse Slot 1", fuseAt1);
    SocketInteractor& fuseSocket2 = Socket("Fuse Slot 2", fuseAt2);
    SocketInteractor& plugSocket = Socket("SocketA", plugAt);
    plugSocket.SetEnabled(false);  // plugging waits for power
    GrabInteractable& handle = w.MakeBox("Door Handle", {1.5f, 0.05f, 1.5f});

    SceneObject& puzzleRoot = w.GetScene().CreateObject("Puzzle");
    // One batch spans the whole puzzle because its components point at one another: the panel at
    // the box, the puzzle at the panel and the door. Creation callbacks wait for EndBatch, when
    // these references are set.
    w.GetScene().BeginBatch();
    FuseBoxSlot* slot1 = fuseSocket1.Owner().AddComponent<FuseBoxSlot>();
    slot1->socket = &fuseSocket1;
    FuseBoxSlot* slot2 = fuseSocket2.Owner().AddComponent<FuseBoxSlot>();
    slot2->socket = &fuseSocket2;
    SocketPuzzleSlot* plugSlot = plugSocket.Owner().AddComponent<SocketPuzzleSlot>();
    plugSlot->socket = &plugSocket;
    plugSlot->correctPlugID = "P1";
    FuseBoxManager* box = puzzleRoot.AddComponent<FuseBoxManager>();
    box->fuseSlots = {slot1, slot2};
    box->requiredWorkingFuses = 2;
    ElectricPanelManager* panel = puzzleRoot.AddComponent<ElectricPanelManager>();
    panel->fuseBox = box;
    panel->plugSockets = {&plugSocket};
    SceneObject& doorObject = w.GetScene().CreateObject("Exit Door");
    DoorLock* door = doorObject.AddComponent<DoorLock>();
    door->doorHandle = &handle;
    DoorUnlockListener* listener = doorObject.AddComponent<DoorUnlockListener>();
    PlugPuzzleManager* puzzle = puzzleRoot.AddComponent<PlugPuzzleManager>();
    puzzle->electricPanel = panel;
    puzzle->slots = {plugSlot};
    puzzle->doorLock = door;
    SceneObject& light = w.GetScene().CreateObject("Fuse Box Light");
    Renderer* lightRenderer = light.AddComponent<Renderer>();
    lightRenderer->SetSharedMaterials({std::make_shared<Material>(), std::make_shared<Material>()});
    PuzzleFeedbackManager* feedback = puzzleRoot.AddComponent<PuzzleFeedbackManager>();
    feedback->fuseBox = box;
    feedback->fuseBoxLightRenderer = lightRenderer;
    feedback->fuseBoxPowerOnSound = Clip("power_on");
    feedback->fuseSlots = {slot1, slot2};
    feedback->fuseInsertSound = Clip("fuse_in");
    feedback->fuseRemoveSound = Clip("fuse_out");
    feedback->plugSlots = {plugSlot};
    feedback->plugInsertSound = Clip("plug_in");
    feedback->plugRemoveSound = Clip("plug_out");
    feedback->door = door;
    feedback->doorUnlockSound = Clip("door");
    w.GetScene().EndBatch();
    int doorRaised = 0;
    listener->OnDoorUnlocked.Subscribe([&] { ++doorRaised; });

    GrabInteractable& fuse1 = w.MakeBox("Fuse 1", {-0.5f, 0.05f, 0.4f});
    GrabInteractable& fuse2 = w.MakeBox("Fuse 2", {-0.2f, 0.05f, 0.4f});
    GrabInteractable& plug = w.MakeBox("Plug", {0.3f, 0.05f, 0.4f});
    w.GetScene().BeginBatch();
    fuse1.Owner().AddComponent<FuseID>()->isWorkingFuse = true;
    fuse2.Owner().AddComponent<FuseID>()->isWorkingFuse = true;
    plug.Owner().AddComponent<PlugID>()->plugID = "P1";
    w.GetScene().EndBatch();
    w.Step(10);

    // Before power the plug socket takes nothing: the plug falls back to the floor.
    Carry(plug, plugAt);
    EXPECT_FALSE(plugSocket.HasSelection());
    // Gives the dropped plug time to land and settle, since the second Carry aims at where it lies
    // by then.
    w.Step(60);

    Carry(fuse1, fuseAt1);
    Carry(fuse2, fuseAt2);
    EXPECT_TRUE(box->isPowered);
    EXPECT_TRUE(panel->IsPowered());
    EXPECT_TRUE(plugSocket.IsEnabled());
    Carry(plug, plugAt);
    EXPECT_EQ(plugSocket.FirstInteractableSelected(), &plug);
    w.Step(3);

    // The whole log is compared, order included. The first plug attempt left no line, and the
    // power lines follow the second fuse, since one of the two required is not enough.
    const std::vector<std::string> expected = {"Door locked",
                                               "Fuse Slot 1: ✅ WORKING FUSE INSERTED",
                                               "Fuse Slot 2: ✅ WORKING FUSE INSERTED",
                                               "⚡ FUSE BOX POWER ON",
                                               "🔌 ELECTRIC PANEL POWERED",
                                               "SocketA: ✅ CORRECT PLUG (P1)",
                                               "🔓 ALL PLUGS CORRECT AND PANEL POWERED — UNLOCKING DOOR",
                                               "UNLOCK DOOR CALLED"};
    EXPECT_EQ(w.log.Texts(), expected);
    EXPECT_TRUE(handle.IsEnabled());
    EXPECT_EQ(doorRaised, 1);
    std::vector<std::string> played;
    for (const auto& s : feedback->GetAudioSource()->OneShots())
        played.push_back(s.clip);
    EXPECT_EQ(played, (std::vector<std::string>{"fuse_in", "fuse_in", "power_on", "plug_in", "door"}));

    // Pulling a fuse cuts the power: the panel lets go of the plug; the door stays open.
    PullOut(fuseAt1);
    w.Step(3);
    EXPECT_FALSE(plugSocket.HasSelection());
    EXPECT_EQ(Count("SocketA: 🔌 PLUG REMOVED"), 1);
    EXPECT_EQ(Count("🔌 ELECTRIC PANEL UNPOWERED"), 1);
    // Unlocking is one-way: losing power afterwards neither disables the handle nor resets the
    // puzzle.
    EXPECT_TRUE(handle.IsEnabled());
    EXPECT_TRUE(puzzle->Unlocked());
    // The list holds a copy of the earlier sounds, so it is emptied before it is filled again. The
    // two removal sounds are counted, not compared in order, so their sequence is left open.
    played.clear();
    for (const auto& s : feedback->GetAudioSource()->OneShots())
        played.push_back(s.clip);
    EXPECT_EQ(std::count(played.begin(), played.end(), "plug_out"), 1);
    EXPECT_EQ(std::count(played.begin(), played.end(), "fuse_out"), 1);
    EXPECT_TRUE(std::none_of(w.log.lines.begin(), w.log.lines.end(),
                             [](const LogLine& l) { return l.level == LogLevel::Error; }));
}

}  // namespace
}  // namespace keyhole
