// Scene events (persistent and run-time listeners) and code signals.
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

using testing::Recorder;
using Lines = std::vector<std::string>;

class EventsTest : public ::testing::Test, public testing::EngineFixtureState {
protected:
    Scene& scene = GetScene();
    const TypeInfo& type = *Registry().Find("Recorder");
    // Builds the wiring that a scene would hold. With `dynamic` true the listener receives the
    // value the event is invoked with; with false it receives `fixed`, which by default is empty.
    // The target is held as a reference, not a bare pointer, so its destruction can be noticed.
    PersistentListener Listen(EngineObject* target, const char* op, bool dynamic, Argument fixed = {}) {
        return {RefBase(target), type.FindOperation(op), dynamic, std::move(fixed), op};
    }
};

TEST_F(EventsTest, PersistentListenersGetTheEventsArgumentOrTheirFixedOne) {
    Recorder* a = AddRecorder(scene.CreateObject("A"));
    SceneObject& lamp = scene.CreateObject("Lamp");
    SceneEvent<float> ev;
    ev.AddPersistentListener(Listen(a, "PokeWith", true));
    ev.AddPersistentListener(Listen(a, "PokeWith", false, Argument::Float(7.0f)));
    ev.AddPersistentListener(Listen(a, "Poke", false));
    ev.AddPersistentListener(Listen(a, "Touch", false, Argument::Object(&lamp)));
    // Clearing here leaves only what the invoke itself writes for the comparison.
    journal.Clear();
    ev.Invoke(2.5f);
    // Only the first listener sees the event's 2.5. The second gets its own 7, Poke runs without
    // an argument and Touch gets the fixed lamp, all in the order they were added.
    EXPECT_EQ(journal.entries,
              (Lines{"A.PokeWith 2.500000", "A.PokeWith 7.000000", "A.Poke", "A.Touch Lamp"}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EventsTest, ListenersOfDestroyedTargetsAreSkippedAndDestroyedFixedObjectsReadAsNull) {
    SceneObject& objA = scene.CreateObject("A");
    Recorder* a = AddRecorder(objA);
    Recorder* b = AddRecorder(scene.CreateObject("B"));
    SceneObject& lamp = scene.CreateObject("Lamp");
    SceneEvent<> ev;
    ev.AddPersistentListener(Listen(a, "Poke", false));
    ev.AddPersistentListener(Listen(b, "Touch", false, Argument::Object(&lamp)));
    ev.AddPersistentListener(Listen(&objA, "SetActive", false, Argument::Bool(false)));
    scene.Destroy(objA);
    scene.Destroy(lamp);
    // The step lets the requested destroys take effect before the event is invoked.
    engine.Step(0.02f);
    journal.Clear();
    ev.Invoke();
    // A lost target and a lost argument differ: A's listeners are dropped, while B's still runs
    // and receives null, which the recorder writes as "none".
    EXPECT_EQ(journal.entries, (Lines{"B.Touch none"}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(EventsTest, SceneObjectOperationsAreWiredLikeComponentOnes) {
    SceneObject& door = scene.CreateObject("Door");
    SceneEvent<bool> ev;
    const OperationInfo* setActive = Registry().Find("SceneObject")->FindOperation("SetActive");
    // Stops the test here if the operation is not found, before a null pointer is wired into the
    // event.
    ASSERT_NE(setActive, nullptr);
    ev.AddPersistentListener({RefBase(&door), setActive, true, {}, "Door.SetActive"});
    ev.Invoke(false);
    EXPECT_FALSE(door.ActiveSelf());
    ev.Invoke(true);
    EXPECT_TRUE(door.ActiveSelf());
}

TEST_F(EventsTest, InvokeRunsOverASnapshotOfRuntimeListeners) {
    SceneEvent<int> ev;
    Lines calls;
    ListenerToken third = 0;
    bool added = false;
    ev.AddListener([&](int v) {
        calls.push_back("first " + std::to_string(v));
        // Adds the batch on the first call only; without the flag each invoke would add sixteen
        // more and the counts below would not hold.
        if (!added) {
            added = true;
            // Enough additions to move the listener storage while this listener runs.
            for (int i = 0; i < 16; ++i)
                ev.AddListener([&calls](int) { calls.push_back("late"); });
            ev.RemoveListener(third);
        }
        calls.push_back("first done");
    });
    ev.AddListener([&](int) { calls.push_back("second"); });
    third = ev.AddListener([&](int) { calls.push_back("third"); });
    ev.Invoke(1);
    // The snapshot does not protect a removed listener: "third" was present when the invoke began,
    // yet is skipped because it was removed before its turn. The late ones are not in the snapshot
    // and wait.
    EXPECT_EQ(calls, (Lines{"first 1", "first done", "second"}));
    // Three listeners plus sixteen added, less the one removed.
    EXPECT_EQ(ev.RuntimeListenerCount(), 18u);
    calls.clear();
    ev.Invoke(2);
    // The first listener writes two lines, the second one and the sixteen late ones one each: 2 +
    // 1 + 16 = 19.
    EXPECT_EQ(calls.size(), 19u);
    EXPECT_EQ(calls[0], "first 2");
    EXPECT_EQ(calls[2], "second");
    EXPECT_EQ(calls[3], "late");
}

TEST_F(EventsTest, ListenerRemovingItselfAndLaterOnesWhileInvoking) {
    SceneEvent<> ev;
    Lines calls;
    // The lambda captures the tokens by reference because they are assigned only when AddListener
    // returns. By the time of the invoke both hold their real values.
    ListenerToken self = 0, next = 0;
    self = ev.AddListener([&] {
        calls.push_back("self");
        ev.RemoveListener(self);
        ev.RemoveListener(next);
    });
    next = ev.AddListener([&] { calls.push_back("next"); });
    ev.AddListener([&] { calls.push_back("last"); });
    ev.Invoke();
    ev.Invoke();
    // The first invoke gives "self" and "last", since "next" is removed before its turn; the
    // second gives "last" alone.
    EXPECT_EQ(calls, (Lines{"self", "last", "last"}));
    ev.RemoveListener(next);  // removing twice does nothing
    ev.RemoveAllListeners();
    ev.Invoke();
    EXPECT_EQ(calls.size(), 3u);
}

// The first run-time listener of an event, added by what its scene wiring calls while it
// invokes, waits for the next invoke like any other added while invoking.
TEST_F(EventsTest, TheFirstRuntimeListenerAddedWhileInvokingWaitsForTheNextInvoke) {
    SceneEvent<> ev;
    Lines calls;
    SceneObject& late = scene.CreateObject("Late");
    // The object starts inactive so that the recorder's enable hook waits for the wired
    // SetActive(true), which puts the AddListener call in the middle of the invoke.
    late.SetActive(false);
    AddRecorder(late, [&](Recorder& r) {
        r.onEnabled = [&](Recorder&) { ev.AddListener([&] { calls.push_back("runtime"); }); };
    });
    const OperationInfo* setActive = Registry().Find("SceneObject")->FindOperation("SetActive");
    ev.AddPersistentListener({RefBase(&late), setActive, false, Argument::Bool(true), "Late.SetActive"});
    // No run-time listener may exist yet: the case under test is an event whose run-time list is
    // still empty when the invoke begins.
    EXPECT_EQ(ev.RuntimeListenerCount(), 0u);
    ev.Invoke();
    EXPECT_TRUE(calls.empty());
    EXPECT_EQ(ev.RuntimeListenerCount(), 1u);
    ev.Invoke();
    EXPECT_EQ(calls, (Lines{"runtime"}));
}

TEST_F(EventsTest, NestedInvokeOfTheSameEventIsSafe) {
    SceneEvent<int> ev;
    Lines calls;
    ev.AddListener([&](int depth) {
        calls.push_back("outer " + std::to_string(depth));
        if (depth == 0) {
            ev.AddListener([&](int) { calls.push_back("added"); });
            // The nested invoke starts after "added" was registered, yet must not run it: a
            // listener added during an invoke waits until the outermost one has finished.
            ev.Invoke(1);
        }
    });
    ev.Invoke(0);
    EXPECT_EQ(calls, (Lines{"outer 0", "outer 1"}));
    calls.clear();
    // A depth of 2 skips the nesting branch, so nothing more is added and the listener left from
    // the first round finally runs.
    ev.Invoke(2);
    EXPECT_EQ(calls, (Lines{"outer 2", "added"}));
}

TEST_F(EventsTest, FailingListenersAreIsolated) {
    Recorder* a = AddRecorder(scene.CreateObject("A"));
    SceneEvent<> ev;
    Lines calls;
    ev.AddListener([] { throw std::runtime_error("bad wiring"); });
    ev.AddListener([&] { calls.push_back("after throw"); });
    // The recorder's `target` reference was never set, so this operation fails. The Poke wired
    // after it shows that the failure does not stop the rest.
    ev.AddPersistentListener(Listen(a, "TouchTarget", false));
    ev.AddPersistentListener(Listen(a, "Poke", false));
    ev.Invoke();
    EXPECT_EQ(calls, Lines{"after throw"});
    EXPECT_EQ(journal.Count("A.Poke"), 1);
    // The wiring's error comes first although the throwing listener was added earlier: persistent
    // listeners run before run-time ones. Both failures are logged and neither reaches the caller
    // of Invoke.
    EXPECT_EQ(Errors(),
              (Lines{"Recorder on 'A': required reference 'target' (SceneObject) is empty in TouchTarget",
                     "listener: scene event listener failed: bad wiring"}));
}

TEST_F(EventsTest, RuntimeListenersOfDestroyedOwnersAreSkipped) {
    SceneObject& o = scene.CreateObject("A");
    Recorder* a = AddRecorder(o);
    SceneEvent<> ev;
    int calls = 0;
    // The owner passed here ties the listener to the component's life; the lambda itself captures
    // only the counter and could not tell that A is gone.
    ev.AddListener([&] { ++calls; }, a, "OnPressed");
    ev.Invoke();
    scene.Destroy(o);
    engine.Step(0.02f);
    ev.Invoke();
    EXPECT_EQ(calls, 1);
}

TEST_F(EventsTest, CopyingAnEventKeepsPersistentWiringOnly) {
    Recorder* a = AddRecorder(scene.CreateObject("A"));
    SceneEvent<> ev;
    ev.AddPersistentListener(Listen(a, "Poke", false));
    int calls = 0;
    ev.AddListener([&] { ++calls; });
    SceneEvent<> copy(ev);
    EXPECT_EQ(copy.PersistentListeners().size(), 1u);
    EXPECT_EQ(copy.RuntimeListenerCount(), 0u);
    copy.Invoke();
    EXPECT_EQ(calls, 0);
    // One Poke comes from the copy's invoke alone, as the original event is never invoked.
    EXPECT_EQ(journal.Count("A.Poke"), 1);
    // The argument kind follows from the template parameter at compile time: no parameter gives
    // None, and a component pointer counts as a general Object.
    static_assert(SceneEvent<>::kArgKind == ValueKind::None);
    static_assert(SceneEvent<float>::kArgKind == ValueKind::Float);
    static_assert(SceneEvent<Color>::kArgKind == ValueKind::Color);
    static_assert(SceneEvent<Component*>::kArgKind == ValueKind::Object);
}

TEST_F(EventsTest, ObjectArgumentsReachObjectOperations) {
    Recorder* a = AddRecorder(scene.CreateObject("A"));
    SceneObject& key = scene.CreateObject("Key");
    SceneEvent<SceneObject*> ev;
    ev.AddPersistentListener(Listen(a, "Touch", true));
    ev.Invoke(&key);
    // A null object is a valid argument: the listener still runs and is handed null, unlike a
    // listener whose target is gone.
    ev.Invoke(nullptr);
    EXPECT_EQ(journal.With("Touch"), (Lines{"A.Touch Key", "A.Touch none"}));
}

// ---------------------------------------------------------------------------------------
// Signals and callbacks

TEST_F(EventsTest, SignalTokensRemoveExactlyWhatWasAdded) {
    Signal<int> sig;
    Lines calls;
    const ListenerToken t1 = sig.Subscribe([&](int v) { calls.push_back("one " + std::to_string(v)); });
    const ListenerToken t2 = sig.Subscribe([&](int v) { calls.push_back("two " + std::to_string(v)); });
    EXPECT_NE(t1, t2);
    EXPECT_EQ(sig.SubscriberCount(), 2u);
    sig.Raise(1);
    sig.Unsubscribe(t1);
    // The second removal with the same token must do nothing, and in particular must not take away
    // the other subscriber.
    sig.Unsubscribe(t1);
    sig.Raise(2);
    EXPECT_EQ(calls, (Lines{"one 1", "two 1", "two 2"}));
    EXPECT_EQ(sig.SubscriberCount(), 1u);
}

TEST_F(EventsTest, SubscribingAndUnsubscribingWhileRaising) {
    Signal<> sig;
    Lines calls;
    ListenerToken other = 0;
    bool once = false;
    sig.Subscribe([&] {
        calls.push_back("first");
        if (!once) {
            once = true;
            // As with scene events, sixteen additions are meant to make the subscriber storage
            // grow while one of its callbacks is running. The line written after the loop shows
            // that the callback survives it.
            for (int i = 0; i < 16; ++i)
                sig.Subscribe([&calls] { calls.push_back("new"); });
            sig.Unsubscribe(other);
        }
        calls.push_back("first done");
    });
    other = sig.Subscribe([&] { calls.push_back("other"); });
    sig.Raise();
    EXPECT_EQ(calls, (Lines{"first", "first done"}));
    // Two subscribers plus sixteen new ones, less `other`, leave 17. The next raise writes 18
    // lines, because the first subscriber writes two.
    EXPECT_EQ(sig.SubscriberCount(), 17u);
    calls.clear();
    sig.Raise();
    EXPECT_EQ(calls.size(), 18u);
}

TEST_F(EventsTest, SignalSkipsSubscribersWhoseOwnerWasDestroyed) {
    SceneObject& o = scene.CreateObject("A");
    Recorder* a = AddRecorder(o);
    Callback unlocked;
    int owned = 0, free = 0;
    unlocked.Subscribe([&] { ++owned; }, a, "OnUnlocked");
    // This subscriber has no owner, so it runs in both raises, while the owned one stops after the
    // first when A is destroyed.
    unlocked.Subscribe([&] { ++free; });
    unlocked.Raise();
    scene.Destroy(o);
    engine.Step(0.02f);
    unlocked.Raise();
    EXPECT_EQ(owned, 1);
    EXPECT_EQ(free, 2);
}

TEST_F(EventsTest, CallbackWithoutSubscribersDoesNothingAndCopiesCarryNoSubscriptions) {
    Callback cb;
    // Raising with no subscribers is allowed, so code that raises a callback need not check first.
    cb.Raise();
    int calls = 0;
    cb.Subscribe([&] { ++calls; });
    Callback copy(cb);
    copy.Raise();
    // The copy starts with no subscribers, so raising it leaves the counter at 0, while the
    // original keeps its own subscription and still counts to 1 below.
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(copy.SubscriberCount(), 0u);
    cb.Raise();
    EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace keyhole
