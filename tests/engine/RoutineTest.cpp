// Timed routines: when each awaitable resumes, and how routines end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

using testing::Recorder;
using Lines = std::vector<std::string>;

// The tests follow one recorder's routines through frames. A Step runs physics, frame ticks,
// waiting routines, late ticks and then end-of-frame waits, and the journal records that order.
// The first frame is over when a test begins, so frame numbers in the notes are one more than the
// number of steps taken.
class RoutineTest : public ::testing::Test, public testing::OneRecorderState {};

Routine NextFrameTwice(Recorder* r) {
    r->Note("step 0 frame " + std::to_string(r->GetTime().frameCount));
    co_await NextFrame{};
    r->Note("step 1 frame " + std::to_string(r->GetTime().frameCount));
    co_await NextFrame{};
    r->Note("step 2 frame " + std::to_string(r->GetTime().frameCount));
}

TEST_F(RoutineTest, FirstStepRunsInsideStartAndNextFrameResumesAfterTheNextFramesTicks) {
    RoutineHandle h = a->StartRoutine("Twice", NextFrameTwice(a));
    // No Step has run yet, so this note can only come from inside StartRoutine.
    EXPECT_EQ(journal.entries, Lines{"A.step 0 frame 1"});
    EXPECT_FALSE(h.IsDone());
    journal.Clear();
    engine.Step(0.02f);
    EXPECT_EQ(journal.entries, (Lines{"A.physics", "A.frame", "A.step 1 frame 2", "A.late"}));
    engine.Step(0.02f);
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(journal.Count("A.step 2 frame 3"), 1);
    EXPECT_EQ(GetScene().Routines().ActiveCount(), 0u);
}

TEST_F(RoutineTest, NextFrameStartedInAFrameTickSkipsTheRestOfThatFrame) {
    a->onFrame = [](Recorder& self) {
        // The hook runs on every frame tick; the condition starts a single routine, in frame 2.
        if (self.frameTicks == 2)
            self.StartRoutine("Twice", NextFrameTwice(&self));
    };
    engine.Step(0.02f);
    // The routine starts before this frame's pass over waiting routines, yet that pass must leave
    // it alone. Otherwise "A.step 1 frame 2" would appear as well.
    EXPECT_EQ(journal.With("step"), Lines{"A.step 0 frame 2"});
    engine.Step(0.02f);
    EXPECT_EQ(journal.With("step"), (Lines{"A.step 0 frame 2", "A.step 1 frame 3"}));
}

Routine UntilEndOfFrame(Recorder* r) {
    co_await EndOfFrame{};
    r->Note("end of frame " + std::to_string(r->GetTime().frameCount));
    // Awaited while end-of-frame waits are being resumed, so it has to hold until the next frame's
    // end. Resuming at once would note frame 2 twice.
    co_await EndOfFrame{};
    r->Note("end of frame " + std::to_string(r->GetTime().frameCount));
}

TEST_F(RoutineTest, EndOfFrameResumesAtTheEndOfTheCurrentFrame) {
    a->onFrame = [](Recorder& self) {
        if (self.frameTicks == 2)
            self.StartRoutine("Eof", UntilEndOfFrame(&self));
    };
    engine.Step(0.02f);
    EXPECT_EQ(journal.entries, (Lines{"A.physics", "A.frame", "A.late", "A.end of frame 2"}));
    engine.Step(0.02f);
    EXPECT_EQ(journal.Count("A.end of frame 3"), 1);
}

Routine WaitThenNote(Recorder* r, float seconds) {
    co_await WaitSeconds{seconds};
    r->Note("waited until frame " + std::to_string(r->GetTime().frameCount));
}

TEST_F(RoutineTest, WaitSecondsCountsScaledTime) {
    engine.time.timeScale = 0.5f;
    a->StartRoutine("Wait", WaitThenNote(a, 0.1f));  // 0.1 s scaled = 4 frames of 0.05 s real
    // Three steps add 3 x 0.025 = 0.075 s of scaled time, short of the 0.1 s wait. The fourth
    // reaches it, in frame 5.
    for (int i = 0; i < 3; ++i)
        engine.Step(0.05f);
    EXPECT_TRUE(journal.With("waited").empty());
    engine.Step(0.05f);
    EXPECT_EQ(journal.With("waited"), Lines{"A.waited until frame 5"});
}

