// Spawning and lifetime actions: the list spawner's cursor and replacing, single spawns,
// projectiles on real rigid bodies, trails, lifetimes and the tag sweep.
#include <vector>

#include "engine/Dropdown.h"
#include "engine/TrailRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/actions/CreateTrail.h"
#include "game/actions/DestroyObject.h"
#include "game/actions/LaunchProjectile.h"
#include "game/actions/RemoveObjectsWithTag.h"
#include "game/actions/SpawnFromList.h"
#include "game/actions/SpawnObject.h"
#include "tests/game/actions/ActionWorld.h"

namespace keyhole::testing {
namespace {

// Drives the spawning and lifetime actions the way scene events do: Call invokes an operation by
// name, Step advances frames, and the tests then count copies and compare the collected error
// texts. Fixtures build a small world of templates, a transform to spawn at and the component
// under test, and each test changes that shared state step by step, so the order of calls matters.
// Destruction takes effect at the end of a frame, which is why counts that must see a removal come
// after a Step. Error texts are compared in full where the wording matters and merely counted
// elsewhere.
class SpawnFromListTest : public ActionWorld {
protected:
    SpawnFromListTest() {
        // The list order fixes the indices used throughout these tests: A is 0, B is 1 and C is 2.
        // One-letter names also let the sweep in the replacing test tell copies from the other
        // objects.
        for (const char* name : {"A", "B", "C"})
            list.push_back(&Template(name));
        point = &Make("Point");
        // A yaw of 90 degrees turns forward from +z to +x, so a copy that takes the rotation
        // reports Forward() as (1, 0, 0), and one that ignores it is noticed.
        point->GetTransform().SetPositionAndRotation(Vec3(1, 2, 3), EulerToQuat(Vec3(0, 90, 0)));
        spawner = Make("Spawner").AddComponent<SpawnFromList>();
        for (SceneObject* t : list)
            spawner->originalObjects.push_back(t);
        spawner->spawnPoint = &point->GetTransform();
    }
    // Templates are not counted by Live, so this is 0 while the three originals are still there to
    // be copied.
    int Copies() { return Live("A") + Live("B") + Live("C"); }

