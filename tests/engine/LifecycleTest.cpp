// Lifecycle order, the frame order, ticking, activation cascades and destroys.
#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

using testing::CallJournal;
using testing::FrameOnlyRecorder;
using testing::Recorder;
using testing::StageRecorder;
using testing::Untickable;
using Lines = std::vector<std::string>;

// Steps an engine one frame at a time and checks the order in which component hooks, routines and
// engine stages run. Recorder components and a stage-recording system append lines to one shared
// journal, and a test clears it after its setup so that the lists it compares hold just the steps
// of interest. Hooks such as onFrame let a test change the scene from inside a tick, which is
// where the ordering rules matter. Destroys take effect at the end of a frame, so tests hold a Ref
// to see when an object is really gone.
class LifecycleTest : public ::testing::Test, public testing::EngineFixtureState {
protected:
    // Bound once, when the fixture is built. The test that calls engine.NewScene no longer uses it
    // afterwards.
    Scene& scene = GetScene();
    SceneObject& Object(const char* name, SceneObject* parent = nullptr) {
        return scene.CreateObject(name, parent ? &parent->GetTransform() : nullptr);
    }
};

// The body runs up to its first co_await inside StartRoutine, so "begin" is noted during the start
// pass. The later notes show where in a frame each kind of wait resumes: NextFrame after the
// dynamic stage and before the late ticks, EndOfFrame after beforeRender and before the endOfFrame
// stage.
Routine FrameOrderScript(Recorder* r) {
    r->Note("routine.begin");
    co_await NextFrame{};
    r->Note("routine.nextFrame");
    co_await EndOfFrame{};
    r->Note("routine.endOfFrame");
}

TEST_F(LifecycleTest, FrameRunsInTheDocumentedOrder) {
    engine.AddSystem<StageRecorder>();
    SceneObject& a = Object("A");
    AddRecorder(a, [&](Recorder& r) {
        r.onStarted = [](Recorder& self) { self.StartRoutine("Script", FrameOrderScript(&self)); };
        // The destroy is asked for in the middle of frame 2, yet A still gets its late tick and
        // its routine still resumes twice in that frame. Its disabled and destroyed lines come
        // last.
        r.onFrame = [](Recorder& self) {
            if (self.frameTicks == 2)
                self.GetScene().Destroy(self.Owner());
        };
    });
    // Drops the created and enabled lines of the setup, so that the lists below hold one frame
    // each.
    journal.Clear();
    engine.time.fixedDeltaTime = 0.02f;
    engine.Step(0.02f);
    // One fixed step fits into this frame, but A has no physics line: the fixed stages run before
    // A has started. In the second frame A.physics comes first.
    EXPECT_EQ(journal.entries, (Lines{"stage.fixed", "stage.physicsStep", "stage.input", "A.started",
                                      "A.routine.begin", "A.frame", "stage.dynamic", "A.late",
                                      "stage.lateUpdate", "stage.beforeRender", "stage.endOfFrame"}));
    journal.Clear();
    engine.Step(0.02f);
    EXPECT_EQ(journal.entries, (Lines{"A.physics", "stage.fixed", "stage.physicsStep", "stage.input",
                                      "A.frame", "stage.dynamic", "A.routine.nextFrame", "A.late",
                                      "stage.lateUpdate", "stage.beforeRender", "A.routine.endOfFrame",
                                      "stage.endOfFrame", "A.disabled", "A.destroyed"}));
}

// However short the physics step, a frame runs a bounded number of them and then ends.
TEST_F(LifecycleTest, AFrameRunsAtMostItsCapOfPhysicsSteps) {
    engine.AddSystem<StageRecorder>();
    for (const float step : {0.02f, 1e-9f}) {
        SCOPED_TRACE(step);
        engine.time.fixedDeltaTime = step;
        journal.Clear();
        engine.Step(0.1f);
        const auto fixed = std::count(journal.entries.begin(), journal.entries.end(), "stage.fixed");
        // 0.1 s holds five steps of 0.02 s. At 1e-9 s it would take a hundred million, so the
        // count must stop exactly at the engine's cap.
        EXPECT_EQ(fixed, step == 0.02f ? 5 : engine.time.maximumFixedStepsPerFrame);
    }
}