// With a time scale of 0 the scaled clock stands still, so the 0.01 s wait cannot come due however
// many frames pass. A zero wait is due already but still gives up the rest of its frame, hence
// frame 2.
TEST_F(RoutineTest, WaitSecondsIsFrozenWhileTimeIsPausedAndZeroWaitsOneFrame) {
    engine.time.timeScale = 0.0f;
    a->StartRoutine("Wait", WaitThenNote(a, 0.01f));
    a->StartRoutine("Zero", WaitThenNote(a, 0.0f));
    for (int i = 0; i < 5; ++i)
        engine.Step(0.05f);
    EXPECT_EQ(journal.With("waited"), Lines{"A.waited until frame 2"});
    engine.time.timeScale = 1.0f;
    // One running step of 0.05 s more than covers the 0.01 s, and the frozen wait joins the
    // earlier note.
    engine.Step(0.05f);
    EXPECT_EQ(journal.With("waited").size(), 2u);
}

Routine Child(Recorder* r) {
    co_await NextFrame{};
    co_await NextFrame{};
    r->Note("child done");
}

Routine Parent(Recorder* r, RoutineHandle* childOut = nullptr) {
    // Started from inside the parent's own first step, so the child has run to its first
    // suspension before the parent awaits it.
    RoutineHandle child = r->StartRoutine("Child", Child(r));
    // Hands the child's handle out before the parent suspends, so a test can stop the child as
    // soon as StartRoutine returns.
    if (childOut)
        *childOut = child;
    co_await child;
    r->Note("parent resumed, child done " + std::to_string(child.IsDone()));
    co_await child;  // an ended routine does not suspend
    r->Note("parent done");
}

TEST_F(RoutineTest, AwaitingAnotherRoutineResumesWhenItEnds) {
    RoutineHandle parent = a->StartRoutine("Parent", Parent(a));
    engine.Step(0.02f);
    EXPECT_TRUE(journal.With("child").empty());
    engine.Step(0.02f);
    // The child ends in frame 3 and its waiter runs to its end in the same Step. The second await
    // adds no frame because the child is already done.
    EXPECT_EQ(journal.With("done"),
              (Lines{"A.child done", "A.parent resumed, child done 1", "A.parent done"}));
    EXPECT_TRUE(parent.IsDone());
}

TEST_F(RoutineTest, StoppingAnAwaitedRoutineWakesItsWaiter) {
    RoutineHandle child;
    RoutineHandle parent = a->StartRoutine("Parent", Parent(a, &child));
    // No Step follows. The stop itself resumes the parent, which passes its second await without
    // suspending and finishes before the next line.
    a->StopRoutine(child);
    EXPECT_TRUE(child.IsDone());
    EXPECT_TRUE(parent.IsDone());
    EXPECT_EQ(journal.With("done"), (Lines{"A.parent resumed, child done 1", "A.parent done"}));
}

TEST_F(RoutineTest, StopAllEndsARoutineAndTheOneItAwaits) {
    RoutineHandle parent = a->StartRoutine("Parent", Parent(a));
    // Stopping only the child would wake the parent, as the test above shows. Stopping all must
    // end both without that wake-up, so no "done" note may appear, neither now nor in the three
    // later frames.
    a->StopAllRoutines();
    EXPECT_TRUE(parent.IsDone());
    for (int i = 0; i < 3; ++i)
        engine.Step(0.02f);
    EXPECT_TRUE(journal.With("done").empty());
    EXPECT_EQ(GetScene().Routines().ActiveCount(), 0u);
}

Routine Forever(Recorder* r) {
    for (;;) {
        r->Note("tick");
        co_await NextFrame{};
    }
}

TEST_F(RoutineTest, StopRoutineEndsOneAndLeavesTheOthers) {
    RoutineHandle one = a->StartRoutine("One", Forever(a));
    RoutineHandle two = a->StartRoutine("Two", Forever(a));
    a->StopRoutine(one);
    // Stopping an ended routine again changes nothing, and does not touch the other one.
    a->StopRoutine(one);
    engine.Step(0.02f);
    EXPECT_TRUE(one.IsDone());
    EXPECT_FALSE(two.IsDone());
    // One tick from each start and one from the second routine's resume make 3.
    EXPECT_EQ(journal.Count("A.tick"), 3);
    // A handle that never referred to a routine counts as done.
    EXPECT_TRUE(RoutineHandle().IsDone());
}