    std::vector<SceneObject*> list;
    SceneObject* point = nullptr;
    SpawnFromList* spawner = nullptr;
};

// A plain Spawn is not recorded, so a later replace leaves it alone. In "replace, spawn, replace"
// the first copy is recorded, the second is not, and the third operation removes the first: 2
// remain. In "spawn then two replaces" the first replace finds nothing recorded and the second
// removes that replace's copy, which again leaves 2.
TEST_F(SpawnFromListTest, ReplacingRemovesOnlyTheCopyOfThePreviousReplacingOperation) {
    struct Case {
        const char* name;
        std::vector<const char*> operations;
        int copies;
    };
    const std::vector<Case> cases = {
        {"three spawns", {"Spawn", "Spawn", "Spawn"}, 3},
        {"three replaces", {"SpawnAndReplace", "SpawnAndReplace", "SpawnAndReplace"}, 1},
        {"spawn then two replaces", {"Spawn", "SpawnAndReplace", "SpawnAndReplace"}, 2},
        {"replace, spawn, replace", {"SpawnAndReplace", "Spawn", "SpawnAndReplace"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const char* op : c.operations) {
            Call(*spawner, op);
            // A replaced copy is still counted until the frame ends, so without this step the last
            // replace of a case would show one copy too many.
            Step();
        }
        EXPECT_EQ(Copies(), c.copies);
        EXPECT_TRUE(Errors().empty());
        Call(*spawner, "SpawnAtIndex", Argument::Int(0));  // a copy to sweep, then a clean slate
        // The single-letter test limits the sweep to copies of A, B and C; Point and Spawner share
        // the tag and must survive for the next case. The spawner is not reset, so the next case
        // begins with a recorded copy that may already be gone.
        for (SceneObject* o : GetScene().FindObjectsWithTag("Untagged")) {
            if (o->Name().size() == 1)
                GetScene().Destroy(*o);
        }
        Step();
        ASSERT_EQ(Copies(), 0);
    }
}

TEST_F(SpawnFromListTest, CopiesStandAtTheSpawnPointWithoutAParent) {
    Call(*spawner, "Spawn");
    SceneObject* copy = Only("A");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Parent(), nullptr);
    EXPECT_FALSE(copy->IsTemplate());
    ExpectNear(copy->GetTransform().Position(), Vec3(1, 2, 3));
    ExpectNear(copy->GetTransform().Forward(), Vec3(1, 0, 0));
    EXPECT_EQ(spawner->CurrentObject(), nullptr) << "a plain spawn is not recorded";
}

// The cases share one spawner and run in order. The dropdown operation clamps, so 7 becomes 2 and
// -1 becomes 0, while SpawnAtIndex stores its argument as it is. That is why the two operations
// after SpawnAtIndex(5) fail as well: they read the cursor, still 5, and do not move it. The last
// case shows that a valid index recovers from a bad one.
TEST_F(SpawnFromListTest, DropdownPositionsAreClampedIntoTheListAndBadCursorsCopyNothing) {
    struct Case {
        const char* operation;
        Argument arg;
        const char* copied;  // nullptr: nothing
        int cursor;
    };
    const std::vector<Case> cases = {
        {"SpawnAndReplaceAtDropdownIndex", Argument::Int(7), "C", 2},
        {"SpawnAndReplaceAtDropdownIndex", Argument::Int(-1), "A", 0},
        {"SpawnAndReplaceAtDropdownIndex", Argument::Int(1), "B", 1},
        {"SpawnAtIndex", Argument::Int(5), nullptr, 5},
        {"Spawn", {}, nullptr, 5},
        {"SpawnAndReplace", {}, nullptr, 5},
        {"SpawnAtIndex", Argument::Int(-1), nullptr, -1},
        {"SpawnAtIndex", Argument::Int(2), "C", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.operation) + "(" + std::to_string(c.arg.i) + ")");
        // Counts are taken directly before and after the call, with no frame between. A replaced
        // copy is then still counted: when A replaces C in the second case, C stays at 1 and A
        // rises from 0 to 1.
        const int before[3] = {Live("A"), Live("B"), Live("C")};
        SceneObject* replaced = spawner->CurrentObject();
        // Clearing the log for each case lets the check below demand exactly one error from a
        // failing operation, however many failed earlier.
        log.Clear();
        Call(*spawner, c.operation, c.arg);
        EXPECT_EQ(spawner->Index(), c.cursor);
        const int after[3] = {Live("A"), Live("B"), Live("C")};
        for (int i = 0; i < 3; ++i) {
            const bool isCopied = c.copied && c.copied[0] == "ABC"[i];
            EXPECT_EQ(after[i], before[i] + (isCopied ? 1 : 0)) << "ABC"[i];
        }
        if (!c.copied) {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(Errors()[0], std::string("SpawnFromList on 'Spawner': ") + c.operation +
                                       " failed: index " + std::to_string(c.cursor) +
                                       " is outside 'originalObjects' (3 entries)");
            // Replacing has to make the new copy first and drop the old one afterwards; the other
            // order would lose the recorded copy when the index is bad.
            EXPECT_EQ(spawner->CurrentObject(), replaced) << "a failed copy replaces nothing";
        } else {
            EXPECT_TRUE(Errors().empty());
        }
        Step();
    }
}

// The cursor is first put outside the list at 9, which copies nothing, so a random spawn that
// depended on the old cursor would fail. The total of 60 therefore counts random copies alone.
TEST_F(SpawnFromListTest, RandomCopiesComeFromTheWholeListAndSetTheCursor) {
    Call(*spawner, "SpawnAtIndex", Argument::Int(9));
    std::vector<int> seen(3, 0);
    for (int i = 0; i < 60; ++i) {
        Call(*spawner, "SpawnRandom");
        ASSERT_GE(spawner->Index(), 0);
        ASSERT_LT(spawner->Index(), 3);
        ++seen[static_cast<size_t>(spawner->Index())];
    }
    EXPECT_EQ(Copies(), 60);
    // Even draws give about 20 copies for each entry, so requiring more than 5 leaves wide room
    // for chance and still catches an entry that is hardly ever chosen.
    for (int n : seen)
        EXPECT_GT(n, 5);
}

// Clamping has no valid result in an empty list, so the dropdown operation must report an error
// like the others. Three calls in the loop and two after it give the five errors.
TEST_F(SpawnFromListTest, AnEmptyListCopiesNothingWhateverTheOperation) {
    spawner->originalObjects.clear();
    for (const char* op : {"Spawn", "SpawnAndReplace", "SpawnRandom"})
        Call(*spawner, op);
    Call(*spawner, "SpawnAndReplaceAtDropdownIndex", Argument::Int(3));
    Call(*spawner, "SpawnAtIndex", Argument::Int(0));
    EXPECT_EQ(Errors().size(), 5u);
    EXPECT_EQ(Copies(), 0);
}

// The control has four options and the list three entries, so value 3 is clamped to index 2, which
// is C. The null argument is reported by type because it is a parameter and not a named field of
// the component.
TEST_F(SpawnFromListTest, SpawnAtDropdownIndexReadsTheControlAndNeedsOne) {
    auto* dropdown = Make("Menu").AddComponent<Dropdown>();
    dropdown->SetOptions({"a", "b", "c", "d"});
    dropdown->SetValueWithoutNotify(3);
    Call(*spawner, "SpawnAtDropdownIndex", Argument::Object(dropdown));
    EXPECT_EQ(Live("C"), 1) << "position 3 clamped to the last entry";
    EXPECT_EQ(spawner->CurrentObject(), nullptr) << "does not replace";
    Call(*spawner, "SpawnAtDropdownIndex", Argument::Object(nullptr));
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0],
              "SpawnFromList on 'Spawner': required reference to Dropdown is empty in SpawnAtDropdownIndex");
    EXPECT_EQ(spawner->Index(), 2) << "the failure came before the cursor changed";
}

