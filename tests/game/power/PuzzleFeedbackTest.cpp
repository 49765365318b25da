/*
 * Checks the lights and sounds that go with the power puzzle. The feedback reads the state of the
 * box, the slots and the door handle in its ticks and puts the matching material into each light;
 * a rise of box power or the door's unlocking also plays a clip. Insert and remove sounds come
 * from listeners on the fuse and plug sockets, attached after a one-frame wait, so two Steps must
 * pass before they are heard. Key sounds are operations that other objects' events call by name.
 * Tests read the renderers' materials and the clips recorded by the audio source.
 */
#include <gtest/gtest.h>

#include "engine/Audio.h"
#include "engine/Rendering.h"
#include "game/keys/KeySocketUnlocker.h"
#include "game/keys/LockableObject.h"
#include "game/keys/VRKey.h"
#include "game/power/DoorLock.h"
#include "game/power/ElectricPanelManager.h"
#include "game/power/FuseBoxManager.h"
#include "game/power/FuseBoxSlot.h"
#include "game/power/FuseID.h"
#include "game/power/PlugID.h"
#include "game/power/PuzzleFeedbackManager.h"
#include "game/power/SocketPuzzleSlot.h"
#include "tests/game/GameWorld.h"

namespace keyhole::testing {
namespace {

// Each call makes a separate object. The tests compare materials by pointer, so two with equal
// names would still count as different; the name is used to recognise copies and trace entries.
MaterialRef NamedMaterial(const std::string& name) {
    auto m = std::make_shared<Material>();
    m->name = name;
    return m;
}

// The name is what the audio source's record keeps of a played clip, so clips need distinct names
// to be told apart.
AudioClipRef NamedClip(const std::string& name) {
    auto c = std::make_shared<AudioClip>();
    c->name = name;
    return c;
}

// The whole power puzzle with its feedback: a box of two fuse slots (both needed), the panel
// with one plug socket, the door, and indicator lights made of [frame, glass, trim].
class PuzzleFeedbackTest : public GameWorld {
protected:
    // The number of slot lights is separate from the two slots, so a test can build lists of
    // different length. Build does not Step, so the feedback's one-frame wait is still ahead when
    // it returns.
    void Build(size_t fuseLights = 2) {
        Batch([&] {
            box = Make("Fuse Box").AddComponent<FuseBoxManager>();
            box->requiredWorkingFuses = 2;
            for (int i = 0; i < 2; ++i) {
                SocketInteractor& s = Socket("Fuse Slot " + std::to_string(i + 1));
                FuseBoxSlot* slot = s.Owner().AddComponent<FuseBoxSlot>();
                slot->socket = &s;
                fuseSockets.push_back(&s);
                fuseSlots.push_back(slot);
                box->fuseSlots.emplace_back(slot);
            }
            panel = Make("Electric Panel").AddComponent<ElectricPanelManager>();
            panel->fuseBox = box;
            plugSocket = &Socket("SocketA");
            // Starts disabled, so it can take a plug only after the panel has received power and
            // switched it on.
            plugSocket->SetEnabled(false);
            plugSlot = plugSocket->Owner().AddComponent<SocketPuzzleSlot>();
            plugSlot->socket = plugSocket;
            plugSlot->correctPlugID = "P1";
            panel->plugSockets.emplace_back(plugSocket);
            handle = &Grabbable("Door Handle");
            door = Make("Exit Door").AddComponent<DoorLock>();
            door->doorHandle = handle;

            feedback = Make("Puzzle Feedback").AddComponent<PuzzleFeedbackManager>();
            feedback->fuseBox = box;
            feedback->fuseBoxLightRenderer = Light("Fuse Box Light");
            feedback->fuseBoxOffMaterial = boxOff;
            feedback->fuseBoxOnMaterial = boxOn;
            feedback->fuseBoxPowerOnSound = powerOn;
            feedback->electricPanel = panel;
            feedback->electricPanelLightRenderer = Light("Panel Light");
            feedback->electricPanelOffMaterial = panelOff;
            feedback->electricPanelOnMaterial = panelOn;
            // Slots and lights are paired by position: the first light shows the first slot.
            for (FuseBoxSlot* s : fuseSlots)
                feedback->fuseSlots.emplace_back(s);
            for (size_t i = 0; i < fuseLights; ++i)
                feedback->fuseSlotLightRenderers.emplace_back(Light("Slot Light " + std::to_string(i + 1)));
            feedback->fuseSlotOffMaterial = slotOff;
            feedback->fuseSlotOnMaterial = slotOn;
            feedback->fuseInsertSound = fuseIn;
            feedback->fuseRemoveSound = fuseOut;
            feedback->plugSlots.emplace_back(plugSlot);
            feedback->plugInsertSound = plugIn;
            feedback->plugRemoveSound = plugOut;
            feedback->door = door;
            feedback->doorUnlockSound = doorSound;
            feedback->doorUnlockLightRenderer = Light("Door Light");
            feedback->doorLightOffMaterial = doorOff;
            feedback->doorLightOnMaterial = doorOn;
            feedback->keyWrongSound = keyWrong;
            feedback->keyUnlockSound = keyUnlock;
            feedback->keyRemoveSound = keyRemove;
        });
    }