TEST_F(LifecycleTest, BatchCreatesEveryComponentBeforeEnablingAny) {
    SceneObject& a = Object("A");
    SceneObject& b = Object("B", &a);
    scene.BeginBatch();
    a.AddComponent<Recorder>();
    b.AddComponent<Recorder>();
    scene.BeginBatch();  // nested batches end with the outermost one
    b.AddComponent<FrameOnlyRecorder>();
    scene.EndBatch();
    // Ending the inner batch releases nothing: not even the created hooks have run while the outer
    // batch is open.
    EXPECT_TRUE(journal.entries.empty());
    scene.EndBatch();
    // Hooks run in two passes, first created for both objects, then enabled. A hook that runs on
    // enabling can therefore rely on the other components of the batch having been created.
    EXPECT_EQ(journal.entries, (Lines{"A.created", "B.created", "A.enabled", "B.enabled"}));
    journal.Clear();
    engine.Step(0.016f);
    // The two B.frame lines come from B's two components. FrameOnlyRecorder writes no line for its
    // start, so B.started appears once.
    EXPECT_EQ(journal.entries,
              (Lines{"A.started", "B.started", "A.frame", "B.frame", "B.frame", "A.late", "B.late"}));
}

TEST_F(LifecycleTest, PhysicsTicksFollowTheFixedStepAccumulator) {
    Recorder* r = AddRecorder(Object("A"));
    engine.time.fixedDeltaTime = 0.02f;
    // Two steps of 0.02 s fit into 0.05 s and 0.01 s stays in the accumulator, which shifts the
    // counts of the frames below.
    engine.Step(0.05f);
    // Fixed steps run before starts: a component's first frame has no physics tick.
    EXPECT_EQ(r->physicsTicks, 0);
    EXPECT_EQ(r->frameTicks, 1);
    // 0.01 s carried over from the first frame: 0.06 s gives three steps, then 0.05 + 0 gives two.
    const int expected[] = {3, 2, 3, 2, 3};
    // The pattern repeats because the two-step frame leaves 0.05 - 0.04 = 0.01 s again, the same
    // remainder the first frame left.
    for (int steps : expected) {
        const int before = r->physicsTicks;
        engine.Step(0.05f);
        EXPECT_EQ(r->physicsTicks - before, steps);
    }
    // One first frame and five in the loop: frame and late ticks come once per Step, however many
    // physics ticks ran.
    EXPECT_EQ(r->frameTicks, 6);
    EXPECT_EQ(r->lateTicks, 6);
}

TEST_F(LifecycleTest, PhysicsTicksSeeTheFixedDeltaAndFrameTicksTheFrameDelta) {
    std::vector<float> physicsDeltas, frameDeltas;
    AddRecorder(Object("A"), [&](Recorder& r) {
        r.onPhysics = [&](Recorder& self) {
            // Both hooks read the same deltaTime field. During a fixed step it holds the fixed
            // delta, and outside it the scaled frame delta, here 0.1 * 0.5 = 0.05.
            physicsDeltas.push_back(self.GetTime().deltaTime);
            EXPECT_TRUE(self.GetTime().inFixedStep);
        };
        r.onFrame = [&](Recorder& self) {
            frameDeltas.push_back(self.GetTime().deltaTime);
            EXPECT_FALSE(self.GetTime().inFixedStep);
        };
    });
    engine.time.timeScale = 0.5f;
    engine.Step(0.1f);
    engine.Step(0.1f);
    EXPECT_EQ(frameDeltas, (std::vector<float>{0.05f, 0.05f}));
    // With an empty list the loop below would pass without checking anything.
    ASSERT_FALSE(physicsDeltas.empty());
    for (float d : physicsDeltas)
        EXPECT_FLOAT_EQ(d, 0.02f);
    // Adding 0.0 widens the float to a double. Two steps of 0.1f sum to exactly that value, which
    // is not the same as the double literal 0.2. The unscaled clock ignores timeScale, while the
    // scaled one has reached half as much.
    EXPECT_DOUBLE_EQ(engine.time.unscaledTime, 0.2f + 0.0);
    EXPECT_NEAR(engine.time.time, 0.1, 1e-6);
}