TEST_F(SpawnFromListTest, AttachedCopiesFollowTheSpawnPointAndFreeOnesStay) {
    Call(*spawner, "Spawn");
    // The flag is read when a copy is made. The copy of A made before this line stays free, and
    // the copy of B made after it becomes a child of the point.
    spawner->attachToSpawnPoint = true;
    Call(*spawner, "SpawnAtIndex", Argument::Int(1));
    SceneObject* free = Only("A");
    SceneObject* attached = Only("B");
    ASSERT_TRUE(free && attached);
    EXPECT_EQ(attached->Parent(), point);
    ExpectNear(attached->GetTransform().Position(), Vec3(1, 2, 3));
    // Moving the point from x = 1 to x = 5 separates the two: the child is carried along and the
    // free copy keeps the position it was given.
    point->GetTransform().SetPosition(Vec3(5, 2, 3));
    ExpectNear(attached->GetTransform().Position(), Vec3(5, 2, 3));
    ExpectNear(free->GetTransform().Position(), Vec3(1, 2, 3));
}

// The second call asks for index 0, whose entry is still filled, so its error can come only from
// the spawn point. The cursor is stored before either reference is checked, which is why it ends
// at 0 although nothing was copied.
TEST_F(SpawnFromListTest, EmptyReferencesStopTheOperationWithAnErrorNamingTheField) {
    spawner->originalObjects[1] = nullptr;
    Call(*spawner, "SpawnAndReplaceAtDropdownIndex", Argument::Int(1));
    spawner->spawnPoint = nullptr;
    Call(*spawner, "SpawnAndReplaceAtDropdownIndex", Argument::Int(0));
    const std::vector<std::string> expected = {
        "SpawnFromList on 'Spawner': required reference 'originalObjects[1]' (SceneObject) is empty in "
        "SpawnAndReplaceAtDropdownIndex",
        "SpawnFromList on 'Spawner': required reference 'spawnPoint' (Transform) is empty in "
        "SpawnAndReplaceAtDropdownIndex"};
    EXPECT_EQ(Errors(), expected);
    EXPECT_EQ(Copies(), 0);
    EXPECT_EQ(spawner->Index(), 0) << "the steps before the failure stay done";
}

