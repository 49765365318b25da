// Template copies as the spawning actions make them: every component and child, references
// and scene-event wiring inside the copy remapped, the lifecycle run at once, physics bodies
// registered, and nothing left behind once the copies expire.
#include "engine/Button.h"
#include "engine/TrailRenderer.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/actions/DestroyObject.h"
#include "game/actions/SpawnFromList.h"
#include "game/actions/SpawnObject.h"
#include "game/actions/TranslateObject.h"
#include "game/keys/KeySocketUnlocker.h"
#include "game/keys/LockableObject.h"
#include "tests/game/actions/ActionWorld.h"
#include "xr/GrabInteractable.h"

namespace keyhole::testing {
namespace {

// Builds templates from real components, copies them directly through CopyTemplate or through a
// SpawnObject's Spawn, and compares the copies with the template and with counts held by the
// physics, interaction and scene systems. The first test follows one copy in depth, where a click
// on its button shows which targets its listeners reach. The other two work by difference: they
// take counts once the template is complete, make copies, and compare the counts again. Setup
// therefore has to come before the baseline, or it would show up as a change made by the copies.
TEST_F(ActionWorld, ACopyRemapsReferencesAndWiringInsideItAndKeepsThoseOutside) {
    SceneObject& outside = Make("Outside");
    auto* outsideMover = outside.AddComponent<TranslateObject>();
    SceneObject& t = Template("Gadget");
    SceneObject& arm = GetScene().CreateObject("Arm", &t.GetTransform());
    auto* armMover = arm.AddComponent<TranslateObject>();
    SceneObject& hidden = GetScene().CreateObject("Hidden", &t.GetTransform());
    hidden.SetActive(false);
    auto* button = t.AddComponent<Button>();
    const TypeInfo* translate = engine.Registry()->Find("TranslateObject");
    // This target lies inside the template, so the copy's listener must end up calling the copy's
    // own arm. The next listener targets an object outside it and must keep that target.
    button->onClick.AddPersistentListener(
        {RefBase(armMover), translate->FindOperation("TranslateX"), false, Argument::Float(1.0f), "Arm"});
    button->onClick.AddPersistentListener({RefBase(outsideMover), translate->FindOperation("TranslateY"),
                                           false, Argument::Float(2.0f), "Outside"});
    int runtimeCalls = 0;
    // This listener is a lambda added at run time rather than a persistent one. If the copy
    // carried it over, the click below would raise the counter to 1.
    button->onClick.AddListener([&] { ++runtimeCalls; });
    auto* spawner = t.AddComponent<SpawnFromList>();
    // The two fields cover both kinds of component reference: spawnPoint points into the template
    // and has to be remapped, while originalObjects points outside and has to stay.
    spawner->spawnPoint = &arm.GetTransform();
    spawner->originalObjects = {&outside};
    t.GetTransform().SetLocalScale(Vec3(2.0f));

    SceneObject& copy = GetScene().CopyTemplate(t, Vec3(5, 0, 0), kQuatIdentity);
    ASSERT_EQ(copy.GetTransform().ChildCount(), 2u);
    // Arm was created before Hidden, so it is child 0. The copy is expected to keep the order of
    // the children.
    SceneObject& copyArm = copy.GetTransform().Child(0)->Owner();
    SceneObject& copyHidden = copy.GetTransform().Child(1)->Owner();
    EXPECT_TRUE(copy.ActiveInHierarchy());
    EXPECT_FALSE(copyHidden.ActiveSelf()) << "an inactive child stays inactive";
    ExpectNear(copy.GetTransform().LocalScale(), Vec3(2.0f));
    auto* copySpawner = copy.GetComponent<SpawnFromList>();
    EXPECT_EQ(copySpawner->spawnPoint.TryGet(), &copyArm.GetTransform());
    EXPECT_EQ(copySpawner->originalObjects[0].TryGet(), &outside);
    EXPECT_TRUE(copyArm.GetComponent<TranslateObject>()->IsActiveAndEnabled()) << "enabled at once";

    Step();  // the copy's components start, recording their start poses
    // Both positions are read before the click, so the checks can tell a move of the copy's arm
    // from a move of the template's arm.
    const Vec3 armBefore = copyArm.GetTransform().Position();
    const Vec3 templateArm = arm.GetTransform().Position();
    // One click runs both persistent listeners: TranslateX with 1 on the copy's arm and TranslateY
    // with 2 on Outside.
    copy.GetComponent<Button>()->Click();
    EXPECT_EQ(runtimeCalls, 0) << "run-time listeners stay with the template";
    ExpectNear(copyArm.GetTransform().Position(), armBefore + Vec3(1, 0, 0));
    ExpectNear(arm.GetTransform().Position(), templateArm);
    EXPECT_NEAR(outside.GetTransform().Position().y, 2.0f, 1e-5f) << "the outside target was called";
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ActionWorld, CopiesRegisterTheirBodiesAndTheTemplateNever) {
    SceneObject& t = Template("Body");
    t.AddComponent<SphereCollider>();
    t.AddComponent<RigidBody>();
    t.AddComponent<GrabInteractable>();
    const size_t bodies = physics->BodyCount();
    const size_t interactables = interaction->Interactables().size();
    // The template already has its RigidBody here, so a count of zero shows that it registered
    // none. The two bodies counted later belong to the copies alone.
    EXPECT_EQ(bodies, 0u);
    GetScene().CopyTemplate(t);
    GetScene().CopyTemplate(t);
    // No Step runs between copying and counting, so registration has to happen within CopyTemplate
    // itself.
    EXPECT_EQ(physics->BodyCount(), bodies + 2);
    EXPECT_EQ(interaction->Interactables().size(), interactables + 2);
}

TEST_F(ActionWorld, SpawnAndExpireCyclesLeaveNoBodyListenerOrObjectBehind) {
    // Copies hold a body, a collider, a grab interactable, a trail and a key socket unlocker
    // listening to a socket outside the template.
    auto& socket = *Make("Socket").AddComponent<SocketInteractor>();
    auto& lock = *Make("Lock").AddComponent<LockableObject>();
    SceneObject& t = Template("Spark");
    t.AddComponent<SphereCollider>()->radius = 0.05f;
    t.AddComponent<RigidBody>();
    t.AddComponent<GrabInteractable>();
    t.AddComponent<TrailRenderer>();
    // The short life makes copies expire while the loop is still spawning, so creation and removal
    // overlap instead of running in separate phases.
    t.AddComponent<DestroyObject>()->lifeTime = 0.05f;
    auto* unlocker = t.AddComponent<KeySocketUnlocker>();
    // Every copy's unlocker refers to this one socket, because it lies outside the template. A
    // copy that failed to unsubscribe would stay visible in the socket's subscriber count.
    unlocker->socket = &socket;
    unlocker->lockable = &lock;
    auto* spawner = Make("Spawner").AddComponent<SpawnObject>();
    spawner->originalObject = &t;
    spawner->spawnPosition = &Make("Point").GetTransform();
    // Lets the spawner, socket and lock get through their first frames, so that their own startup
    // is part of the baseline.
    Step(2);

    const size_t bodies = physics->BodyCount();
    const size_t interactables = interaction->Interactables().size();
    const size_t listeners = socket.selectEntered.SubscriberCount() + socket.selectExited.SubscriberCount();
    const size_t objects = GetScene().Objects().size();
    // Counted apart from the scene's list, so an object that has left the scene but is still in
    // the table is noticed too.
    const size_t live = ObjectTable::Get().LiveCount();
    const size_t ticked = GetScene().TickedCount(0) + GetScene().TickedCount(1) + GetScene().TickedCount(2);

    // Makes 300 copies in all, three per frame, so even a small leftover per copy adds up to a
    // clear difference.
    for (int frame = 0; frame < 100; ++frame) {
        for (int i = 0; i < 3; ++i)
            Call(*spawner, "Spawn");
        Step();
    }
    // Shows that copies really were alive with bodies. Without this check, the comparisons below
    // would also pass if nothing had been spawned.
    EXPECT_GT(physics->BodyCount(), bodies);
    EXPECT_GT(socket.selectEntered.SubscriberCount(), 1u) << "the live copies listen";
    Step(10);  // every copy expires
    // The template bears the same name and still exists, so a result of 0 relies on Live leaving
    // templates out.
    EXPECT_EQ(Live("Spark"), 0);
    EXPECT_EQ(physics->BodyCount(), bodies);
    EXPECT_EQ(interaction->Interactables().size(), interactables);
    EXPECT_EQ(socket.selectEntered.SubscriberCount() + socket.selectExited.SubscriberCount(), listeners);
    EXPECT_EQ(GetScene().Objects().size(), objects);
    EXPECT_EQ(ObjectTable::Get().LiveCount(), live);
    EXPECT_EQ(GetScene().TickedCount(0) + GetScene().TickedCount(1) + GetScene().TickedCount(2), ticked);
    EXPECT_TRUE(Errors().empty());
}

}  // namespace
}  // namespace keyhole::testing