TEST_F(LifecycleTest, LongFramesAreClampedForPhysicsCatchUp) {
    Recorder* r = AddRecorder(Object("A"));
    // Lets A start and uses up its 0.02 s, so that no remainder adds to the count below.
    engine.Step(0.02f);
    const int before = r->physicsTicks;
    engine.time.maximumDeltaTime = 0.1f;
    engine.Step(2.0f);
    // The 2 s frame counts as 0.1 s for physics, which gives 0.1 / 0.02 = 5 steps. Without the
    // clamp a hundred steps would be due.
    EXPECT_EQ(r->physicsTicks - before, 5);
}

TEST_F(LifecycleTest, OnlyComponentsThatOverrideATickAreTicked) {
    // The mask is computed at compile time from the ticks a type overrides, so a wrong mask stops
    // the build.
    static_assert(TickMaskOf<Recorder>() == (kTickFrame | kTickPhysics | kTickLate));
    static_assert(TickMaskOf<FrameOnlyRecorder>() == kTickFrame);
    static_assert(TickMaskOf<Untickable>() == 0);
    SceneObject& o = Object("A");
    o.AddComponent<Untickable>();
    // List 0 holds the frame ticks, lists 1 and 2 the physics and late ticks. Untickable enters
    // none of them.
    EXPECT_EQ(scene.TickedCount(0) + scene.TickedCount(1) + scene.TickedCount(2), 0u);
    o.AddComponent<FrameOnlyRecorder>();
    EXPECT_EQ(scene.TickedCount(0), 1u);
    EXPECT_EQ(scene.TickedCount(1), 0u);
    EXPECT_EQ(scene.TickedCount(2), 0u);
    o.AddComponent<Recorder>();
    EXPECT_EQ(scene.TickedCount(0), 2u);
    EXPECT_EQ(scene.TickedCount(1), 1u);
    EXPECT_EQ(scene.TickedCount(2), 1u);
    engine.Step(0.02f);
    EXPECT_EQ(journal.Count("A.started"), 2);  // Untickable still starts
}

TEST_F(LifecycleTest, ComponentsAddedOrEnabledDuringAFrameTickStartNextFrame) {
    SceneObject& a = Object("A");
    SceneObject& b = Object("B");
    SceneObject& c = Object("C");
    // The setup callback runs before the component is enabled, so B is created here without an
    // enabled line.
    Recorder* late = AddRecorder(b, [](Recorder& r) { r.SetEnabled(false); });
    AddRecorder(a, [&](Recorder& r) {
        r.onFrame = [&](Recorder& self) {
            if (self.frameTicks != 1)
                return;
            // OnEnabled runs at once, inside A's tick, but the start waits for the next frame. B
            // and C thus get neither a frame nor a late tick in this one, since a component is not
            // ticked before it has started.
            late->SetEnabled(true);
            auto* added = c.AddComponent<Recorder>();
            EXPECT_TRUE(added->IsEnabled());
        };
    });
    EXPECT_EQ(journal.entries, (Lines{"B.created", "A.created", "A.enabled"}));
    journal.Clear();
    engine.Step(0.02f);
    EXPECT_EQ(journal.entries,
              (Lines{"A.started", "A.frame", "B.enabled", "C.created", "C.enabled", "A.late"}));
    journal.Clear();
    engine.Step(0.02f);
    // Starts follow the order of enabling: B was enabled before C was added.
    EXPECT_EQ(journal.With(".started"), (Lines{"B.started", "C.started"}));
    EXPECT_EQ(journal.With(".frame"), (Lines{"A.frame", "B.frame", "C.frame"}));
}

