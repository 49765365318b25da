// How the scheduler keeps its routines: resume order, routines started and stopped during a
// pass, waits that change kind, failing steps, and the blocks routine frames live in.
#include <gtest/gtest.h>

#include <coroutine>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/Routine.h"
#include "engine/RoutineFrames.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

using testing::Recorder;
using Lines = std::vector<std::string>;

// Joins two expected lists in order and keeps duplicates. The left list is taken by value, so the
// caller's list stays as it was and chained sums can build on temporaries.
Lines operator+(Lines a, const Lines& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The base state supplies the engine, the journal and the recorder `a`, whose notes appear in the
// journal with the prefix "A.". The first frame has already run when a test body begins, so a
// routine started there takes its first step in frame 1 and the first Step is frame 2. Most tests
// start routines, clear the journal to drop those first notes, step, and compare what was noted.
class RoutineSchedulingTest : public ::testing::Test, public testing::OneRecorderState {};

// Takes the name by value so that it is stored in the coroutine frame; a reference to the caller's
// temporary would dangle after the first suspension. It loops without end, so it leaves the
// scheduler only by being stopped.
Routine Named(Recorder* r, std::string name) {
    for (;;) {
        r->Note(name);
        co_await NextFrame{};
    }
}

TEST_F(RoutineSchedulingTest, RoutinesResumeInStartOrderAlsoAfterOthersEnded) {
    std::vector<RoutineHandle> h;
    for (const char* n : {"r1", "r2", "r3", "r4"})
        h.push_back(a->StartRoutine(n, Named(a, n)));
    // Each routine already noted its name once inside StartRoutine; only the resumes of the coming
    // pass are compared.
    journal.Clear();
    engine.Step(0.02f);
    EXPECT_EQ(journal.With(".r"), (Lines{"A.r1", "A.r2", "A.r3", "A.r4"}));
    // Removing from the middle must close the gap without reordering. Moving the last routine into
    // the free slot would give r1, r4, r3 here.
    a->StopRoutine(h[1]);
    journal.Clear();
    engine.Step(0.02f);
    EXPECT_EQ(journal.With(".r"), (Lines{"A.r1", "A.r3", "A.r4"}));
    a->StartRoutine("r5", Named(a, "r5"));
    // One start and one stop between passes: r5 has to queue behind r4 rather than take a place
    // freed earlier, and r1 drops out at the front.
    a->StopRoutine(h[0]);
    journal.Clear();
    engine.Step(0.02f);
    EXPECT_EQ(journal.With(".r"), (Lines{"A.r3", "A.r4", "A.r5"}));
    // Stopping the one with the highest slot after slots moved still finds it.
    a->StopRoutine(h[3]);
    journal.Clear();
    engine.Step(0.02f);
    EXPECT_EQ(journal.With(".r"), (Lines{"A.r3", "A.r5"}));
    // Five were started and r2, r1 and r4 were stopped, which leaves r3 and r5.
    EXPECT_EQ(GetScene().Routines().ActiveCount(), 2u);
}

Routine Spawner(Recorder* r) {
    co_await NextFrame{};
    r->Note("spawner frame " + std::to_string(r->GetTime().frameCount));
    // The child's text is built here, once. It keeps saying "child frame 2" when the child resumes
    // in frame 3, so that number tells when the child was created, not when it noted.
    r->StartRoutine("Child", Named(r, "child frame " + std::to_string(r->GetTime().frameCount)));
    co_await NextFrame{};
    r->Note("spawner frame " + std::to_string(r->GetTime().frameCount));
}

TEST_F(RoutineSchedulingTest, ARoutineStartedDuringAPassRunsItsFirstStepOnlyInThatPass) {
    a->StartRoutine("Spawner", Spawner(a));
    engine.Step(0.02f);
    // The child's note comes from its first step, run inside StartRoutine. If the running pass
    // also picked up the new routine, "A.child frame 2" would appear twice.
    EXPECT_EQ(journal.With(" frame "), (Lines{"A.spawner frame 2", "A.child frame 2"}));
    journal.Clear();
    engine.Step(0.02f);
    // The child was started in frame 2 and resumes once in frame 3, after the spawner.
    EXPECT_EQ(journal.With(" frame "), (Lines{"A.spawner frame 3", "A.child frame 2"}));
}

// Takes a pointer because the victim may be started later than the stopper. The handle is read
// only after the first suspension, when the caller has stored it, so the variable must live at
// least until that resume.
Routine Stopper(Recorder* r, RoutineHandle* victim) {
    co_await NextFrame{};
    r->Note("stopper");
    r->StopRoutine(*victim);
    for (;;) {
        co_await NextFrame{};
        r->Note("stopper");
    }
}

TEST_F(RoutineSchedulingTest, ARoutineStoppedByAnotherDuringThePass) {
    struct Case {
        const char* name;
        bool victimFirst;
        // What the routines note in the first stepped frame, between the frame tick and the late
        // tick.
        Lines secondFrame;
    };
    const Case cases[] = {
        // A later routine stopped by an earlier one does not resume in that pass.
        {"victim after the stopper", false, {"A.stopper"}},
        {"victim before the stopper", true, {"A.victim", "A.stopper"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RoutineHandle victim;
        RoutineHandle stopper;
        if (c.victimFirst) {
            victim = a->StartRoutine("Victim", Named(a, "victim"));
            stopper = a->StartRoutine("Stopper", Stopper(a, &victim));
        } else {
            stopper = a->StartRoutine("Stopper", Stopper(a, &victim));
            victim = a->StartRoutine("Victim", Named(a, "victim"));
        }
        journal.Clear();
        engine.Step(0.02f);
        // Compares the whole journal, so it also fixes where the pass sits: after the frame tick
        // and before the late tick. A victim that started first has already resumed when the
        // stopper runs, so its note stays.
        EXPECT_EQ(journal.entries, (Lines{"A.physics", "A.frame"}) + c.secondFrame + Lines{"A.late"})
            << "frame " << engine.time.frameCount;
        EXPECT_TRUE(victim.IsDone());
        EXPECT_EQ(GetScene().Routines().ActiveCount(), 1u);
        journal.Clear();
        engine.Step(0.02f);
        // The two filters pick out notes of the stopper and the victim. In the next frame the
        // victim must be silent in both cases, and the stopper, whose neighbour was removed, still
        // resumes exactly once.
        EXPECT_EQ(journal.With("A.s") + journal.With("A.v"), Lines{"A.stopper"});
        // All cases share one engine and one recorder, so the endless stopper has to go before the
        // next case counts active routines.
        a->StopAllRoutines();
        EXPECT_EQ(GetScene().Routines().ActiveCount(), 0u);
    }
}

Routine EveryKindOfWait(Recorder* r) {
    // Reads the frame count when called, not when created, so each note carries the frame its step
    // ran in. The lambda is itself kept in the coroutine frame across the waits.
    auto frame = [r] { return std::to_string(r->GetTime().frameCount); };
    co_await WaitSeconds{0.05f};
    r->Note("seconds " + frame());
    co_await NextFrame{};
    r->Note("next frame " + frame());
    // Awaited during the pass of frame 5, this resumes later in that same frame. The zero wait
    // that follows starts at the end of frame 5 and so resumes in frame 6.
    co_await EndOfFrame{};
    r->Note("end of frame " + frame());
    co_await WaitSeconds{0.0f};
    r->Note("zero seconds " + frame());
    co_await NextFrame{};
    r->Note("next frame " + frame());
}

TEST_F(RoutineSchedulingTest, EachStepsWaitReplacesThePreviousOne) {
    // Started in frame 1 at 0.02 s: due at 0.07 s, which frame 4 (0.08 s) reaches.
    RoutineHandle h = a->StartRoutine("Waits", EveryKindOfWait(a));
    // Six steps after frame 1 reach frame 7, where the last wait ends.
    for (int i = 0; i < 6; ++i)
        engine.Step(0.02f);
    // Counts all five notes whatever their frame, so an extra resume from a wait left over from an
    // earlier step would show. The tick entry "A.frame" has no trailing space and is not counted.
    EXPECT_EQ(journal.With("frame ").size() + journal.With("seconds ").size(), 5u);
    EXPECT_EQ(
        journal.With(" 4") + journal.With(" 5") + journal.With(" 6") + journal.With(" 7"),
        (Lines{"A.seconds 4", "A.next frame 5", "A.end of frame 5", "A.zero seconds 6", "A.next frame 7"}));
    EXPECT_TRUE(h.IsDone());
}

Routine Throws(Recorder* r) {
    // Waits first so that the exception leaves a step resumed by the scheduler's pass, not the
    // first step inside StartRoutine.
    co_await NextFrame{};
    r->Note("about to throw");
    throw std::runtime_error("broken");
}

Routine Awaits(Recorder* r, RoutineHandle other) {
    co_await other;
    r->Note("waiter woke");
}

TEST_F(RoutineSchedulingTest, AFailingStepIsReportedEndsTheRoutineAndWakesItsWaiter) {
    RoutineHandle boom = a->StartRoutine("Boom", Throws(a));
    RoutineHandle waiter = a->StartRoutine("Waiter", Awaits(a, boom));
    engine.Step(0.02f);
    // The waiter wakes in the same Step in which the awaited routine fails; it needs no further
    // frame.
    EXPECT_EQ(journal.With("A.about") + journal.With("A.waiter"),
              (Lines{"A.about to throw", "A.waiter woke"}));
    // Fatal on a mismatch, because the next line reads the first element.
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("Boom failed: broken"), std::string::npos) << Errors()[0];
    EXPECT_TRUE(boom.IsDone());
    EXPECT_TRUE(waiter.IsDone());
    EXPECT_EQ(GetScene().Routines().ActiveCount(), 0u);
}

// True when the promise accepts an awaitable of this type. The expression is only checked, not
// run, so no promise object is needed, and a type without a usable overload gives false instead of
// a compile error.
template <class A>
concept RoutineMayAwait = requires(Routine::promise_type& p, A a) {
    p.await_transform(a);
};

TEST(RoutineAwaitables, OnlyTheEnginesAwaitablesMayBeAwaited) {
    // The scheduler resumes only what these report; anything else would leave a routine
    // suspended for good, so it does not compile.
    static_assert(RoutineMayAwait<NextFrame> && RoutineMayAwait<EndOfFrame> && RoutineMayAwait<WaitSeconds> &&
                  RoutineMayAwait<RoutineHandle>);
    static_assert(!RoutineMayAwait<std::suspend_always>);
    static_assert(!RoutineMayAwait<std::suspend_never>);
}

// ---- Frame memory ----

Routine Locate(void** where) {
    // A local that is used again after a suspension is kept in the coroutine frame, so its address
    // shows where the frame lies.
    int marker = 0;
    *where = &marker;
    for (;;) {
        co_await NextFrame{};
        // This use after the suspension is what ties the marker to the frame; without it the
        // compiler could keep the variable elsewhere.
        ++marker;
    }
}

Routine Large(Recorder* r) {
    // Four times the largest block, and read after the suspension, so the frame itself has to be
    // bigger than the pool's largest block.
    char buffer[4 * RoutineFrames::kLargestBlock];
    for (char& c : buffer)
        c = 1;
    co_await NextFrame{};
    r->Note("large " + std::to_string(buffer[sizeof buffer - 1]));
}

class RoutineFramesTest : public RoutineSchedulingTest {
protected:
    void SetUp() override {
        // The pool is reached through static functions and outlives each engine, so its state
        // carries over between tests. Live frames are checked first because the chunks are given
        // back only when there are none.
        RoutineSchedulingTest::SetUp();
        // Every other test's routines ended with their engines: start from an empty pool.
        ASSERT_EQ(RoutineFrames::LiveFrames(), 0u);
        RoutineFrames::ReleaseIfUnused();
        ASSERT_EQ(RoutineFrames::ReservedBytes(), 0u);
    }
};

TEST_F(RoutineFramesTest, FramesOfRoutinesStartedInARowLieOneBlockApart) {
    std::vector<void*> where(4);
    for (void*& w : where)
        a->StartRoutine("Locate", Locate(&w));
    // All four frames belong to the same coroutine, so the marker has the same offset in each and
    // the difference between two markers is the distance between their frames. The addresses are
    // converted to integers because subtracting pointers into unrelated objects is undefined.
    const auto stride =
        reinterpret_cast<std::uintptr_t>(where[1]) - reinterpret_cast<std::uintptr_t>(where[0]);
    EXPECT_GT(stride, 0u);
    EXPECT_EQ(stride % RoutineFrames::kBlockAlign, 0u);
    for (size_t i = 1; i < where.size(); ++i) {
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(where[i]) - reinterpret_cast<std::uintptr_t>(where[i - 1]),
                  stride);
    }
}

TEST_F(RoutineFramesTest, AnEndedRoutinesFrameIsTheNextOneHandedOut) {
    void* first = nullptr;
    void* second = nullptr;
    RoutineHandle h = a->StartRoutine("Locate", Locate(&first));
    // Read after the first start, so it includes the chunk that start needed. Reusing the freed
    // block must leave this figure unchanged.
    const size_t reserved = RoutineFrames::ReservedBytes();
    EXPECT_GT(reserved, 0u);
    EXPECT_EQ(RoutineFrames::LiveFrames(), 1u);
    a->StopRoutine(h);
    EXPECT_EQ(RoutineFrames::LiveFrames(), 0u);
    a->StartRoutine("Locate", Locate(&second));
    EXPECT_EQ(second, first);
    EXPECT_EQ(RoutineFrames::ReservedBytes(), reserved);
}

TEST_F(RoutineFramesTest, SceneUnloadEndsItsRoutinesAndReturnsTheChunks) {
    std::vector<RoutineHandle> handles;
    std::vector<void*> where(300);  // more than one chunk of the smallest blocks
    for (void*& w : where)
        handles.push_back(a->StartRoutine("Locate", Locate(&w)));
    // Adds one frame too large for the blocks; it counts as live too, which makes 301.
    handles.push_back(a->StartRoutine("Large", Large(a)));
    EXPECT_EQ(RoutineFrames::LiveFrames(), where.size() + 1);
    EXPECT_GT(RoutineFrames::ReservedBytes(), 0u);
    engine.NewScene("Next");
    // The frames are gone by now, so a handle has to answer IsDone without touching the frame it
    // once referred to.
    for (const RoutineHandle& h : handles)
        EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(RoutineFrames::LiveFrames(), 0u);
    EXPECT_EQ(RoutineFrames::ReservedBytes(), 0u);
}

TEST_F(RoutineFramesTest, ChunksStayWhileAFrameIsInUse) {
    void* where = nullptr;
    {
        // Calling the coroutine already allocates its frame, before any scheduler sees it. The
        // Routine object owns that frame and frees it at the end of this block.
        Routine unstarted = Locate(&where);
        EXPECT_EQ(RoutineFrames::LiveFrames(), 1u);
        RoutineFrames::ReleaseIfUnused();
        EXPECT_GT(RoutineFrames::ReservedBytes(), 0u);
    }
    EXPECT_EQ(RoutineFrames::LiveFrames(), 0u);
    RoutineFrames::ReleaseIfUnused();
    EXPECT_EQ(RoutineFrames::ReservedBytes(), 0u);
}

TEST_F(RoutineFramesTest, AFrameLargerThanTheLargestBlockComesFromTheHeap) {
    RoutineHandle h = a->StartRoutine("Large", Large(a));
    EXPECT_EQ(RoutineFrames::LiveFrames(), 1u);
    // A heap frame is counted as live but adds nothing to the reserved bytes, which cover only the
    // pool's chunks.
    EXPECT_EQ(RoutineFrames::ReservedBytes(), 0u);
    engine.Step(0.02f);
    EXPECT_EQ(journal.With("large"), Lines{"A.large 1"});
    EXPECT_TRUE(h.IsDone());
    EXPECT_EQ(RoutineFrames::LiveFrames(), 0u);
}

TEST(RoutineFramesAllocator, SizesShareBlocksByCacheLine) {
    ASSERT_EQ(RoutineFrames::LiveFrames(), 0u);
    void* a = RoutineFrames::Allocate(1);
    // Free is given the size that was allocated, which tells it the block size to return the
    // memory to. Sizes 1 and kBlockAlign lead to the same one, so the second request gets this
    // block back.
    RoutineFrames::Free(a, 1);
    void* b = RoutineFrames::Allocate(RoutineFrames::kBlockAlign);  // same block size
    EXPECT_EQ(b, a);
    void* c = RoutineFrames::Allocate(RoutineFrames::kBlockAlign + 1);  // the next size up
    EXPECT_NE(c, a);
    EXPECT_EQ(reinterpret_cast<std::uintptr_t>(c) % RoutineFrames::kBlockAlign, 0u);
    RoutineFrames::Free(b, RoutineFrames::kBlockAlign);
    RoutineFrames::Free(c, RoutineFrames::kBlockAlign + 1);
    EXPECT_EQ(RoutineFrames::LiveFrames(), 0u);
    RoutineFrames::ReleaseIfUnused();
    EXPECT_EQ(RoutineFrames::ReservedBytes(), 0u);
}

}  // namespace
}  // namespace keyhole
