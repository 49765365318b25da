// The authoring steps on live components (engine/EditTimeSteps.h) over the room's own types:
// needed components, edit-time steps, reset and guide shapes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Audio.h"
#include "engine/EditTimeSteps.h"
#include "engine/Rendering.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/RigidBody.h"
#include "game/actions/FadeCanvasOnOverlap.h"
#include "game/actions/MoveWithVelocity.h"
#include "game/actions/PlayVideo.h"
#include "game/actions/SpawnFromList.h"
#include "game/actions/SpawnObject.h"
#include "game/conditions/OnCollision.h"
#include "game/conditions/OnPull.h"
#include "game/conditions/OnTrigger.h"
#include "game/conditions/OnVelocity.h"
#include "tests/game/GameWorld.h"
#include "xr/DirectInteractor.h"
#include "xr/RayInteractor.h"

namespace keyhole::testing {
namespace {

// Fixture for the steps an editor runs on components: adding what a type needs, filling in fields,
// resetting and drawing guides. Tests build objects with Make() and Batch(), call the step
// directly, and check the fields or components it leaves behind.
class AuthoringTest : public GameWorld {
protected:
    // Creates a component from its registered name, so a table of names can drive a test without
    // the C++ types.
    Component& Add(SceneObject& o, const std::string& type) {
        const TypeInfo* info = engine.Registry()->Find(type);
        EXPECT_NE(info, nullptr) << type;
        return *GetScene().AddComponent(o, *info);
    }
    static std::vector<std::string> TypesOn(const SceneObject& o) {
        std::vector<std::string> out;
        for (const auto& c : o.Components())
            out.push_back(c->TypeName());
        return out;
    }
};

// Every type that needs a component on its object gets it from AddRequiredComponents, and
// the needed component cannot be removed while the type is there.
TEST_F(AuthoringTest, NeededComponentsAreAddedAndKept) {
    struct Case {
        const char* type;
        const char* added;
    };
    // Each row pairs a type with the component the tools add for it. HandModelHider accepts other
    // interactors too, and DirectInteractor is the one chosen when there is none.
    const Case cases[] = {
        {"XRGrabCollisionControl", "GrabInteractable"},
        {"XRGrabIgnoreEnvironment", "GrabInteractable"},
        {"XRGrabNoPush", "GrabInteractable"},
        {"HandModelHider", "DirectInteractor"},
        {"OnVelocity", "RigidBody"},
        {"FadeCanvas", "CanvasGroup"},
        {"SetLightColor", "Light"},
        {"SetLightIntensity", "Light"},
        {"SetMaterialColor", "Renderer"},
        {"ToggleLight", "Light"},
        {"ToggleParticle", "ParticleSystem"},
        {"MoveWithVelocity", "RigidBody"},
        {"ApplyPhysics", "RigidBody"},
        {"ToggleRay", "RayInteractor"},
        {"PlayAnimation", "Animator"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        SceneObject& o = Make(std::string("Holder of ") + c.type);
        Component* component = nullptr;
        Batch([&] { component = &Add(o, c.type); });
        // MoveWithVelocity adds its own body when it is created; the tools add the rest.
        if (std::string(c.type) != "MoveWithVelocity") {
            // Exactly one component must be missing before and added after, which also makes it
            // certain that added[0] exists when its type is compared.
            ASSERT_EQ(MissingRequirements(*component).size(), 1u);
            const std::vector<Component*> added = AddRequiredComponents(*component);
            ASSERT_EQ(added.size(), 1u);
            EXPECT_STREQ(added[0]->TypeName(), c.added);
        }
        // Once the need is met, a second call finds nothing missing and adds nothing, so running
        // the tools again creates no duplicates.
        EXPECT_TRUE(MissingRequirements(*component).empty());
        EXPECT_TRUE(AddRequiredComponents(*component).empty());
        // The component is looked up on the object instead of taken from the added list, because
        // the body of MoveWithVelocity never passes through AddRequiredComponents.
        Component* needed = nullptr;
        for (const auto& other : o.Components()) {
            if (std::string(other->TypeName()) == c.added)
                needed = other.get();
        }
        ASSERT_NE(needed, nullptr);
        std::string why;
        EXPECT_FALSE(CanRemove(*needed, &why));
        // The reason names the component, its object and the type that needs it. HandModelHider
        // asks for a kind instead of one exact type, hence "an Interactor" where the others say
        // "it".
        EXPECT_EQ(why, std::string("cannot remove ") + c.added + " from '" + o.Name() + "': " + c.type +
                           " needs " + (std::string(c.added) == "DirectInteractor" ? "an Interactor" : "it"));
        EXPECT_TRUE(CanRemove(*component));
    }
}

TEST_F(AuthoringTest, AnyComponentOfTheNeededKindWillDo) {
    SceneObject& hand = Make("Hand");
    SceneObject& crate = Make("Crate");
    Component* hider = nullptr;
    std::vector<RigidBody*> bodies;
    Batch([&] {
        // A RayInteractor already meets the need of HandModelHider, so the DirectInteractor that
        // is added to a bare object must not appear here.
        hand.AddComponent<RayInteractor>();
        hider = &Add(hand, "HandModelHider");
        // OnVelocity needs one body and the object has two, so removing either still leaves the
        // need met.
        bodies.push_back(crate.AddComponent<RigidBody>());
        bodies.push_back(crate.AddComponent<RigidBody>());
        Add(crate, "OnVelocity");
    });
    EXPECT_TRUE(MissingRequirements(*hider).empty());
    EXPECT_TRUE(AddRequiredComponents(*hider).empty());
    EXPECT_EQ(TypesOn(hand), (std::vector<std::string>{"RayInteractor", "HandModelHider"}));
    // Either body may go while the other stays; a component nothing needs always may.
    EXPECT_TRUE(CanRemove(*bodies[0]));
    std::string why;
    EXPECT_FALSE(CanRemove(*hand.GetComponent<RayInteractor>(), &why));
    EXPECT_EQ(why, "cannot remove RayInteractor from 'Hand': HandModelHider needs an Interactor");
    SceneObject& plain = Make("Plain");
    EXPECT_TRUE(CanRemove(*plain.AddComponent<Light>()));
}

TEST_F(AuthoringTest, EditStepsFillEmptyPointsWithTheOwnTransformAndKeepSetOnes) {
    SceneObject& spawner = Make("Spawner");
    SceneObject& elsewhere = Make("Elsewhere");
    SpawnFromList* list = nullptr;
    SpawnObject* single = nullptr;
    SpawnObject* aimed = nullptr;
    MoveWithVelocity* mover = nullptr;
    Batch([&] {
        list = spawner.AddComponent<SpawnFromList>();
        single = spawner.AddComponent<SpawnObject>();
        aimed = spawner.AddComponent<SpawnObject>();
        // This point is set before the step runs and leads to another object, so a step that
        // overwrote it would be noticed.
        aimed->spawnPosition = Ref<Transform>(&elsewhere.GetTransform());
        mover = spawner.AddComponent<MoveWithVelocity>();
    });
    // RunEditStep returns true for aimed as well, although there is nothing to fill in. The result
    // says that the type has a step, not that a field changed.
    for (Component* c : std::vector<Component*>{list, single, aimed, mover})
        EXPECT_TRUE(RunEditStep(*c)) << c->TypeName();
    EXPECT_EQ(list->spawnPoint.TryGet(), &spawner.GetTransform());
    EXPECT_EQ(single->spawnPosition.TryGet(), &spawner.GetTransform());
    EXPECT_EQ(aimed->spawnPosition.TryGet(), &elsewhere.GetTransform());
    EXPECT_EQ(mover->origin.TryGet(), &spawner.GetTransform());
}

TEST_F(AuthoringTest, ContactConditionsSetTheColliderKind) {
    SceneObject& wall = Make("Wall");
    SceneObject& zone = Make("Zone");
    SceneObject& bare = Make("Bare");
    BoxCollider* solid = nullptr;
    BoxCollider* volume = nullptr;
    Batch([&] {
        solid = wall.AddComponent<BoxCollider>();
        // The wall starts with the wrong kind of collider, so the step has to change it:
        // OnCollision needs a solid collider and OnTrigger a trigger.
        solid->isTrigger = true;
        wall.AddComponent<OnCollision>();
        volume = zone.AddComponent<BoxCollider>();
        zone.AddComponent<OnTrigger>();
        bare.AddComponent<OnTrigger>();
    });
    EXPECT_TRUE(RunEditStep(*wall.GetComponent<OnCollision>()));
    EXPECT_TRUE(RunEditStep(*zone.GetComponent<OnTrigger>()));
    EXPECT_TRUE(RunEditStep(*bare.GetComponent<OnTrigger>()));  // no collider: nothing to do
    EXPECT_FALSE(solid->isTrigger);
    EXPECT_TRUE(volume->isTrigger);
    // Types without a step report that they have none.
    EXPECT_FALSE(HasEditStep(*solid));
    EXPECT_FALSE(RunEditStep(*solid));
}

TEST_F(AuthoringTest, TheVideoStepKeepsAMaterialTheAuthorChose) {
    SceneObject& screen = Make("Screen");
    PlayVideo* video = nullptr;
    Batch([&] {
        screen.AddComponent<VideoPlayer>();
        screen.AddComponent<Renderer>();
        video = screen.AddComponent<PlayVideo>();
    });
    RunEditStep(*video);
    ASSERT_NE(video->videoMaterial, nullptr);
    // The first run created this material. Holding the pointer shows that the second run keeps the
    // same object, where a new material of equal content would fail the test.
    const MaterialRef made = video->videoMaterial;
    RunEditStep(*video);
    EXPECT_EQ(video->videoMaterial, made);
}

TEST_F(AuthoringTest, ResetRestoresTheDefaultsThenRunsTheTypesOwnSteps) {
    SceneObject& crate = Make("Crate");
    SceneObject& target = Make("Target");
    OnVelocity* velocity = nullptr;
    SpawnFromList* list = nullptr;
    Batch([&] {
        // Without gravity the speed given below stays at 3, so the crate keeps moving through all
        // the steps.
        crate.AddComponent<RigidBody>()->SetUseGravity(false);
        velocity = crate.AddComponent<OnVelocity>();
        list = crate.AddComponent<SpawnFromList>();
    });
    int begins = 0;
    velocity->OnBegin.AddListener([&](Component*) { ++begins; });
    // The threshold differs from its default of 1.25, so the reset is visible, and it lies below
    // the speed of 3, so motion begins.
    velocity->beginThreshold = 2.0f;
    crate.GetComponent<RigidBody>()->SetVelocity(Vec3(0, 0, 3));
    Step(2);
    // Two steps give one event: OnBegin marks the start of the motion and does not repeat while
    // the crate keeps moving.
    EXPECT_EQ(begins, 1);
    velocity->SetEnabled(false);
    list->spawnPoint = Ref<Transform>(&target.GetTransform());
    list->attachToSpawnPoint = true;

    EXPECT_TRUE(keyhole::Reset(*velocity));
    EXPECT_FLOAT_EQ(velocity->beginThreshold, 1.25f);
    EXPECT_FLOAT_EQ(velocity->endThreshold, 0.25f);
    EXPECT_FALSE(velocity->IsEnabled());  // the enabled flag is not a setting Reset touches
    // The component has to be enabled again before the step, or it would not look at the speed and
    // no second event could come.
    velocity->SetEnabled(true);
    // The type's Reset forgot that motion had begun: still moving, it begins again.
    Step();
    EXPECT_EQ(begins, 2);

    // The order matters: defaults first, then the type's own step. The other way round, the
    // default would wipe out the point the step had just filled in.
    EXPECT_TRUE(keyhole::Reset(*list));
    EXPECT_FALSE(list->attachToSpawnPoint);
    // The reset emptied spawnPoint and the edit-time step filled in the own transform.
    EXPECT_EQ(list->spawnPoint.TryGet(), &crate.GetTransform());
}

TEST_F(AuthoringTest, GuideShapesAreWireSpheresOfTheRadiusFieldAtTheComponent) {
    SceneObject& lever = Make("Lever");
    // Positions away from the origin show that the sphere's centre comes from the object's
    // transform.
    lever.GetTransform().SetPosition(Vec3(1, 2, 3));
    SceneObject& sensor = Make("Sensor");
    sensor.GetTransform().SetPosition(Vec3(0, 1.6f, 0));
    OnPull* pull = nullptr;
    FadeCanvasOnOverlap* overlap = nullptr;
    Batch([&] {
        pull = lever.AddComponent<OnPull>();
        overlap = sensor.AddComponent<FadeCanvasOnOverlap>();
    });
    // The guide must use the field's present value, so the threshold is changed after the
    // component was created.
    pull->threshold = 0.4f;
    const std::vector<GuideShape> pullShapes = GuideShapes(*pull);
    ASSERT_EQ(pullShapes.size(), 1u);
    EXPECT_EQ(pullShapes[0].kind, GuideKind::WireSphere);
    EXPECT_EQ(pullShapes[0].center, Vec3(1, 2, 3));
    EXPECT_FLOAT_EQ(pullShapes[0].radius, 0.4f);
    EXPECT_EQ(pullShapes[0].field, "threshold");
    const std::vector<GuideShape> overlapShapes = GuideShapes(*overlap);
    ASSERT_EQ(overlapShapes.size(), 1u);
    // checkDistance is never set here, so 0.5 is its default.
    EXPECT_FLOAT_EQ(overlapShapes[0].radius, 0.5f);
    EXPECT_EQ(overlapShapes[0].field, "checkDistance");
    // A type without guides returns an empty list rather than failing.
    EXPECT_TRUE(GuideShapes(*lever.AddComponent<Light>()).empty());
}

}  // namespace
}  // namespace keyhole::testing