// The recorded copy is destroyed from outside and the Step completes that before the next replace.
// The spawner must then treat its record as empty: it makes the new copy, removes nothing and logs
// nothing.
TEST_F(SpawnFromListTest, AReplacedCopyThatIsGoneAlreadyIsSimplyForgotten) {
    Call(*spawner, "SpawnAndReplace");
    SceneObject* first = spawner->CurrentObject();
    ASSERT_NE(first, nullptr);
    GetScene().Destroy(*first);
    Step();
    Call(*spawner, "SpawnAndReplace");
    Step();
    EXPECT_EQ(Copies(), 1);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ActionWorld, SpawnObjectCopiesAtItsPositionAndRemembersNothing) {
    SceneObject& crate = Template("Crate");
    crate.AddComponent<BoxCollider>();
    SceneObject& at = Make("At");
    // A roll of 90 degrees about z turns up from +y to -x, the (-1, 0, 0) expected of each copy
    // below.
    at.GetTransform().SetPositionAndRotation(Vec3(0, 1, 0), EulerToQuat(Vec3(0, 0, 90)));
    SceneObject& parent = Make("Parent");
    // The spawn position gets a parent so that the check on the copies means something: they take
    // the world position and rotation, but not the place in the hierarchy.
    at.GetTransform().SetParent(&parent.GetTransform(), true);
    auto* spawn = Make("S").AddComponent<SpawnObject>();
    spawn->originalObject = &crate;
    spawn->spawnPosition = &at.GetTransform();
    Call(*spawn, "Spawn");
    Call(*spawn, "Spawn");
    EXPECT_EQ(Live("Crate"), 2);
    for (const auto& o : GetScene().Objects()) {
        // The template has the same name as its copies and must be skipped, because it was never
        // placed at the spawn position.
        if (o->Name() != "Crate" || o->IsTemplate())
            continue;
        EXPECT_EQ(o->Parent(), nullptr);
        ExpectNear(o->GetTransform().Position(), at.GetTransform().Position());
        ExpectNear(o->GetTransform().Up(), Vec3(-1, 0, 0));
        EXPECT_NE(o->GetComponent<BoxCollider>(), nullptr);
    }
    spawn->spawnPosition = nullptr;
    Call(*spawn, "Spawn");
    // The first reference is restored before the second is emptied, so each of the two errors has
    // a single cause.
    spawn->spawnPosition = &at.GetTransform();
    spawn->originalObject = nullptr;
    Call(*spawn, "Spawn");
    const std::vector<std::string> expected = {
        "SpawnObject on 'S': required reference 'spawnPosition' (Transform) is empty in Spawn",
        "SpawnObject on 'S': required reference 'originalObject' (SceneObject) is empty in Spawn"};
    EXPECT_EQ(Errors(), expected);
    EXPECT_EQ(Live("Crate"), 2);
}