TEST_F(LifecycleTest, DisablingStopsTicksAndReenablingDoesNotStartAgain) {
    Recorder* r = AddRecorder(Object("A"));
    engine.Step(0.02f);
    r->SetEnabled(false);
    // Setting the state it already has must not call the hook again, which the count of one below
    // checks.
    r->SetEnabled(false);  // no second OnDisabled
    engine.Step(0.02f);
    EXPECT_EQ(r->frameTicks, 1);
    r->SetEnabled(true);
    engine.Step(0.02f);
    EXPECT_EQ(r->frameTicks, 2);
    EXPECT_EQ(journal.Count("A.started"), 1);
    EXPECT_EQ(journal.Count("A.disabled"), 1);
    EXPECT_EQ(journal.Count("A.enabled"), 2);
}

// A component disabled and enabled again inside a pass moves to the end of its lists: it
// is ticked once in that pass, at the end when it had not had its tick yet.
TEST_F(LifecycleTest, TogglingAComponentWithinOnePassTicksItOnce) {
    struct Case {
        bool togglerFirst;
        Lines secondFrame;  // the frame ticks of the frame in which B is toggled
    };
    const Case cases[] = {
        {false, {"A.frame", "B.frame", "C.frame"}},  // toggled after its tick: not again
        {true, {"C.frame", "A.frame", "B.frame"}},   // toggled before it: ticked at the end
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.togglerFirst ? "toggled before its tick" : "toggled after its tick");
        // A fresh engine for each case gives an empty tick list, so the order of the adds alone
        // decides who is ticked first. Its recorders still write to the fixture's journal.
        Engine fresh(&Registry());
        Scene& s = fresh.GetScene();
        // The batch holds back the enabling until the setup has installed its hooks.
        auto add = [&s](const char* name, const std::function<void(Recorder&)>& setup = {}) {
            s.BeginBatch();
            auto* r = s.CreateObject(name).AddComponent<Recorder>();
            if (setup)
                setup(*r);
            s.EndBatch();
            return r;
        };
        // Captured by reference, because C may be added before B exists. The hook reads it in
        // frame 2 only, when B has long been assigned.
        Recorder* second = nullptr;
        auto toggler = [&](Recorder& r) {
            r.onFrame = [&](Recorder& self) {
                // By the second frame all three have started, so a tick missing from B would come
                // from the toggling and not from a late start.
                if (self.frameTicks == 2) {
                    second->SetEnabled(false);
                    second->SetEnabled(true);
                }
            };
        };
        if (c.togglerFirst)
            add("C", toggler);
        add("A");
        second = add("B");
        if (!c.togglerFirst)
            add("C", toggler);
        fresh.Step(0.02f);
        journal.Clear();
        fresh.Step(0.02f);
        Lines frames;
        for (const std::string& e : journal.entries) {
            if (e.ends_with(".frame"))
                frames.push_back(e);
        }
        EXPECT_EQ(frames, c.secondFrame);
        // One tick for each of the two frames. A second tick after the move to the end of the list
        // would make it 3, a lost one 1.
        EXPECT_EQ(second->frameTicks, 2);
        EXPECT_EQ(second->lateTicks, 2);
    }
}

// ---------------------------------------------------------------------------------------
// Activation

Routine WaitForever(Recorder* r) {
    // Never finishes by itself, so a handle that reports done means that something stopped the
    // routine. The first note comes only after a resume, not when the routine is started.
    for (;;) {
        co_await NextFrame{};
        r->Note("routine");
    }
}