    Renderer* Light(const std::string& name) {
        Renderer* r = Make(name).AddComponent<Renderer>();
        // All lights share the same three assets, so a change made to an asset itself, and not to
        // one renderer's list, would show up on the other lights.
        r->SetSharedMaterials({frame, glass, trim});
        return r;
    }

    GrabInteractable& Fuse(const std::string& name, bool working) {
        GrabInteractable& g = Grabbable(name);
        With<FuseID>(g).isWorkingFuse = working;
        return g;
    }

    /// Clip names played so far through the feedback's audio source.
    std::vector<std::string> Played() const {
        // Keeps the order of playing and starts at the creation of the source, so a test that
        // wants just the new sounds has to remember the earlier size.
        std::vector<std::string> out;
        for (const auto& s : feedback->GetAudioSource()->OneShots())
            out.push_back(s.clip);
        return out;
    }
    int PlayedCount(const std::string& clip) const {
        const auto p = Played();
        return static_cast<int>(std::count(p.begin(), p.end(), clip));
    }
    // Position 1 is where the state material goes. Using at() makes a renderer with fewer than two
    // materials throw instead of reading past the end of its list.
    static MaterialRef Glass(Renderer* r) { return r->SharedMaterials().at(1); }

    // Created anew for each test, since the test framework constructs a new fixture object every
    // time.
    MaterialRef frame = NamedMaterial("Frame"), glass = NamedMaterial("Glass"), trim = NamedMaterial("Trim");
    MaterialRef boxOff = NamedMaterial("BoxOff"), boxOn = NamedMaterial("BoxOn");
    MaterialRef panelOff = NamedMaterial("PanelOff"), panelOn = NamedMaterial("PanelOn");
    MaterialRef slotOff = NamedMaterial("SlotOff"), slotOn = NamedMaterial("SlotOn");
    MaterialRef doorOff = NamedMaterial("DoorOff"), doorOn = NamedMaterial("DoorOn");
    AudioClipRef powerOn = NamedClip("power_on"), fuseIn = NamedClip("fuse_in"),
                 fuseOut = NamedClip("fuse_out");
    AudioClipRef plugIn = NamedClip("plug_in"), plugOut = NamedClip("plug_out"),
                 doorSound = NamedClip("door");
    AudioClipRef keyWrong = NamedClip("key_wrong"), keyUnlock = NamedClip("key_unlock"),
                 keyRemove = NamedClip("key_remove");

