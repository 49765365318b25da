// Generation-checked references and what happens when an empty one is read as required.
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/Engine.h"
#include "engine/RefList.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"
#include "tests/support/Recorder.h"

namespace keyhole {
namespace {

using testing::Recorder;
using Lines = std::vector<std::string>;

// Each test builds a small scene and checks what references do once their target is gone, first
// singly, then in a RefList. The later tests make a Recorder read an empty reference inside a
// tick, a start call, an event, a signal or a routine, and expect the engine to log an error
// naming component, target type and operation while the rest keeps running. Evidence comes from
// two places: the journal holds what recorders noted, Errors() what was logged. Where a test
// destroys something, it steps the engine before looking at the references.
class RefTest : public ::testing::Test, public testing::EngineFixtureState {
protected:
    // Bound during construction; the fixture state is a base class, so it is complete before this
    // initialiser calls GetScene().
    Scene& scene = GetScene();
};

TEST_F(RefTest, StaleReferenceStaysEmptyAfterItsSlotIsReused) {
    SceneObject& old = scene.CreateObject("Old");
    Recorder* r = AddRecorder(old);
    // Read while the object is still alive, because `old` must not be touched after the step
    // below.
    const uint32_t slot = old.SlotIndex();
    Ref<SceneObject> stale(&old);
    Ref<Recorder> staleComponent(r);
    Ref<Transform> staleTransform(&old.GetTransform());
    scene.Destroy(old);
    engine.Step(0.02f);

    SceneObject* reuser = nullptr;
    // Keeps creating objects until one lands in the freed slot. Each gets a Recorder too, so freed
    // component storage also has a chance to be taken again. The limit of 1000 turns a slot that
    // never returns into a failure instead of an endless loop.
    for (int i = 0; i < 1000 && !reuser; ++i) {
        SceneObject& fresh = scene.CreateObject("Fresh");
        fresh.AddComponent<Recorder>();
        if (fresh.SlotIndex() == slot)
            reuser = &fresh;
    }
    ASSERT_NE(reuser, nullptr) << "slot never reused";
    Ref<SceneObject> current(reuser);
    EXPECT_FALSE(stale);
    EXPECT_EQ(stale.TryGet(), nullptr);
    EXPECT_FALSE(staleComponent);
    EXPECT_FALSE(staleTransform);
    EXPECT_TRUE(current);
    // Both references name the same slot, so a comparison by slot index alone would call them
    // equal. The stale one has to count as empty, which is also why it equals a default reference
    // below.
    EXPECT_FALSE(stale == current);
    EXPECT_TRUE(stale == Ref<SceneObject>());
    EXPECT_TRUE(stale == nullptr);
}

TEST_F(RefTest, EmptyReferencesAreEqualAndLiveOnesCompareByTarget) {
    SceneObject& a = scene.CreateObject("A");
    SceneObject& b = scene.CreateObject("B");
    Ref<SceneObject> none, alsoNone(nullptr), ra(&a), ra2(&a), rb(&b);
    EXPECT_TRUE(none == alsoNone);
    EXPECT_TRUE(ra == ra2);
    EXPECT_FALSE(ra == rb);
    EXPECT_FALSE(ra == none);
    EXPECT_TRUE(ra == &a);
    Recorder* r = AddRecorder(a);
    // Converting to the base type must keep the link to the same component, and the converted
    // reference has to turn empty with it as well.
    Ref<Component> asComponent = Ref<Recorder>(r);
    EXPECT_EQ(asComponent.TryGet(), r);
    scene.Destroy(a);
    scene.Destroy(b);
    engine.Step(0.02f);
    EXPECT_TRUE(ra == rb);  // both destroyed: both empty
    EXPECT_TRUE(ra == none);
    EXPECT_FALSE(asComponent);
}

// Reference lists: the first three live in the list object, longer lists on the heap.
TEST_F(RefTest, ReferenceListsKeepTheirOrderInlineAndOnTheHeap) {
    // Eight objects allow lengths 0 to 8, which covers both storage forms and the step between
    // them.
    std::vector<SceneObject*> objects;
    for (int i = 0; i < 8; ++i)
        objects.push_back(&scene.CreateObject("O" + std::to_string(i)));
    // True when the element storage lies within the bytes of the list object itself, so inline
    // storage is told from a heap block by address alone.
    auto inside = [](const RefList<SceneObject>& l) {
        const auto* p = reinterpret_cast<const unsigned char*>(l.data());
        const auto* self = reinterpret_cast<const unsigned char*>(&l);
        return p >= self && p < self + sizeof(l);
    };
    for (size_t n = 0; n <= objects.size(); ++n) {
        SCOPED_TRACE(n);
        RefList<SceneObject> list;
        // Even positions use emplace_back and odd ones push_back, so both ways of appending meet
        // the switch to the heap.
        for (size_t i = 0; i < n; ++i) {
            if (i % 2)
                list.push_back(objects[i]);
            else
                list.emplace_back(objects[i]);
        }
        ASSERT_EQ(list.size(), n);
        // With three inline places, n = 3 must still be inside and n = 4 must not.
        EXPECT_EQ(inside(list), n <= RefList<SceneObject>::kInline);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(list[i].TryGet(), objects[i]);

        RefList<SceneObject> copy = list;
        EXPECT_TRUE(copy == list);
        if (n > 0) {
            copy[0] = objects[7];
            EXPECT_EQ(list[0].TryGet(), objects[0]);  // the copy has storage of its own
        }
        RefList<SceneObject> moved = std::move(list);
        ASSERT_EQ(moved.size(), n);
        // A moved inline list cannot simply hand over its data pointer, which would keep pointing
        // into the source. The elements have to end up within `moved` itself.
        EXPECT_EQ(inside(moved), n <= RefList<SceneObject>::kInline);
        for (size_t i = 0; i < n; ++i)
            EXPECT_EQ(moved[i].TryGet(), objects[i]);
        EXPECT_TRUE(list.empty());  // NOLINT(bugprone-use-after-move): left empty and usable
        list.push_back(objects[1]);
        EXPECT_EQ(list.front().TryGet(), objects[1]);
        // Except at n = 0 the destination already holds n elements, so this covers move assignment
        // that has to replace existing content.
        copy = std::move(moved);
        EXPECT_EQ(copy.size(), n);
    }
}

TEST_F(RefTest, ReferenceListsTakeTheirOwnElementsAndForgetWhatTheyDropped) {
    std::vector<SceneObject*> o;
    for (int i = 0; i < 7; ++i)
        o.push_back(&scene.CreateObject("O" + std::to_string(i)));
    // Appending one of its own elements when the list has to grow: from inline storage to
    // the heap, and from one heap block to a larger one.
    for (size_t n : {size_t{3}, size_t{6}}) {
        SCOPED_TRACE(n);
        RefList<SceneObject> list(o.begin(), o.begin() + static_cast<std::ptrdiff_t>(n));
        // Fills the list to its capacity so that the next append is certain to grow it.
        while (list.size() < list.capacity())
            list.push_back(o[0]);
        const size_t before = list.size();
        // The argument refers into the storage that growing replaces. It must be read before the
        // old elements go, otherwise the new last element would not be o[1].
        list.push_back(list[1]);
        ASSERT_EQ(list.size(), before + 1);
        EXPECT_EQ(list.back().TryGet(), o[1]);
    }
    RefList<SceneObject> list(o.begin(), o.end());
    // The source range overlaps the destination: seven elements lose their first two, which leaves
    // o[2] to o[6].
    list.assign(list.begin() + 2, list.end());  // a range of its own
    ASSERT_EQ(list.size(), 5u);
    EXPECT_EQ(list.front().TryGet(), o[2]);
    // Removes o[3], giving o[2], o[4], o[5], o[6]; the insert then puts o[0] in front.
    list.erase(list.begin() + 1);
    list.insert(list.begin(), o[0]);
    std::vector<SceneObject*> got;
    for (const Ref<SceneObject>& r : list)
        got.push_back(r.TryGet());
    EXPECT_EQ(got, (std::vector<SceneObject*>{o[0], o[2], o[4], o[5], o[6]}));
    // Growing again gives empty references, not the ones dropped before.
    list.resize(1);
    // The list was just cut to one element. Places 1 to 3 held o[2], o[4] and o[5] before, so
    // storage left uncleared would show up here as live references.
    list.resize(4);
    EXPECT_EQ(list[0].TryGet(), o[0]);
    for (size_t i = 1; i < 4; ++i)
        EXPECT_FALSE(list[i]);
    // A destroyed target reads as empty in a list like anywhere else.
    list[1] = o[3];
    scene.Destroy(*o[3]);
    engine.Step(0.02f);
    EXPECT_FALSE(list[1]);
    // The size is 4, so index 4 is the first one past the end.
    EXPECT_THROW((void)list.at(4), std::out_of_range);
}

TEST_F(RefTest, ReadingAnEmptyReferenceAsRequiredThrowsNamingItsTargetType) {
    Ref<SceneObject> empty;
    try {
        (void)empty->Name();
        // Without this line the test would go through the try block unnoticed if the read did not
        // throw.
        FAIL() << "no exception";
    } catch (const EmptyReference& e) {
        // The exception carries the address of the very reference that was read, not of a copy, so
        // a catcher can tell which one it was.
        EXPECT_EQ(e.RefAddress(), &empty);
        EXPECT_STREQ(e.TargetType(), "SceneObject");
    }
    EXPECT_THROW((void)*empty, EmptyReference);
    EXPECT_THROW((void)empty.Get(), EmptyReference);
}

// ---------------------------------------------------------------------------------------
// Where the engine catches an empty required reference

Routine ReadTargetNextFrame(Recorder* r) {
    // Suspends once, so the failing read happens when the engine resumes the routine and not
    // inside StartRoutine. The Routine case relies on this when it expects the handle not to be
    // done yet.
    co_await NextFrame{};
    r->Note("routine.before");
    (void)r->target->Name();
    r->Note("routine.after");
}

struct FailureCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // characters that GoogleTest accepts.
    const char* name;
    /// Builds the failing call on A (whose `target` is empty) and B (healthy) and runs it.
    std::function<void(RefTest&, Recorder& a, Recorder& b)> run;
    // The complete text of the single error line, compared exactly.
    std::string expectedError;
    /// Journal entries that show the game went on.
    Lines alsoRecorded;
    /// Journal entries that must not exist (the steps after the failure).
    Lines notRecorded;
};

// Deriving from RefTest lets a case's `run` receive the fixture and step its engine.
class FailureTest : public RefTest, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(FailureTest, LogsOneErrorLineAndTheGameGoesOn) {
    const FailureCase& c = GetParam();
    SceneObject& objA = scene.CreateObject("A");
    SceneObject& objB = scene.CreateObject("B");
    Recorder* a = AddRecorder(objA);
    Recorder* b = AddRecorder(objB);
    c.run(*this, *a, *b);
    // Compares the whole list, so a second error line fails the test just as a missing one does.
    EXPECT_EQ(Errors(), Lines{c.expectedError});
    // IndexOf gives -1 for an entry that is absent. Presence is all that is checked here, not the
    // order of the entries.
    for (const auto& e : c.alsoRecorded)
        EXPECT_GE(journal.IndexOf(e), 0) << e;
    for (const auto& e : c.notRecorded)
        EXPECT_EQ(journal.IndexOf(e), -1) << e;
}

const FailureCase kFailureCases[] = {
    {"FrameTick",
     [](RefTest& t, Recorder& a, Recorder&) {
         // The throw ends this one call: "after" is never noted, yet A still gets its late tick in
         // the same frame, and B its frame tick.
         a.onFrame = [](Recorder& self) {
             self.Note("before");
             (void)self.target->Name();
             self.Note("after");
         };
         t.engine.Step(0.02f);
     },
     "Recorder on 'A': required reference 'target' (SceneObject) is empty in OnFrameTick",
     {"A.before", "B.frame", "A.late"},
     {"A.after"}},
    {"ListElement",
     [](RefTest& t, Recorder& a, Recorder& b) {
         // The first element is live and the second empty, so the error has to name the index,
         // 'peers[1]', and not just the list. The first note appears as "B.first" because it is
         // made on B.
         a.peers = {Ref<Recorder>(&b), Ref<Recorder>()};
         a.onFrame = [](Recorder& self) {
             self.peers[0]->Note("first");
             self.peers[1]->Note("second");
         };
         t.engine.Step(0.02f);
     },
     "Recorder on 'A': required reference 'peers[1]' (Recorder) is empty in OnFrameTick",
     {"B.first", "B.frame"},
     {"B.second"}},
    {"Started",
     [](RefTest& t, Recorder& a, Recorder&) {
         // A failed start does not take the component out of the frame: A.frame is still expected
         // from the same step.
         a.onStarted = [](Recorder& self) { (void)self.target->Name(); };
         t.engine.Step(0.02f);
     },
     "Recorder on 'A': required reference 'target' (SceneObject) is empty in OnStarted",
     {"A.frame", "B.started"},
     {}},
    {"PersistentListener",
     [](RefTest&, Recorder& a, Recorder& b) {
         SceneEvent<> ev;
         const TypeInfo* type = testing::EngineFixtureState::Registry().Find("Recorder");
         // The error names the operation, TouchTarget, not the longer label given as the last
         // value. B is added second, so its Poke shows that the event went on past the failure.
         ev.AddPersistentListener(
             {RefBase(&a), type->FindOperation("TouchTarget"), false, {}, "A/Recorder.TouchTarget"});
         ev.AddPersistentListener({RefBase(&b), type->FindOperation("Poke"), false, {}, "B/Recorder.Poke"});
         ev.Invoke();
     },
     "Recorder on 'A': required reference 'target' (SceneObject) is empty in TouchTarget",
     {"B.Poke"},
     {}},
    {"RuntimeListener",
     [](RefTest&, Recorder& a, Recorder& b) {
         SceneEvent<float> ev;
         // A lambda has no identity of its own. The owner and the name passed with it supply
         // "Recorder on 'A'" and "OnValueChanged" in the error.
         ev.AddListener([&a](float) { (void)a.target->Name(); }, &a, "OnValueChanged");
         ev.AddListener([&b](float v) { b.PokeWith(v); }, &b, "OnValueChanged");
         ev.Invoke(0.5f);
     },
     "Recorder on 'A': required reference 'target' (SceneObject) is empty in OnValueChanged",
     {"B.PokeWith 0.500000"},
     {}},
    {"SignalSubscriber",
     [](RefTest&, Recorder& a, Recorder& b) {
         Signal<int> keyInserted;
         // A signal takes the same owner and name as an event listener, and Raise has to reach B
         // after A's handler has thrown.
         keyInserted.Subscribe([&a](int) { (void)a.target->Name(); }, &a, "OnKeyInserted");
         keyInserted.Subscribe([&b](int) { b.Poke(); }, &b, "OnKeyInserted");
         keyInserted.Raise(3);
     },
     "Recorder on 'A': required reference 'target' (SceneObject) is empty in OnKeyInserted",
     {"B.Poke"},
     {}},
    {"Routine",
     [](RefTest& t, Recorder& a, Recorder&) {
         // Gets the first frame out of the way, so the routine starts on components that have
         // already run.
         t.engine.Step(0.02f);
         // The name given here, "Blink", is what the error reports as the operation, not the name
         // of the coroutine function.
         RoutineHandle h = a.StartRoutine("Blink", ReadTargetNextFrame(&a));
         EXPECT_FALSE(h.IsDone());
         t.engine.Step(0.02f);
         // The exception ends the routine, so its handle reports done even though the body never
         // reached its last line.
         EXPECT_TRUE(h.IsDone());
         a.Note("after step");
         t.engine.Step(0.02f);  // nothing more from the ended routine
     },
     "Recorder on 'A': required reference 'target' (SceneObject) is empty in Blink",
     {"A.routine.before", "A.after step", "B.frame"},
     {"A.routine.after"}},
    {"OtherException",
     [](RefTest& t, Recorder& a, Recorder&) {
         // Any other exception is caught at the same place but worded differently: the operation,
         // "failed" and the exception's own text.
         a.onFrame = [](Recorder&) { throw std::runtime_error("boom"); };
         t.engine.Step(0.02f);
     },
     "Recorder on 'A': OnFrameTick failed: boom",
     {"B.frame"},
     {}},
};

// The generator uses each row's name, so a failure shows as FrameTick or Routine rather than as an
// index.
INSTANTIATE_TEST_SUITE_P(CallInPoints, FailureTest, ::testing::ValuesIn(kFailureCases),
                         [](const ::testing::TestParamInfo<FailureCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(RefTest, EachFailingTickLogsItsOwnLine) {
    Recorder* a = AddRecorder(scene.CreateObject("A"));
    a->onFrame = [](Recorder& self) { (void)self.target->Name(); };
    for (int i = 0; i < 3; ++i)
        engine.Step(0.02f);
    // Three steps give three lines: repeated errors are not merged, and a failing component is not
    // switched off. The tick counter agrees, as it reaches 3 although each handler threw.
    EXPECT_EQ(Errors().size(), 3u);
    EXPECT_EQ(a->frameTicks, 3);
}

TEST_F(RefTest, ReferenceReadFromACopyStillNamesTypeAndOperation) {
    Recorder* a = AddRecorder(scene.CreateObject("A"));
    a->onFrame = [](Recorder& self) {
        // The copy is a local variable and not a field of the component, so the error can give no
        // field name and says "reference to SceneObject" instead of "reference 'target'".
        Ref<SceneObject> copy = self.target;
        (void)copy->Name();
    };
    engine.Step(0.02f);
    EXPECT_EQ(Errors(), Lines{"Recorder on 'A': required reference to SceneObject is empty in OnFrameTick"});
}

}  // namespace
}  // namespace keyhole