TEST_F(LifecycleTest, DeactivationCascadesToChildrenAndStopsTheirRoutines) {
    SceneObject& parent = Object("P");
    SceneObject& child = Object("C", &parent);
    SceneObject& grandchild = Object("G", &child);
    AddRecorder(parent);
    Recorder* c = AddRecorder(child);
    AddRecorder(grandchild);
    engine.Step(0.02f);
    RoutineHandle h = c->StartRoutine("Wait", WaitForever(c));
    engine.Step(0.02f);
    EXPECT_EQ(journal.Count("C.routine"), 1);
    journal.Clear();

    parent.SetActive(false);
    // The cascade goes from the parent down. The handlers run inside SetActive and not at the next
    // Step.
    EXPECT_EQ(journal.entries, (Lines{"P.disabled", "C.disabled", "G.disabled"}));
    EXPECT_TRUE(h.IsDone());
    EXPECT_FALSE(child.ActiveInHierarchy());
    // The child's own flag is untouched by the cascade. That flag is what lets the child return
    // with its parent.
    EXPECT_TRUE(child.ActiveSelf());
    EXPECT_FALSE(c->IsActiveAndEnabled());
    journal.Clear();
    engine.Step(0.02f);
    EXPECT_TRUE(journal.entries.empty());

    parent.SetActive(true);
    EXPECT_EQ(journal.entries, (Lines{"P.enabled", "C.enabled", "G.enabled"}));
    journal.Clear();
    engine.Step(0.02f);
    // Coming back enables the components again but starts none of them twice.
    EXPECT_EQ(journal.With(".started"), Lines{});
    EXPECT_EQ(journal.With(".frame"), (Lines{"P.frame", "C.frame", "G.frame"}));
    EXPECT_EQ(journal.Count("C.routine"), 0);  // a stopped routine stays stopped
    // One entry for each SetActive call on P. The children reached by the cascade add none.
    EXPECT_EQ(engine.trace.Count("active"), 2u);
}

TEST_F(LifecycleTest, ChildInactiveOnItsOwnStaysInactiveWhenTheParentReturns) {
    SceneObject& parent = Object("P");
    SceneObject& child = Object("C", &parent);
    AddRecorder(parent);
    AddRecorder(child);
    // Clears the child's own flag before the parent goes, so the later activation of P has to pass
    // it over.
    child.SetActive(false);
    parent.SetActive(false);
    journal.Clear();
    parent.SetActive(true);
    EXPECT_EQ(journal.entries, (Lines{"P.enabled"}));
    EXPECT_FALSE(child.ActiveInHierarchy());
}

TEST_F(LifecycleTest, ComponentDisabledWhileInactiveStaysDisabledOnActivation) {
    SceneObject& o = Object("A");
    Recorder* r = AddRecorder(o);
    o.SetActive(false);
    // The object is inactive, so there is no OnDisabled to see. The component's flag is still
    // stored and keeps the activation below from enabling it.
    r->SetEnabled(false);
    journal.Clear();
    o.SetActive(true);
    EXPECT_TRUE(journal.entries.empty());
    r->SetEnabled(true);
    EXPECT_EQ(journal.entries, (Lines{"A.enabled"}));
}

TEST_F(LifecycleTest, ReparentingUnderAnInactiveParentDisablesAndBackEnables) {
    SceneObject& hidden = Object("Hidden");
    hidden.SetActive(false);
    SceneObject& o = Object("A");
    Recorder* r = AddRecorder(o);
    engine.Step(0.02f);
    RoutineHandle h = r->StartRoutine("Wait", WaitForever(r));
    journal.Clear();
    // Moving under an inactive parent acts like a deactivation: the component is disabled at once
    // and its routines stop.
    ASSERT_TRUE(o.GetTransform().SetParent(&hidden.GetTransform()));
    EXPECT_EQ(journal.entries, (Lines{"A.disabled"}));
    EXPECT_TRUE(h.IsDone());
    EXPECT_FALSE(o.ActiveInHierarchy());
    o.GetTransform().SetParent(nullptr);
    EXPECT_EQ(journal.entries, (Lines{"A.disabled", "A.enabled"}));
    EXPECT_TRUE(o.ActiveInHierarchy());
}

TEST_F(LifecycleTest, ComponentsOfInactiveObjectsAreCreatedButNotEnabledUntilActivated) {
    SceneObject& o = Object("A");
    o.SetActive(false);
    Recorder* r = AddRecorder(o);
    // Creation does not wait for the object to become active. Enabling, starting and ticking do.
    EXPECT_EQ(journal.entries, (Lines{"A.created"}));
    engine.Step(0.02f);
    EXPECT_EQ(r->frameTicks, 0);
    o.SetActive(true);
    engine.Step(0.02f);
    EXPECT_EQ(journal.entries, (Lines{"A.created", "A.enabled", "A.started", "A.frame", "A.late"}));
}

