// The manager's bookkeeping, event order, hand-over, cancellation, layer masks and phases,
// driven by scripted interactors (no input, no physics queries).
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/support/XrWorld.h"

namespace keyhole {
namespace {

using test::XrWorld;
using Log = std::vector<std::string>;

// Lets a test decide what the manager sees: the targets list is handed out in the order given, and
// wantSelect says whether the interactor wants to hold something. Its handlers write to the log
// before calling the base class, which raises the signal, so a handler's entry comes before the
// signal's entry.
class ScriptedInteractor : public Interactor {
    KEYHOLE_COMPONENT(ScriptedInteractor)
public:
    bool wantSelect = false;
    std::vector<Interactable*> targets;
    Log* log = nullptr;
    // The list replaces whatever was in out. It holds raw pointers, so a test that destroys a
    // target has to take it out of the list before the next Step.
    void GetValidTargets(std::vector<Interactable*>& out) override { out = targets; }
    bool IsSelectActive() const override { return wantSelect; }
    void OnSelectEntered(const SelectEnterEventArgs& a) override {
        if (log)
            log->push_back(Owner().Name() + " OnSelectEntered");
        Interactor::OnSelectEntered(a);
    }
    void OnSelectExited(const SelectExitEventArgs& a) override {
        if (log)
            log->push_back(Owner().Name() + " OnSelectExited");
        Interactor::OnSelectExited(a);
    }
};
void ScriptedInteractor::Describe(TypeBuilder<ScriptedInteractor>&) {}

// Notes the phases it is run through and the order of its four select handlers. As in the scripted
// interactor, each handler logs first and then calls the base class, so the base behaviour stays
// in force.
class RecordingInteractable : public Interactable {
    KEYHOLE_COMPONENT(RecordingInteractable)
public:
    Log* log = nullptr;
    std::vector<UpdatePhase> phases;
    void ProcessInteractable(UpdatePhase p) override {
        Interactable::ProcessInteractable(p);
        phases.push_back(p);
        // Fixed steps do not fall evenly on frames (1/60 s against 0.02 s), so logging them would
        // make the expected order depend on which frame is looked at. They are still kept in
        // phases.
        if (log && p != UpdatePhase::Fixed)
            log->push_back("phase");
    }
    void OnSelectEntering(const SelectEnterEventArgs& a) override {
        if (log)
            log->push_back(Owner().Name() + " OnSelectEntering");
        Interactable::OnSelectEntering(a);
    }
    void OnSelectEntered(const SelectEnterEventArgs& a) override {
        if (log)
            log->push_back(Owner().Name() + " OnSelectEntered");
        Interactable::OnSelectEntered(a);
    }
    void OnSelectExiting(const SelectExitEventArgs& a) override {
        if (log)
            log->push_back(Owner().Name() + " OnSelectExiting");
        Interactable::OnSelectExiting(a);
    }
    void OnSelectExited(const SelectExitEventArgs& a) override {
        if (log)
            log->push_back(Owner().Name() + " OnSelectExited");
        Interactable::OnSelectExited(a);
    }
};
void RecordingInteractable::Describe(TypeBuilder<RecordingInteractable>&) {}

// Marks where the ordinary component ticks fall between the manager's phases. The ticks write to
// log without a null check, so it must be set before the next Step.
class TickLogger : public Component {
    KEYHOLE_COMPONENT(TickLogger)
public:
    Log* log = nullptr;
    void OnFrameTick() override { log->push_back("frame tick"); }
    void OnLateTick() override { log->push_back("late tick"); }
};
void TickLogger::Describe(TypeBuilder<TickLogger>&) {}

// Keeps a copy of the interactor's name and not a pointer, because some tests read the record
// after the interactor has been destroyed.
struct ExitRecord {
    std::string interactor;
    bool canceled;
};

class ManagerTest : public ::testing::Test {
protected:
    ManagerTest() {
        // The test components are added to the world's registry before a test creates any of them.
        w.registry.Register<ScriptedInteractor>();
        w.registry.Register<RecordingInteractable>();
        w.registry.Register<TickLogger>();
    }
    ScriptedInteractor& MakeInteractor(const std::string& name) {
        auto* i = w.GetScene().CreateObject(name).AddComponent<ScriptedInteractor>();
        i->log = &log;
        return *i;
    }
    RecordingInteractable& MakeInteractable(const std::string& name) {
        auto* i = w.GetScene().CreateObject(name).AddComponent<RecordingInteractable>();
        i->log = &log;
        return *i;
    }
    // Records the signals of both sides into the shared log, and select exits separately.
    void Watch(Interactor& i, Interactable& x, bool interactable = true) {
        i.selectEntered.Subscribe(
            [this, &i](const SelectEnterEventArgs&) { log.push_back(i.Owner().Name() + " selectEntered"); });
        i.selectExited.Subscribe(
            [this, &i](const SelectExitEventArgs&) { log.push_back(i.Owner().Name() + " selectExited"); });
        // Subscriptions add up. A test that watches two interactors on one interactable passes
        // false the second time, or each of the interactable's signals would be logged twice and
        // each exit recorded twice.
        if (!interactable)
            return;
        x.selectEntered.Subscribe(
            [this, &x](const SelectEnterEventArgs&) { log.push_back(x.Owner().Name() + " selectEntered"); });
        x.selectExited.Subscribe([this, &x](const SelectExitEventArgs& a) {
            log.push_back(x.Owner().Name() + " selectExited");
            exits.push_back({a.interactorObject->Owner().Name(), a.isCanceled});
        });
    }
    // Removes only the phase entries that a Step adds and keeps the select events in their order.
    // Use log.clear() to start again from nothing.
    void ClearLog() { std::erase(log, "phase"); }