// Supplies a 2 kg ball as the template, a start point facing +x and a launcher set to 50. The
// world begins without gravity, as the purely horizontal velocity in the first test shows; a test
// that needs falling sets gravity itself.
class LaunchProjectileTest : public ActionWorld {
protected:
    LaunchProjectileTest() {
        ball = &Template("Ball");
        ball->AddComponent<SphereCollider>()->radius = 0.1f;
        ball->AddComponent<RigidBody>()->mass = 2.0f;
        start = &Make("Start");
        start->GetTransform().SetRotation(EulerToQuat(Vec3(0, 90, 0)));
        launcher = Make("Launcher").AddComponent<LaunchProjectile>();
        launcher->projectileTemplate = ball;
        launcher->startPoint = &start->GetTransform();
        launcher->launchSpeed = 50.0f;
    }
    SceneObject* ball = nullptr;
    SceneObject* start = nullptr;
    LaunchProjectile* launcher = nullptr;
};

TEST_F(LaunchProjectileTest, TheForceActsOverOnePhysicsStepAlongTheForwardAxis) {
    Call(*launcher, "Fire");
    SceneObject* copy = Only("Ball");
    ASSERT_NE(copy, nullptr);
    ExpectNear(copy->GetTransform().Position(), start->GetTransform().Position());
    auto* body = copy->GetComponent<RigidBody>();
    // The copy needs a body of its own; if it shared the template's, the push would act on the
    // template.
    EXPECT_NE(body, ball->GetComponent<RigidBody>());
    // 50 N for one 0.02 s step on 2 kg: 0.5 m/s along the start point's forward (+x).
    engine.time.fixedDeltaTime = 0.02f;
    // The frame is as long as the fixed step, so each call runs one physics step and the push can
    // be measured after exactly one of them.
    engine.Step(0.02f);
    ExpectNear(body->Velocity(), Vec3(0.5f, 0, 0), 1e-5f);
    engine.Step(0.02f);
    ExpectNear(body->Velocity(), Vec3(0.5f, 0, 0), 1e-5f);  // the push is added once
    // At 0.5 m/s one step covers 0.01 m, so a bound of 0.005 m holds as soon as a single step of
    // motion has been applied.
    EXPECT_GT(copy->GetTransform().Position().x, start->GetTransform().Position().x + 0.005f);
}

TEST_F(LaunchProjectileTest, WithGravityTheProjectileFallsToTheFloor) {
    physics->gravity = Vec3(0, -9.81f, 0);
    SceneObject& floor = Make("Floor");
    floor.AddComponent<BoxCollider>()->size = Vec3(100, 0.1f, 100);
    // The box is 0.1 thick, so centred 1.05 below the start its top lies 1.0 below. A ball of
    // radius 0.1 resting there has its centre at -0.9, the value expected for d.y.
    floor.GetTransform().SetPosition(start->GetTransform().Position() + Vec3(0, -1.05f, 0));
    launcher->launchSpeed = 500.0f;
    Call(*launcher, "Fire");
    Step(180);
    SceneObject* copy = Only("Ball");
    ASSERT_NE(copy, nullptr);
    const Vec3 d = copy->GetTransform().Position() - start->GetTransform().Position();
    EXPECT_GT(d.x, 2.0f) << "it flew forwards";
    EXPECT_NEAR(d.y, -0.9f, 0.02f) << "and lies on the floor";
}

// A template without a body is no error: the copy is made and simply not pushed. An empty start
// point is one, and it stops Fire before copying, so the count stays at 1.
TEST_F(LaunchProjectileTest, WithoutARigidBodyTheCopyStaysWhereItWasMade) {
    SceneObject& dud = Template("Dud");
    launcher->projectileTemplate = &dud;
    Call(*launcher, "Fire");
    Step(30);
    ASSERT_NE(Only("Dud"), nullptr);
    ExpectNear(Only("Dud")->GetTransform().Position(), start->GetTransform().Position());
    EXPECT_TRUE(Errors().empty());
    launcher->startPoint = nullptr;
    Call(*launcher, "Fire");
    EXPECT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Live("Dud"), 1);
}

// Puts the creator on the object that moves, since a started trail becomes a child of the
// creator's own object and follows it.
class CreateTrailTest : public ActionWorld {
protected:
    CreateTrailTest() {
        trail = &Template("Trail");
        trail->AddComponent<TrailRenderer>();
        mover = &Make("Mover");
        creator = mover->AddComponent<CreateTrail>();
        creator->trailTemplate = trail;
    }
    SceneObject* trail = nullptr;
    SceneObject* mover = nullptr;
    CreateTrail* creator = nullptr;
};