TEST_F(LifecycleTest, HandlerThatReactivatesDuringDeactivationLeavesAConsistentState) {
    SceneObject& parent = Object("P");
    SceneObject& child = Object("C", &parent);
    AddRecorder(parent, [&](Recorder& r) {
        // P's handler runs before the cascade reaches C and takes C out of the tree. The cascade
        // must look at C's state anew, not work from a list of children made beforehand.
        r.onDisabled = [&](Recorder&) { child.GetTransform().SetParent(nullptr); };
    });
    Recorder* c = AddRecorder(child);
    parent.SetActive(false);
    // The child left the inactive parent while it was being deactivated: it stays enabled.
    EXPECT_TRUE(child.ActiveInHierarchy());
    EXPECT_EQ(journal.Count("C.disabled"), 0);
    engine.Step(0.02f);
    EXPECT_EQ(c->frameTicks, 1);
}

// ---------------------------------------------------------------------------------------
// Destroy

TEST_F(LifecycleTest, DestroyDuringTicksIsDeferredToTheEndOfTheFrame) {
    engine.AddSystem<StageRecorder>();
    SceneObject& a = Object("A");
    SceneObject& b = Object("B");
    Ref<SceneObject> refB(&b);
    AddRecorder(a, [&](Recorder& r) {
        r.onFrame = [&](Recorder& self) {
            self.GetScene().Destroy(self.Owner());
            self.GetScene().Destroy(b);
            self.GetScene().Destroy(b);  // twice is harmless
        };
    });
    AddRecorder(b, [&](Recorder& r) {
        // A has already asked for its own destruction in this frame, and the lookup still finds
        // it.
        r.onLate = [&](Recorder& self) { EXPECT_EQ(self.GetScene().Find("A"), &a); };
    });
    journal.Clear();
    engine.Step(0.02f);
    // Both objects go after the last stage, in the order of the requests. The second request for B
    // adds no further lines.
    const Lines tail(journal.entries.end() - 5, journal.entries.end());
    EXPECT_EQ(tail, (Lines{"stage.endOfFrame", "A.disabled", "A.destroyed", "B.disabled", "B.destroyed"}));
    EXPECT_EQ(journal.Count("B.frame"), 1);
    EXPECT_EQ(journal.Count("B.late"), 1);
    EXPECT_FALSE(refB);
    EXPECT_EQ(scene.Find("A"), nullptr);
    EXPECT_TRUE(scene.Objects().empty());
    // One more frame, to show that nothing still ticks the destroyed components.
    engine.Step(0.02f);
}

TEST_F(LifecycleTest, StructuralChangesDuringTicksNeverInvalidateTheLoop) {
    SceneObject& a = Object("A");
    SceneObject& spawnRoom = Object("Spawned");
    Recorder* b = nullptr;
    std::vector<FrameOnlyRecorder*> spawned;
    AddRecorder(a, [&](Recorder& r) {
        r.onFrame = [&](Recorder& self) {
            if (self.frameTicks != 1)
                return;
            // Sixty-four additions make the frame list grow while the pass over it is running. A
            // pass that held on to iterators or pointers into the list could break here.
            for (int i = 0; i < 64; ++i)
                spawned.push_back(spawnRoom.AddComponent<FrameOnlyRecorder>());
            b->SetEnabled(false);
            self.GetScene().CreateObject("Fresh").AddComponent<Recorder>();
        };
        r.onLate = [&](Recorder& self) {
            if (self.lateTicks == 1)
                self.GetScene().Destroy(self.Owner());
        };
    });
    b = AddRecorder(Object("B"));
    engine.Step(0.02f);
    // B was disabled by A's tick before its own turn, so the running pass must skip it.
    EXPECT_EQ(b->frameTicks, 0);
    for (auto* s : spawned)
        EXPECT_EQ(s->frameTicks, 0);
    engine.Step(0.02f);
    for (auto* s : spawned)
        EXPECT_EQ(s->frameTicks, 1);
    // Created in frame 1 and started in frame 2, so one tick after two frames.
    EXPECT_EQ(journal.Count("Fresh.frame"), 1);
    EXPECT_EQ(journal.Count("A.destroyed"), 1);
}