    FuseBoxManager* box = nullptr;
    std::vector<SocketInteractor*> fuseSockets;
    std::vector<FuseBoxSlot*> fuseSlots;
    ElectricPanelManager* panel = nullptr;
    SocketInteractor* plugSocket = nullptr;
    SocketPuzzleSlot* plugSlot = nullptr;
    GrabInteractable* handle = nullptr;
    DoorLock* door = nullptr;
    PuzzleFeedbackManager* feedback = nullptr;
};

TEST_F(PuzzleFeedbackTest, OwnAudioSourceWithDefaultSettingsIsAddedAtCreation) {
    Build();
    // Read without a Step: the source has to be there as soon as the component has been created.
    AudioSource* source = feedback->GetAudioSource();
    ASSERT_NE(source, nullptr);
    EXPECT_EQ(&source->Owner(), &feedback->Owner());
    EXPECT_EQ(feedback->Owner().GetComponents<AudioSource>().size(), 1u);
    // Compared with a freshly constructed source and not with literal numbers, so the test still
    // holds if the engine's defaults change.
    const AudioSource defaults;
    EXPECT_EQ(source->clip, nullptr);
    EXPECT_EQ(source->volume, defaults.volume);
    EXPECT_EQ(source->pitch, defaults.pitch);
    EXPECT_EQ(source->loop, defaults.loop);
    EXPECT_EQ(source->spatialBlend, defaults.spatialBlend);
}

TEST_F(PuzzleFeedbackTest, LightsShowTheStateOnlyInTheGlassSlot) {
    Build();
    Renderer* boxLight = feedback->fuseBoxLightRenderer.Get();
    Renderer* slotLight1 = feedback->fuseSlotLightRenderers[0].Get();
    Renderer* slotLight2 = feedback->fuseSlotLightRenderers[1].Get();
    Renderer* doorLight = feedback->doorUnlockLightRenderer.Get();
    Step(2);
    // Pointer equality: the glass position holds the assigned asset itself, not a copy of it.
    EXPECT_EQ(Glass(boxLight), boxOff);
    EXPECT_EQ(Glass(feedback->electricPanelLightRenderer.Get()), panelOff);
    EXPECT_EQ(Glass(slotLight1), slotOff);
    EXPECT_EQ(Glass(doorLight), doorOff);

    Insert(*fuseSockets[0], Fuse("F1", true));
    // One working fuse of two lights its own slot light; the box stays below its requirement until
    // the second fuse goes in.
    Step();
    EXPECT_EQ(Glass(slotLight1), slotOn);
    EXPECT_EQ(Glass(slotLight2), slotOff);
    Insert(*fuseSockets[1], Fuse("F2", true));
    // Allows two ticks, because the box and then the lights that depend on it have to catch up
    // with the fuse.
    Step(2);
    EXPECT_EQ(Glass(boxLight), boxOn);
    EXPECT_EQ(Glass(feedback->electricPanelLightRenderer.Get()), panelOn);
    EXPECT_EQ(Glass(slotLight2), slotOn);

    // Only position 1 changed; the others are this renderer's own copies of what it had.
    const auto& list = boxLight->SharedMaterials();
    ASSERT_EQ(list.size(), 3u);
    EXPECT_NE(list[0], boxOn);
    // rfind with position 0 is a test for a prefix, so a copy whose name has something added after
    // "Frame" still passes.
    EXPECT_EQ(list[0]->name.rfind("Frame", 0), 0u);
    EXPECT_EQ(list[2]->name.rfind("Trim", 0), 0u);
    // Another renderer sharing the same assets keeps them untouched.
    Renderer* bystander = Make("Bystander").AddComponent<Renderer>();
    bystander->SetSharedMaterials({frame, glass, trim});
    Step();
    EXPECT_EQ(bystander->SharedMaterials(), (std::vector<MaterialRef>{frame, glass, trim}));
    // The shared asset must keep its name as well; renaming it in place would show on every
    // renderer that uses it.
    EXPECT_EQ(glass->name, "Glass");
}

TEST_F(PuzzleFeedbackTest, RendererWithoutAGlassSlotIsLeftExactlyAsItIs) {
    Build();
    Renderer* single = Make("Single").AddComponent<Renderer>();
    single->SetSharedMaterials({frame});
    Renderer* none = Make("None").AddComponent<Renderer>();
    // One light has a single material and the other has none, so position 1 lies outside both
    // lists.
    feedback->fuseBoxLightRenderer = single;
    feedback->doorUnlockLightRenderer = none;
    Step(3);
    // Holds the original pointer, which shows that the list was not even replaced by copies before
    // the feedback gave up on it.
    EXPECT_EQ(single->SharedMaterials(), (std::vector<MaterialRef>{frame}));
    EXPECT_TRUE(none->SharedMaterials().empty());
}

TEST_F(PuzzleFeedbackTest, MismatchedFuseLightListLeavesEverySlotLightUnchanged) {
    Build(/*fuseLights=*/1);
    Renderer* only = feedback->fuseSlotLightRenderers[0].Get();
    // Two slots face one light. Even the first pair, which would have matched, is left alone, so
    // the light still shows the plain glass with a working fuse in slot 1.
    Insert(*fuseSockets[0], Fuse("F1", true));
    Step(3);
    EXPECT_EQ(Glass(only), glass);
    EXPECT_EQ(Glass(feedback->fuseBoxLightRenderer.Get()), boxOff) << "the other lights still work";
}

TEST_F(PuzzleFeedbackTest, EmptyEntriesInTheFuseListsAreSkipped) {
    Build();
    // The list keeps its length of two, so it still matches the lights. Only the pair with the
    // empty entry is passed over, and the second light is set as usual.
    feedback->fuseSlots[0] = nullptr;
    Renderer* second = feedback->fuseSlotLightRenderers[1].Get();
    Renderer* first = feedback->fuseSlotLightRenderers[0].Get();
    Step(2);
    EXPECT_EQ(Glass(first), glass);
    EXPECT_EQ(Glass(second), slotOff);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PuzzleFeedbackTest, PowerOnSoundPlaysOnEveryRiseAndNeverOnTheFall) {
    Build();
    Step(2);
    GrabInteractable& f1 = Fuse("F1", true);
    Insert(*fuseSockets[0], f1);
    Insert(*fuseSockets[1], Fuse("F2", true));
    Step(2);
    // Power goes on, off and on again. The two rises make two plays; a sound on the fall would
    // make three.
    Remove(*fuseSockets[0], f1);
    Step(2);
    Insert(*fuseSockets[0], Fuse("F3", true));
    Step(2);
    EXPECT_EQ(PlayedCount("power_on"), 2);
    EXPECT_EQ(Count("⚡ FUSE BOX POWER OFF"), 1);
}

TEST_F(PuzzleFeedbackTest, WithoutTheFuseBoxLightThePowerOnSoundNeverPlays) {
    Build();
    // The power-on sound belongs to the handling of this light, so without the renderer the box
    // still powers up, but in silence.
    feedback->fuseBoxLightRenderer = nullptr;
    Step(2);
    Insert(*fuseSockets[0], Fuse("F1", true));
    Insert(*fuseSockets[1], Fuse("F2", true));
    Step(3);
    EXPECT_TRUE(box->isPowered);
    EXPECT_EQ(PlayedCount("power_on"), 0);
}

TEST_F(PuzzleFeedbackTest, EveryInsertionAndRemovalInAListedSocketPlaysItsSound) {
    Build();
    Step(2);
    struct Case {
        const char* name;
        int kind;  // 0 working, 1 broken, 2 not a fuse
    };
    for (const Case c : {Case{"working", 0}, Case{"broken", 1}, Case{"not a fuse", 2}}) {
        SCOPED_TRACE(c.name);
        // Marks where this case's sounds begin, since the record runs on across all three cases.
        const int before = static_cast<int>(Played().size());
        GrabInteractable& thing = c.kind == 2 ? Grabbable("Crate") : Fuse("Fuse", c.kind == 0);
        Insert(*fuseSockets[0], thing);
        // No Step in between: both sounds are played within the selection events themselves, and
        // what the object is makes no difference to them.
        Remove(*fuseSockets[0], thing);
        const auto played = Played();
        EXPECT_EQ(std::vector<std::string>(played.begin() + before, played.end()),
                  (std::vector<std::string>{"fuse_in", "fuse_out"}));
    }
}

TEST_F(PuzzleFeedbackTest, SelectionsBeforeTheListenersAreAttachedAreSilent) {
    Build();
    GrabInteractable& preset = Fuse("Preset", true);
    Insert(*fuseSockets[0], preset);  // sits in its socket from the scene's start
    Step();
    EXPECT_TRUE(Played().empty());
    Insert(*fuseSockets[1], Fuse("Early", false));  // before the one-frame wait is over
    // The listeners are attached during this second tick. The fuse inserted before it is not
    // announced afterwards.
    Step();
    EXPECT_TRUE(Played().empty());
    Remove(*fuseSockets[0], preset);  // after it: heard
    EXPECT_EQ(Played(), (std::vector<std::string>{"fuse_out"}));
}

TEST_F(PuzzleFeedbackTest, DoorSoundPlaysOnceAndTheDoorLightSwitchesInTheSameTick) {
    Build();
    Step(2);
    // Drops the entries from Build and the first ticks, so the search below finds what this
    // unlocking caused.
    engine.trace.Clear();
    door->UnlockDoor();
    Step();
    EXPECT_EQ(PlayedCount("door"), 1);
    EXPECT_EQ(Glass(feedback->doorUnlockLightRenderer.Get()), doorOn);
    // Stays at -1 if no door sound is found, a frame that a recorded light change is not expected
    // to have.
    int64_t soundFrame = -1;
    for (const auto& e : engine.trace.OfKind("sound")) {
        // The quotes are part of the search, so a longer clip name that merely contains "door"
        // does not match.
        if (e.text.find("'door'") != std::string::npos)
            soundFrame = e.frame;
    }
    bool lightInSameFrame = false;
    for (const auto& e : engine.trace.OfKind("material")) {
        if (e.object == "Door Light" && e.text.find("DoorOn") != std::string::npos && e.frame == soundFrame)
            lightInSameFrame = true;
    }
    EXPECT_TRUE(lightInSameFrame);

    // The light follows the handle in both directions, while the sound is spent after the first
    // unlocking, unlike the power-on sound, which repeats.
    handle->SetEnabled(false);
    Step();
    EXPECT_EQ(Glass(feedback->doorUnlockLightRenderer.Get()), doorOff);
    handle->SetEnabled(true);
    Step(2);
    EXPECT_EQ(PlayedCount("door"), 1) << "the door sound never repeats";
}

TEST_F(PuzzleFeedbackTest, PlugsReleasedByThePanelEachPlayTheRemoveSound) {
    Build();
    Step(2);
    GrabInteractable& f1 = Fuse("F1", true);
    Insert(*fuseSockets[0], f1);
    Insert(*fuseSockets[1], Fuse("F2", true));
    Step(2);
    // Stops here if the panel has not switched the socket on, since the rest depends on the socket
    // being able to hold something.
    ASSERT_TRUE(plugSocket->IsEnabled());
    Insert(*plugSocket, Grabbable("Crate"));
    log.Clear();
    // Starts a chain: one working fuse is below the required 2, the box loses power, the panel
    // disables the socket, and the socket lets go of the crate. That release reaches the slot's
    // log line and the feedback's sound just as a removal by hand does.
    Remove(*fuseSockets[0], f1);
    Step(3);
    EXPECT_FALSE(plugSocket->HasSelection());
    EXPECT_EQ(PlayedCount("plug_out"), 1);
    EXPECT_EQ(Count("SocketA: 🔌 PLUG REMOVED"), 1);
    EXPECT_EQ(Count("🔌 ELECTRIC PANEL UNPOWERED"), 1);
}

TEST_F(PuzzleFeedbackTest, PanelLightFollowsThePanelsFuseBoxNotThePanelsOwnFlag) {
    Build();
    // A disabled panel does not follow the box, so its flag and the box's state differ. The light
    // has to side with the box that the panel refers to.
    panel->SetEnabled(false);  // the panel's own flag stays false
    Insert(*fuseSockets[0], Fuse("F1", true));
    Insert(*fuseSockets[1], Fuse("F2", true));
    Step(3);
    EXPECT_FALSE(panel->IsPowered());
    EXPECT_EQ(Glass(feedback->electricPanelLightRenderer.Get()), panelOn);
}

TEST_F(PuzzleFeedbackTest, KeySoundOperationsPlayTheirClipsAndNothingWhenEmpty) {
    Build();
    struct Case {
        const char* operation;
        // A pointer to member lets the loop empty and restore the very clip that the operation
        // plays.
        AudioClipRef PuzzleFeedbackManager::*clip;
        const char* played;
    };
    const Case cases[] = {{"PlayKeyWrongSound", &PuzzleFeedbackManager::keyWrongSound, "key_wrong"},
                          {"PlayKeyUnlockSound", &PuzzleFeedbackManager::keyUnlockSound, "key_unlock"},
                          {"PlayKeyRemoveSound", &PuzzleFeedbackManager::keyRemoveSound, "key_remove"}};
    const TypeInfo* type = Registry().Find("PuzzleFeedbackManager");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        const OperationInfo* op = type->FindOperation(c.operation);
        ASSERT_NE(op, nullptr);
        // Called through the registry with an empty argument, the way an event wired in a scene
        // reaches it. No Step is needed, since these operations do not depend on the socket
        // listeners.
        op->invoke(feedback, Argument{});
        EXPECT_EQ(Played().back(), c.played);
        const size_t n = Played().size();
        AudioClipRef saved = feedback->*c.clip;
        feedback->*c.clip = nullptr;
        op->invoke(feedback, Argument{});
        EXPECT_EQ(Played().size(), n);
        feedback->*c.clip = saved;
    }
    // Two calls were made for this clip, the second with the field empty; the trace holds just the
    // first, so the empty call left no sound entry.
    EXPECT_EQ(engine.trace.Count("sound", "one-shot 'key_unlock'"), 1u);
}

TEST_F(PuzzleFeedbackTest, KeySocketEventsWiredToTheKeySounds) {
    Build();
    SocketInteractor* keyhole = nullptr;
    KeySocketUnlocker* unlocker = nullptr;
    Batch([&] {
        LockableObject* lock = Make("Cabinet").AddComponent<LockableObject>();
        // The lock wants "k" and the wrong key carries "K", so the two keys differ by case alone.
        lock->requiredKeyID = "k";
        keyhole = &Socket("Cabinet Keyhole");
        unlocker = keyhole->Owner().AddComponent<KeySocketUnlocker>();
        unlocker->socket = keyhole;
        unlocker->lockable = lock;
    });
    const TypeInfo* type = Registry().Find("PuzzleFeedbackManager");
    auto wire = [&](SceneEvent<>& event, const char* operation) {
        PersistentListener l;
        l.target = RefBase(feedback);
        l.operation = type->FindOperation(operation);
        event.AddPersistentListener(l);
    };
    // Three separate events lead to three operations, so a swapped or doubled event would show in
    // the order of the clips.
    wire(unlocker->onWrongKeyInserted, "PlayKeyWrongSound");
    wire(unlocker->onCorrectKeyInserted, "PlayKeyUnlockSound");
    wire(unlocker->onKeyRemoved, "PlayKeyRemoveSound");
    Step(2);
    GrabInteractable& wrong = Grabbable("Wrong Key");
    With<VRKey>(wrong).keyID = "K";
    Insert(*keyhole, wrong);
    Remove(*keyhole, wrong);
    GrabInteractable& right = Grabbable("Right Key");
    With<VRKey>(right).keyID = "k";
    InFrame([&] { Insert(*keyhole, right); });
    Step();
    // The removal sound comes from taking out the wrong key; the right key adds its unlock sound
    // and no second removal.
    EXPECT_EQ(Played(), (std::vector<std::string>{"key_wrong", "key_remove", "key_unlock"}));
}

TEST_F(PuzzleFeedbackTest, SocketListenersFallSilentOnceTheFeedbackIsDestroyed) {
    Build();
    Step(2);
    // Destroys the whole object, audio source included, while the sockets live on. A listener left
    // behind on them would call into a component that is gone.
    GetScene().Destroy(feedback->Owner());
    Step();
    GrabInteractable& fuse = Fuse("F1", true);
    Insert(*fuseSockets[0], fuse);
    Remove(*fuseSockets[0], fuse);
    // The slot listens to the same socket on its own account and still reports the fuse, so the
    // events did fire.
    EXPECT_EQ(Count("Fuse Slot 1: ✅ WORKING FUSE INSERTED"), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(PuzzleFeedbackTest, EverythingEmptyIsQuiet) {
    PuzzleFeedbackManager* bare = Make("Bare Feedback").AddComponent<PuzzleFeedbackManager>();
    // Each list has one empty entry, so the loops run and meet it; empty lists would not test the
    // skipping.
    bare->fuseSlots = {nullptr};
    bare->fuseSlotLightRenderers = {nullptr};
    bare->plugSlots = {nullptr};
    Step(3);
    bare->PlayKeyWrongSound();
    EXPECT_TRUE(log.lines.empty());
    EXPECT_TRUE(bare->GetAudioSource()->OneShots().empty());
}

}  // namespace
}  // namespace keyhole::testing