// Takes a pointer because the routine's own handle exists only once StartRoutine has returned; it
// is read after the first suspension, when the caller has stored it.
Routine StopsItself(Recorder* r, RoutineHandle* self) {
    r->Note("before stop");
    co_await NextFrame{};
    // The frame cannot be destroyed while its own code is running, so the stop takes effect at the
    // next co_await and the statements up to it still execute.
    r->StopRoutine(*self);
    r->Note("rest of the step still runs");
    co_await NextFrame{};
    r->Note("never");
}

TEST_F(RoutineTest, RoutineStoppingItselfEndsAtItsNextSuspension) {
    RoutineHandle h;
    h = a->StartRoutine("Self", StopsItself(a, &h));
    engine.Step(0.02f);
    EXPECT_TRUE(h.IsDone());
    engine.Step(0.02f);
    // One note from each of the two steps; the further frame added nothing.
    EXPECT_EQ(journal.With("A.before stop").size() + journal.With("rest of").size(), 2u);
    EXPECT_TRUE(journal.With("never").empty());
    EXPECT_EQ(GetScene().Routines().ActiveCount(), 0u);
}

Routine StopsAllFromInside(Recorder* r) {
    co_await NextFrame{};
    r->StopAllRoutines();
    co_await NextFrame{};
    r->Note("never");
}

TEST_F(RoutineTest, StopAllFromInsideARoutineEndsItAndItsSiblings) {
    // Started first, so it has already resumed in this pass when the stopper runs. It must be
    // ended along with the routine that makes the call.
    RoutineHandle sibling = a->StartRoutine("Sibling", Forever(a));
    RoutineHandle h = a->StartRoutine("Stopper", StopsAllFromInside(a));
    engine.Step(0.02f);
    EXPECT_TRUE(h.IsDone());
    EXPECT_TRUE(sibling.IsDone());
    engine.Step(0.02f);
    EXPECT_TRUE(journal.With("never").empty());
}

TEST_F(RoutineTest, DeactivationAndDestroyEndRoutinesButDisablingTheComponentDoesNot) {
    RoutineHandle h = a->StartRoutine("Forever", Forever(a));
    // Routines depend on the object being active, not on the component being enabled, so this one
    // keeps going. Deactivating the object below ends it at once, without a Step.
    a->SetEnabled(false);
    engine.Step(0.02f);
    EXPECT_FALSE(h.IsDone());
    a->SetEnabled(true);
    obj->SetActive(false);
    EXPECT_TRUE(h.IsDone());
    obj->SetActive(true);
    RoutineHandle again = a->StartRoutine("Forever", Forever(a));
    GetScene().Destroy(*obj);
    EXPECT_FALSE(again.IsDone());  // destroy waits for the end of the frame
    engine.Step(0.02f);
    EXPECT_TRUE(again.IsDone());
    EXPECT_EQ(GetScene().Routines().ActiveCount(), 0u);
}

Routine DeactivatesItsOwnObject(Recorder* r) {
    co_await NextFrame{};
    // The running routine belongs to the object being switched off. As with a self-stop, its
    // current step completes and it ends at the following co_await.
    r->Owner().SetActive(false);
    r->Note("step finishes");
    co_await NextFrame{};
    r->Note("never");
}

TEST_F(RoutineTest, RoutineThatDeactivatesItsObjectEndsAfterTheStep) {
    RoutineHandle h = a->StartRoutine("Hide", DeactivatesItsOwnObject(a));
    engine.Step(0.02f);
    EXPECT_TRUE(h.IsDone());
    // Active again, the object could run routines, so a routine that had merely been paused would
    // resume and note "never" in the next frame.
    obj->SetActive(true);
    engine.Step(0.02f);
    EXPECT_EQ(journal.Count("A.step finishes"), 1);
    EXPECT_EQ(journal.Count("A.never"), 0);
}

}  // namespace
}  // namespace keyhole