TEST_F(LifecycleTest, DelayedDestroyWaitsForScaledSeconds) {
    SceneObject& o = Object("A");
    Ref<SceneObject> ref(&o);
    AddRecorder(o);
    engine.time.timeScale = 0.5f;
    scene.Destroy(o, 1.0f);  // 20 frames of 0.1 s at half speed
    for (int i = 0; i < 19; ++i)
        engine.Step(0.1f);
    // After 19 frames 19 * 0.05 = 0.95 s of scaled time have passed, less than the delay. The next
    // frame brings it to 1 s.
    EXPECT_TRUE(ref);
    engine.Step(0.1f);
    EXPECT_FALSE(ref);
    EXPECT_EQ(journal.Count("A.destroyed"), 1);
}

TEST_F(LifecycleTest, ChildrenAreDisabledThenDestroyedWithTheirParent) {
    SceneObject& p = Object("P");
    SceneObject& c = Object("C", &p);
    SceneObject& g = Object("G", &c);
    Ref<SceneObject> refs[] = {Ref<SceneObject>(&p), Ref<SceneObject>(&c), Ref<SceneObject>(&g)};
    Ref<Transform> childTransform(&c.GetTransform());
    AddRecorder(p);
    Recorder* rc = AddRecorder(c);
    Ref<Recorder> refRc(rc);
    AddRecorder(g);
    SceneObject& survivor = Object("S");
    journal.Clear();
    scene.Destroy(p);
    engine.Step(0.02f);
    EXPECT_EQ(journal.With("disabled").size(), 3u);
    EXPECT_EQ(journal.With("destroyed"), (Lines{"P.destroyed", "C.destroyed", "G.destroyed"}));
    // G is the deepest object. Its disabling comes before the first destroy, so a destroyed hook
    // in this tree runs when the whole tree is already disabled.
    EXPECT_LT(journal.IndexOf("G.disabled"), journal.IndexOf("P.destroyed"));
    for (auto& r : refs)
        EXPECT_FALSE(r);
    // References to a transform and to a component go empty as well, not just those to the
    // objects.
    EXPECT_FALSE(childTransform);
    EXPECT_FALSE(refRc);
    ASSERT_EQ(scene.Objects().size(), 1u);
    EXPECT_EQ(scene.Objects()[0].get(), &survivor);
}

TEST_F(LifecycleTest, DestroyingAChildDetachesItFromItsParent) {
    SceneObject& p = Object("P");
    SceneObject& c = Object("C", &p);
    scene.Destroy(c);
    engine.Step(0.02f);
    // A stale entry would leave P pointing to the transform of a destroyed object.
    EXPECT_EQ(p.GetTransform().ChildCount(), 0u);
}

TEST_F(LifecycleTest, DestroyingAComponentLeavesTheObject) {
    SceneObject& o = Object("A");
    Recorder* r = AddRecorder(o);
    auto* other = o.AddComponent<FrameOnlyRecorder>();
    Ref<Recorder> ref(r);
    engine.Step(0.02f);
    journal.Clear();
    scene.Destroy(*r);
    EXPECT_EQ(o.GetComponent<Recorder>(), r);  // still there until the frame ends
    engine.Step(0.02f);
    // The component still gets its ticks in the frame that ends with its removal. The second
    // A.frame comes from the FrameOnlyRecorder, which stays.
    EXPECT_EQ(journal.entries,
              (Lines{"A.physics", "A.frame", "A.frame", "A.late", "A.disabled", "A.destroyed"}));
    EXPECT_FALSE(ref);
    EXPECT_EQ(o.GetComponent<Recorder>(), nullptr);
    EXPECT_EQ(o.GetComponent<FrameOnlyRecorder>(), other);
    EXPECT_EQ(scene.TickedCount(0), 1u);
}