    XrWorld w;
    Log log;
    std::vector<ExitRecord> exits;
};

TEST_F(ManagerTest, SelectsTheBestTargetOnceWithHandlersThenSignalsInOrder) {
    ScriptedInteractor& hand = MakeInteractor("Hand");
    RecordingInteractable& a = MakeInteractable("A");
    RecordingInteractable& b = MakeInteractable("B");
    Watch(hand, a);
    // The order of the targets is their priority: A comes first and is selected, while B is only
    // hovered.
    hand.targets = {&a, &b};
    hand.wantSelect = true;
    w.Step();
    ClearLog();
    // The interactable is told first that a selection is coming. Then the interactor's handler and
    // signal run, and the interactable's handler and signal close the sequence. The exit below
    // keeps the same order.
    EXPECT_EQ(log, (Log{"A OnSelectEntering", "Hand OnSelectEntered", "Hand selectEntered",
                        "A OnSelectEntered", "A selectEntered"}));
    EXPECT_EQ(hand.InteractablesSelected(), (std::vector<Interactable*>{&a}));
    EXPECT_EQ(a.FirstInteractorSelecting(), &hand);
    EXPECT_FALSE(b.IsSelected());
    EXPECT_TRUE(a.IsHovered());
    EXPECT_TRUE(b.IsHovered());

    log.clear();
    hand.wantSelect = false;
    w.Step();
    ClearLog();
    EXPECT_EQ(log, (Log{"A OnSelectExiting", "Hand OnSelectExited", "Hand selectExited", "A OnSelectExited",
                        "A selectExited"}));
    ASSERT_EQ(exits.size(), 1u);
    // Letting go by clearing wantSelect is an ordinary exit; the cancelled flag is kept for
    // selections ended by disabling or destroying a side.
    EXPECT_FALSE(exits[0].canceled);
    EXPECT_FALSE(hand.HasSelection());
}

TEST_F(ManagerTest, ManualSelectAndDeselectRaiseTheirEventsAtOnce) {
    ScriptedInteractor& hand = MakeInteractor("Hand");
    RecordingInteractable& a = MakeInteractable("A");
    Watch(hand, a);
    // Calling the manager directly needs neither a Step nor wantSelect: the selection exists and
    // its events have been raised when the call returns.
    w.manager->SelectEnter(hand, a);
    EXPECT_TRUE(hand.IsSelecting(a));
    EXPECT_EQ(log.back(), "A selectEntered");
    w.manager->SelectEnter(hand, a);  // already selected: nothing more
    EXPECT_EQ(std::count(log.begin(), log.end(), "A selectEntered"), 1);
    w.manager->SelectExit(hand, a);
    EXPECT_FALSE(a.IsSelected());
    ASSERT_EQ(exits.size(), 1u);
    EXPECT_FALSE(exits[0].canceled);
    w.manager->SelectExit(hand, a);  // no such selection: ignored
    EXPECT_EQ(exits.size(), 1u);
}

TEST_F(ManagerTest, SingleSelectHandsOverWithExitBeforeEnter) {
    ScriptedInteractor& left = MakeInteractor("Left");
    ScriptedInteractor& right = MakeInteractor("Right");
    RecordingInteractable& a = MakeInteractable("A");
    Watch(left, a);
    Watch(right, a, false);
    w.manager->SelectEnter(left, a);
    log.clear();
    w.manager->SelectEnter(right, a);
    // The exit from Left is complete, signals included, before the first handler for Right runs,
    // so listeners see the object free in between and not held twice. The hand-over does not count
    // as cancelled.
    EXPECT_EQ(log, (Log{"A OnSelectExiting", "Left OnSelectExited", "Left selectExited", "A OnSelectExited",
                        "A selectExited", "A OnSelectEntering", "Right OnSelectEntered",
                        "Right selectEntered", "A OnSelectEntered", "A selectEntered"}));
    EXPECT_FALSE(left.HasSelection());
    EXPECT_EQ(a.InteractorsSelecting(), (std::vector<Interactor*>{&right}));
    EXPECT_FALSE(exits.at(0).canceled);
}

TEST_F(ManagerTest, MultipleSelectModeLetsTwoInteractorsHold) {
    ScriptedInteractor& left = MakeInteractor("Left");
    ScriptedInteractor& right = MakeInteractor("Right");
    RecordingInteractable& a = MakeInteractable("A");
    // With this mode the second SelectEnter adds Right without sending Left away. The selecting
    // interactors stay in the order they came, so Left remains the first.
    a.selectMode = Interactable::SelectMode::Multiple;
    w.manager->SelectEnter(left, a);
    w.manager->SelectEnter(right, a);
    EXPECT_EQ(a.InteractorsSelecting(), (std::vector<Interactor*>{&left, &right}));
    EXPECT_EQ(a.FirstInteractorSelecting(), &left);
}

TEST_F(ManagerTest, DisablingOrDestroyingEitherSideCancelsItsSelections) {
    struct Case {
        const char* what;
        bool interactorSide;
        bool destroy;
    };
    for (const Case c :
         {Case{"disable interactable", false, false}, Case{"destroy interactable", false, true},
          Case{"disable interactor", true, false}, Case{"destroy interactor", true, true}}) {
        SCOPED_TRACE(c.what);
        // The fixture lives through all four cases, so the record of the previous case has to go
        // before exits are counted again.
        exits.clear();
        ScriptedInteractor& hand = MakeInteractor("Hand");
        RecordingInteractable& a = MakeInteractable("A");
        Watch(hand, a);
        hand.targets = {&a};
        hand.wantSelect = true;
        w.Step();
        ASSERT_TRUE(hand.IsSelecting(a));
        // The two sides have different types, so one operand is cast to Component& to give the
        // conditional a common type.
        Component& victim = c.interactorSide ? static_cast<Component&>(hand) : a;
        if (c.destroy) {
            // The destroyed object must not be touched after the next Step, which is why the
            // checks on both sides below run only in the disable cases.
            w.GetScene().Destroy(victim.Owner());
            if (!c.interactorSide)
                hand.targets.clear();  // the scripted list holds raw pointers
        } else {
            victim.SetEnabled(false);
        }
        w.Step();
        // Exactly one exit is expected, however the side went away: a second record would mean
        // that the same selection had been ended twice.
        ASSERT_EQ(exits.size(), 1u);
        EXPECT_TRUE(exits[0].canceled);
        if (!c.destroy) {
            EXPECT_FALSE(hand.HasSelection());
            EXPECT_FALSE(a.IsSelected());
            EXPECT_FALSE(a.IsHovered());
            w.Step(2);  // still in the targets, but unregistered: never selected again
            EXPECT_EQ(exits.size(), 1u);
            EXPECT_FALSE(hand.HasSelection());
        }
        // Each side is destroyed here only if the case has not done so already. For "destroy
        // interactor" the hand is skipped and only A goes. The next case then starts with fresh
        // objects under the same names.
        if (!c.destroy || !c.interactorSide)
            w.GetScene().Destroy(hand.Owner());
        if (!c.destroy || c.interactorSide)
            w.GetScene().Destroy(a.Owner());
        w.Step();
    }
}

TEST_F(ManagerTest, LayerMasksFilterHoverAndSelect) {
    struct Case {
        uint32_t interactorBits, interactableBits;
        bool interacts;
    };
    // Two sides interact when their masks share a bit: 6 and 4 share bit 2, while 2 and 1 share
    // none. An empty mask matches nothing, even against a full one, and the 1u << 31 case covers
    // the top bit.
    for (const Case c : {Case{0xffffffffu, 1u, true}, Case{2u, 1u, false}, Case{6u, 4u, true},
                         Case{0u, 0xffffffffu, false}, Case{1u << 31, 1u << 31, true}}) {
        SCOPED_TRACE(testing::Message() << c.interactorBits << " vs " << c.interactableBits);
        ScriptedInteractor& hand = MakeInteractor("Hand");
        RecordingInteractable& a = MakeInteractable("A");
        hand.interactionLayers.bits = c.interactorBits;
        a.interactionLayers.bits = c.interactableBits;
        hand.targets = {&a};
        hand.wantSelect = true;
        w.Step();
        EXPECT_EQ(hand.IsSelecting(a), c.interacts);
        EXPECT_EQ(hand.IsHovering(a), c.interacts);
        // Changing the mask while selected ends the selection at the next frame.
        hand.interactionLayers.bits = 0u;
        w.Step();
        // The mask is checked again while an object is held, not only when it is picked up. In the
        // cases that did not interact there was no selection to end, so this holds there anyway.
        EXPECT_FALSE(hand.HasSelection());
        w.GetScene().Destroy(hand.Owner());
        w.GetScene().Destroy(a.Owner());
        w.Step();
    }
}

TEST_F(ManagerTest, HandlersMayDisableAndDestroyDuringResolution) {
    ScriptedInteractor& first = MakeInteractor("First");
    ScriptedInteractor& second = MakeInteractor("Second");
    RecordingInteractable& a = MakeInteractable("A");
    RecordingInteractable& b = MakeInteractable("B");
    first.targets = {&a};
    second.targets = {&b};
    first.wantSelect = second.wantSelect = true;
    // Selecting A switches off the second interactor (later in the iteration) and destroys B.
    a.selectEntered.Subscribe([&](const SelectEnterEventArgs&) {
        // First was created earlier and has its turn first, so Second is switched off before its
        // own turn and must not select, although it still wants to and B is still in its targets.
        second.SetEnabled(false);
        w.GetScene().Destroy(b.Owner());
    });
    w.Step();
    EXPECT_TRUE(first.IsSelecting(a));
    EXPECT_FALSE(second.HasSelection());
    EXPECT_FALSE(second.IsRegistered());
    // A handler that disables the interactable it was told about is also safe.
    first.wantSelect = false;
    // The interactable disables itself from inside its own exit signal, while the manager is still
    // working through that exit.
    a.selectExited.Subscribe([&](const SelectExitEventArgs&) { a.SetEnabled(false); });
    w.Step(2);
    EXPECT_FALSE(a.IsRegistered());
    EXPECT_FALSE(first.HasSelection());
    // B was destroyed and A disabled, and neither leaves an entry behind in the manager's list.
    EXPECT_EQ(w.manager->Interactables().size(), 0u);
}

TEST_F(ManagerTest, RegistrationsMadeByListenersWaitForTheEndOfTheResolution) {
    ScriptedInteractor& hand = MakeInteractor("Hand");
    ScriptedInteractor& second = MakeInteractor("Second");
    RecordingInteractable& a = MakeInteractable("A");
    RecordingInteractable& b = MakeInteractable("B");
    RecordingInteractable& c = MakeInteractable("C");
    hand.targets = {&a, &c};
    second.targets = {&b};
    // Neither interactor wants to select yet, so this frame only creates hovers. The hover on C is
    // what gets cancelled later.
    w.Step();  // the hand hovers A and C
    ASSERT_TRUE(hand.IsHovering(c));
    log.clear();
    c.hoverExited.Subscribe([&](const HoverExitEventArgs& e) {
        log.push_back(std::string("C hoverExited") + (e.isCanceled ? " canceled" : ""));
    });
    second.selectEntered.Subscribe(
        [&](const SelectEnterEventArgs&) { log.push_back("Second selectEntered"); });

    // Selecting A switches C off and brings a new interactor and interactable in.
    ScriptedInteractor* late = nullptr;
    RecordingInteractable* fresh = nullptr;
    // These flags start at the opposite of the values expected below, so the test fails if the
    // handler does not run.
    bool lockedInside = false;
    bool cStillRegistered = false;
    bool newOnesRegistered = true;
    a.selectEntered.Subscribe([&](const SelectEnterEventArgs&) {
        c.SetEnabled(false);
        late = &MakeInteractor("Late");
        late->targets = {&b};
        late->wantSelect = true;
        fresh = &MakeInteractable("Fresh");
        // The state is read inside the handler because the lock is gone once the Step returns.
        // While it is held, C still counts as registered and the two new objects do not yet.
        lockedInside = w.manager->IsLocked();
        cStillRegistered = c.IsRegistered();
        newOnesRegistered = late->IsRegistered() || fresh->IsRegistered();
        log.push_back("A selectEntered");
    });
    hand.wantSelect = true;
    second.wantSelect = true;
    w.Step();
    EXPECT_TRUE(lockedInside);
    EXPECT_TRUE(cStillRegistered);
    EXPECT_FALSE(newOnesRegistered);
    ClearLog();
    // C leaves after the rest of the resolution (the second interactor's turn), as cancelled.
    const auto at = [&](const std::string& e) { return std::find(log.begin(), log.end(), e) - log.begin(); };
    // For a missing entry the helper returns the log's size, which would satisfy the "comes later"
    // check below. This line first makes sure that the entry is there.
    ASSERT_LT(at("C hoverExited canceled"), static_cast<long>(log.size()));
    EXPECT_LT(at("A selectEntered"), at("Second selectEntered"));
    EXPECT_LT(at("Second selectEntered"), at("C hoverExited canceled"));
    EXPECT_FALSE(c.IsRegistered());
    EXPECT_FALSE(hand.IsHovering(c));
    EXPECT_FALSE(w.manager->IsLocked());
    ASSERT_TRUE(late && fresh);
    EXPECT_TRUE(late->IsRegistered());
    EXPECT_TRUE(fresh->IsRegistered());
    // Late wanted B from the start but was not registered while selections were resolved, so
    // Second has B.
    EXPECT_FALSE(late->HasSelection());  // it joined after this frame's resolution
    EXPECT_TRUE(second.IsSelecting(b));

    // A listener that unregisters and re-registers within one resolution: both happen, in order.
    RecordingInteractable& d = MakeInteractable("D");
    late->targets = {};
    // Late stops asking for B, so it cannot take B when Second lets go.
    late->wantSelect = false;
    hand.targets = {&a, &d};
    b.selectExited.Subscribe([&](const SelectExitEventArgs&) {
        // Both requests arrive during the resolution and are carried out in order, so D ends up
        // registered. Applied in reverse, they would leave it switched off.
        d.SetEnabled(false);
        d.SetEnabled(true);
        late->SetEnabled(false);
    });
    // Letting go of B raises the exit signal that runs the handler above.
    second.wantSelect = false;
    w.Step();
    EXPECT_TRUE(d.IsRegistered());
    EXPECT_FALSE(late->IsRegistered());
    EXPECT_FALSE(b.IsSelected());
}

TEST_F(ManagerTest, PhasesRunEveryRegisteredInteractableInFrameOrder) {
    RecordingInteractable& a = MakeInteractable("A");
    w.GetScene().CreateObject("Ticks").AddComponent<TickLogger>()->log = &log;
    w.Step(3);  // 3 frames of 1/60 s hold two fixed steps of 0.02 s
    // Three frames last 0.05 s. Two fixed steps use up 0.04 s of that, and the remaining 0.01 s is
    // too short for a third.
    EXPECT_EQ(std::count(a.phases.begin(), a.phases.end(), UpdatePhase::Fixed), 2);
    EXPECT_EQ(std::count(a.phases.begin(), a.phases.end(), UpdatePhase::Dynamic), 3);
    EXPECT_EQ(std::count(a.phases.begin(), a.phases.end(), UpdatePhase::Late), 3);
    EXPECT_EQ(std::count(a.phases.begin(), a.phases.end(), UpdatePhase::OnBeforeRender), 3);
    a.phases.clear();
    log.clear();
    w.Step();
    std::vector<UpdatePhase> perFrame;
    for (UpdatePhase p : a.phases) {
        // This frame may also hold a fixed step, so only the phases that run once per frame are
        // compared.
        if (p != UpdatePhase::Fixed)
            perFrame.push_back(p);
    }
    EXPECT_EQ(perFrame, (std::vector<UpdatePhase>{UpdatePhase::Dynamic, UpdatePhase::Late,
                                                  UpdatePhase::OnBeforeRender}));
    // Dynamic runs after the components' frame tick and Late after their late tick, with
    // OnBeforeRender last. A component that moves something in its frame tick is therefore ahead
    // of the interactables' Dynamic phase.
    EXPECT_EQ(log, (Log{"frame tick", "phase", "late tick", "phase", "phase"}));
    a.SetEnabled(false);
    a.phases.clear();
    w.Step();
    // Once disabled, the interactable gets no further phase, fixed steps included.
    EXPECT_TRUE(a.phases.empty());
}

}  // namespace
// Interactors switched off (many in a row, as a panel switching its sockets does), switched
// on again, destroyed or moved to another engine's manager leave the list in registration
// order, without gaps.
TEST(InteractorRegistration, TheListKeepsRegistrationOrderThroughUnregistrations) {
    XrWorld world;
    std::vector<SocketInteractor*> sockets;
    for (int k = 0; k < 6; ++k)
        sockets.push_back(
            world.GetScene().CreateObject("S" + std::to_string(k)).AddComponent<SocketInteractor>());
    // Reads the manager's list as names. A null entry shows up as "(hole)", so a gap fails the
    // comparison with a readable message instead of crashing.
    auto list = [&] {
        std::vector<std::string> names;
        for (Interactor* i : world.manager->Interactors())
            names.push_back(i ? i->Owner().Name() : "(hole)");
        return names;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(list(), (Names{"S0", "S1", "S2", "S3", "S4", "S5"}));
    sockets[1]->SetEnabled(false);
    sockets[2]->SetEnabled(false);
    sockets[4]->SetEnabled(false);
    // Outside a resolution, disabling takes effect at once, so no Step is needed before the list
    // is read.
    EXPECT_EQ(list(), (Names{"S0", "S3", "S5"}));
    sockets[2]->SetEnabled(true);
    sockets[0]->SetEnabled(false);
    sockets[1]->SetEnabled(true);
    // An interactor switched on again joins at the end and does not get its old place back: S2
    // returns first, then S0 leaves, then S1 returns behind S2.
    EXPECT_EQ(list(), (Names{"S3", "S5", "S2", "S1"}));
    world.Step();
    world.GetScene().Destroy(sockets[5]->Owner());
    world.Step();
    sockets[3]->SetEnabled(false);
    sockets[3]->SetEnabled(true);
    // S5 left by being destroyed, and S3 moved from the front to the end by going off and on. S2
    // and S1 keep their relative order.
    EXPECT_EQ(list(), (Names{"S2", "S1", "S3"}));
    // Being in the list and reporting IsRegistered have to agree for each entry that is left.
    for (Interactor* i : world.manager->Interactors())
        EXPECT_TRUE(i->IsRegistered());
}

}  // namespace keyhole