// A second StartTrail does nothing while a trail is attached. EndTrail detaches the trail and
// forgets it, so it stays at z + 2 when the mover goes on to z + 5, and a new one can start beside
// it. Ending with no trail attached is accepted silently.
TEST_F(CreateTrailTest, OneTrailAtATimeFollowsAndIsLeftBehindWhereItWasDrawn) {
    Call(*creator, "StartTrail");
    Call(*creator, "StartTrail");
    EXPECT_EQ(Live("Trail"), 1);
    SceneObject* first = creator->CurrentTrail();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->Parent(), mover);
    const Vec3 start = mover->GetTransform().Position();
    mover->GetTransform().SetPosition(start + Vec3(0, 0, 2));
    Step();
    ExpectNear(first->GetTransform().Position(), start + Vec3(0, 0, 2));
    Call(*creator, "EndTrail");
    EXPECT_EQ(creator->CurrentTrail(), nullptr);
    EXPECT_EQ(first->Parent(), nullptr);
    mover->GetTransform().SetPosition(start + Vec3(0, 0, 5));
    Call(*creator, "StartTrail");
    EXPECT_EQ(Live("Trail"), 2);
    ExpectNear(first->GetTransform().Position(), start + Vec3(0, 0, 2));
    Call(*creator, "EndTrail");
    Call(*creator, "EndTrail");
    EXPECT_TRUE(Errors().empty());
}

// Width and colour are kept by the creator and written to the renderer when a trail starts, so a
// trail already being drawn keeps its look. The colour goes to both ends. The trace must show each
// new value once, because only the second trail received it.
TEST_F(CreateTrailTest, SettingsApplyToTrailsStartedAfterwards) {
    Call(*creator, "StartTrail");
    auto* first = creator->CurrentTrail()->GetComponent<TrailRenderer>();
    EXPECT_FLOAT_EQ(first->WidthMultiplier(), 0.05f);
    EXPECT_EQ(first->StartColor(), Color::White());
    Call(*creator, "SetWidth", Argument::Float(0.2f));
    Call(*creator, "SetColor", Argument::Colour({1, 0, 0, 0.5f}));
    EXPECT_FLOAT_EQ(first->WidthMultiplier(), 0.05f);
    Call(*creator, "EndTrail");
    Call(*creator, "StartTrail");
    auto* second = creator->CurrentTrail()->GetComponent<TrailRenderer>();
    EXPECT_FLOAT_EQ(second->WidthMultiplier(), 0.2f);
    EXPECT_EQ(second->StartColor(), (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(second->EndColor(), (Color{1, 0, 0, 0.5f}));
    EXPECT_EQ(engine.trace.Count("trail", "width 0.200"), 1u);
    EXPECT_EQ(engine.trace.Count("trail", "end color (1.000, 0.000, 0.000, 0.500)"), 1u);
}

// The copy is made, attached and recorded before its renderer is looked up, so the error leaves a
// current trail behind. The next StartTrail returns at the check for that trail, before it reads
// the emptied template, and the error count stays at 1.
TEST_F(CreateTrailTest, ATemplateWithoutATrailRendererIsCopiedAndRecordedButNotSet) {
    SceneObject& bare = Template("Bare");
    creator->trailTemplate = &bare;
    Call(*creator, "StartTrail");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0],
              "CreateTrail on 'Mover': required reference to TrailRenderer is empty in StartTrail");
    EXPECT_NE(creator->CurrentTrail(), nullptr);
    EXPECT_EQ(Live("Bare"), 1);
    creator->trailTemplate = nullptr;
    Call(*creator, "StartTrail");
    EXPECT_EQ(Errors().size(), 1u) << "a trail is attached: nothing happens, the template is not read";
}