TEST_F(LifecycleTest, HooksDuringDestroyMayAddComponentsAndStartRoutines) {
    SceneObject& o = Object("A");
    RoutineHandle started;
    AddRecorder(o, [&](Recorder& r) {
        r.onDisabled = [](Recorder& self) {
            // Adds components to an object whose components are just being disabled, so the list
            // grows during that walk.
            for (int i = 0; i < 8; ++i)
                self.Owner().AddComponent<FrameOnlyRecorder>();
        };
        r.onDestroyed = [&](Recorder& self) {
            self.Owner().AddComponent<Untickable>();
            // A routine started this late must end with its component, or it would later resume
            // with a pointer to a destroyed recorder.
            started = self.StartRoutine("Late", WaitForever(&self));
            self.GetScene().Destroy(self.Owner());
        };
    });
    scene.Destroy(o);
    engine.Step(0.02f);
    EXPECT_TRUE(scene.Objects().empty());
    EXPECT_TRUE(started.IsDone());
    EXPECT_EQ(scene.Routines().ActiveCount(), 0u);
    // The components added by the hooks must have left the tick list too. The two extra frames
    // would run into them otherwise.
    EXPECT_EQ(scene.TickedCount(0), 0u);
    engine.Step(0.02f);
    engine.Step(0.02f);
}

TEST_F(LifecycleTest, DestroyRequestedWhileDestroysRunHappensInTheSameFrame) {
    SceneObject& a = Object("A");
    SceneObject& b = Object("B");
    AddRecorder(a, [&](Recorder& r) { r.onDestroyed = [&](Recorder& self) { self.GetScene().Destroy(b); }; });
    Ref<SceneObject> refB(&b);
    scene.Destroy(a);
    engine.Step(0.02f);
    // The queue is worked until it is empty, so a request made by a destroyed hook does not wait
    // for the next frame.
    EXPECT_FALSE(refB);
}

TEST_F(LifecycleTest, TearingTheSceneDownDisablesAndDestroysEverything) {
    SceneObject& p = Object("P");
    AddRecorder(p);
    SceneObject& c = Object("C", &p);
    AddRecorder(c, [](Recorder& r) {
        r.onDestroyed = [](Recorder& self) {
            // Lookups during tear-down see only what is left.
            (void)self.GetScene().FindComponents<Recorder>(true);
            (void)self.GetScene().FindFirstComponent<Recorder>();
            (void)self.GetScene().Find("Q");
        };
    });
    AddRecorder(Object("Q"));
    engine.Step(0.02f);
    journal.Clear();
    // Replacing the scene destroys the old one at once, without a Step. It goes root by root: P's
    // tree is disabled and destroyed before Q is even disabled.
    engine.NewScene("Next");
    EXPECT_EQ(journal.entries,
              (Lines{"P.disabled", "C.disabled", "P.destroyed", "C.destroyed", "Q.disabled", "Q.destroyed"}));
}

TEST_F(LifecycleTest, FindSkipsInactiveTemplatesAndDestroyedObjects) {
    SceneObject& a = Object("Lamp");
    a.SetTag("Light");
    SceneObject& t = Object("Lamp");
    t.SetTag("Light");
    scene.MarkTemplate(t);
    t.SetActive(true);  // templates never become active
    EXPECT_FALSE(t.ActiveInHierarchy());
    // Both objects share the name and the tag, so a lookup that took templates into account could
    // return t or list two objects.
    EXPECT_EQ(scene.Find("Lamp"), &a);
    EXPECT_EQ(scene.FindObjectsWithTag("Light"), (std::vector<SceneObject*>{&a}));
    scene.Destroy(a);
    EXPECT_EQ(scene.FindWithTag("Light"), &a);  // until the frame ends
    engine.Step(0.02f);
    // The template is still in the scene, but with the only other Lamp gone the lookups return
    // null rather than fall back to it.
    EXPECT_EQ(scene.Find("Lamp"), nullptr);
    EXPECT_EQ(scene.FindWithTag("Light"), nullptr);
}

}  // namespace
}  // namespace keyhole