TEST_F(ActionWorld, DestroyObjectRemovesTheObjectItsLifetimeAfterItsStart) {
    SceneObject& o = Make("Mortal");
    Make("Mortal Child", &o.GetTransform());
    o.AddComponent<DestroyObject>();
    Step();  // starts here
    const double started = engine.time.time;
    // The lifetime counts from the frame in which the component starts, not from its creation. The
    // small tolerance absorbs rounding in the summed frame times; without it the loop could run
    // one frame too long and fail on an object that had expired on time.
    while (engine.time.time < started + 5.0 - 1e-6) {
        ASSERT_EQ(Live("Mortal"), 1) << "at t=" << engine.time.time;
        Step();
    }
    EXPECT_EQ(Live("Mortal"), 0);
    EXPECT_EQ(Live("Mortal Child"), 0);
}

TEST_F(ActionWorld, ATemplateWithALifetimeStaysAndOnlyItsCopiesExpire) {
    SceneObject& t = Template("Spark");
    t.AddComponent<DestroyObject>()->lifeTime = 0.5f;
    SceneObject& copy = GetScene().CopyTemplate(t);
    // The reference becomes empty when its object is destroyed, so it can be tested after the copy
    // is gone, which the plain C++ reference cannot.
    const Ref<SceneObject> copyRef(&copy);
    Step(40);
    EXPECT_FALSE(copyRef);
    bool templateThere = false;
    // The addresses are compared first, so the template's own members are read only once it has
    // been found in the scene.
    for (const auto& o : GetScene().Objects())
        templateThere = templateThere || (o.get() == &t && o->IsTemplate());
    EXPECT_TRUE(templateThere);
}

// B and its child both carry the tag, so the child is reached by itself and through its parent,
// and this must cause no error. The inactive object, the object with another tag and the template
// must stay.
TEST_F(ActionWorld, RemoveObjectsDestroysActiveTaggedObjectsOnly) {
    auto* sweeper = Make("Sweeper").AddComponent<RemoveObjectsWithTag>();
    SceneObject& a = Make("A");
    a.SetTag("Respawn");
    SceneObject& b = Make("B");
    b.SetTag("Respawn");
    SceneObject& child = Make("B Child", &b.GetTransform());
    child.SetTag("Respawn");
    SceneObject& asleep = Make("Asleep");
    asleep.SetTag("Respawn");
    asleep.SetActive(false);
    SceneObject& other = Make("Other");
    other.SetTag("Environment");
    Template("Kept").SetTag("Respawn");
    Call(*sweeper, "RemoveObjects", Argument::String("Respawn"));
    EXPECT_EQ(Live("A"), 1) << "destroyed at the end of the frame";
    Step();
    EXPECT_EQ(Live("A") + Live("B") + Live("B Child"), 0);
    EXPECT_EQ(Live("Other"), 1);
    asleep.SetActive(true);
    EXPECT_EQ(Live("Asleep"), 1);
    bool kept = false;
    // Searched by name in the full object list, because Live leaves templates out of its count.
    for (const auto& o : GetScene().Objects())
        kept = kept || o->Name() == "Kept";
    EXPECT_TRUE(kept);

    // Both calls run before the frame ends, so whatever the first one marks still exists during
    // the second. "Untagged" is a known tag and raises no error, while "Nobody" is not in the
    // project's tags and raises the single one expected. Asleep carries "Respawn", so it outlives
    // this sweep.
    Call(*sweeper, "RemoveObjects", Argument::String("Untagged"));
    Call(*sweeper, "RemoveObjects", Argument::String("Nobody"));
    Step();
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0],
              "RemoveObjectsWithTag on 'Sweeper': RemoveObjects failed: tag 'Nobody' is not defined in the "
              "project");
    EXPECT_EQ(Live("Asleep"), 1);
}

}  // namespace
}  // namespace keyhole::testing
