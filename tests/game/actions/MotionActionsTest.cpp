// Motion actions: looking at the player, matching rotations, velocity driving, spinning,
// scaling, translating and standing on a collision's surface.
#include <vector>

#include "engine/physics/BoxCollider.h"
#include "engine/physics/Collision.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/actions/LookAtPlayer.h"
#include "game/actions/MatchRotation.h"
#include "game/actions/MoveWithVelocity.h"
#include "game/actions/RotateObject.h"
#include "game/actions/ScaleObject.h"
#include "game/actions/StickToObject.h"
#include "game/actions/TranslateObject.h"
#include "tests/game/actions/ActionWorld.h"
#include "xr/GrabInteractable.h"
#include "xr/RigOrigin.h"

namespace keyhole::testing {
namespace {

// Two rotations turn every vector alike (q and -q are the same rotation).
void ExpectSameRotation(const Quat& a, const Quat& b) {
    // Right, up and forward together fix a rotation, so agreement on these three within 1e-4 means
    // the two quaternions turn any vector alike.
    for (const Vec3& v : {kVecRight, kVecUp, kVecForward})
        ExpectNear(a * v, b * v, 1e-4f);
}

// Builds a rig whose RigOrigin points at a camera 1.6 above it. Each test then places a watcher
// relative to that camera, steps frames and reads the rotation that results.
class LookAtPlayerTest : public ActionWorld {
protected:
    LookAtPlayerTest() {
        SceneObject& rig = GetScene().CreateObject("Rig");
        camera = &GetScene().CreateObject("Camera", &rig.GetTransform());
        camera->GetTransform().SetLocalPosition(Vec3(0, 1.6f, 0));
        // This pointer is the watcher's way to the camera: in the test that makes no rig,
        // LookAtPlayer reports its 'cameraObject' as empty.
        rig.AddComponent<RigOrigin>()->camera = camera;
    }
    // The pose is set before the component is added, so the rotation given here is the one the
    // component finds at creation, which matters for the axes that are not followed.
    LookAtPlayer& Watcher(const Vec3& at, const Vec3& euler, bool x, bool y, bool z) {
        SceneObject& o = GetScene().CreateObject("Watcher");
        o.GetTransform().SetPositionAndRotation(at, EulerToQuat(euler));
        // Adding the component and choosing its axes share one batch, so the three flags already
        // hold their test values when the batch ends.
        GetScene().BeginBatch();
        auto* look = o.AddComponent<LookAtPlayer>();
        look->lookX = x;
        look->lookY = y;
        look->lookZ = z;
        GetScene().EndBatch();
        return *look;
    }
    SceneObject* camera = nullptr;
};

TEST_F(LookAtPlayerTest, WithOnlyYTheForwardTurnsAwayFromTheCameraAndTheTiltStays) {
    // Watcher and camera share the height 1.6, so the offset is purely horizontal, and the
    // starting tilt of 10 can only change if the component touches an axis that is switched off.
    LookAtPlayer& look = Watcher(Vec3(4, 1.6f, 0), Vec3(10, 0, 0), false, true, false);
    Step();
    const Transform& t = look.GetTransform();
    // From the camera at (0, 1.6, 0) the object lies along +x: yaw 90, pitch kept at 10.
    const Vec3 e = t.EulerAngles();
    EXPECT_NEAR(e.y, 90.0f, 1e-3f);
    EXPECT_NEAR(e.x, 10.0f, 1e-3f);
    EXPECT_NEAR(e.z, 0.0f, 1e-3f);
    // Now the offset from camera to watcher is (0, 0, 5), straight along +z, so the yaw must drop
    // from 90 to 0. This shows that the direction is worked out again as the camera moves.
    camera->GetTransform().SetPosition(Vec3(4, 1.6f, -5));
    Step();
    EXPECT_NEAR(t.EulerAngles().y, 0.0f, 1e-3f);
}

TEST_F(LookAtPlayerTest, AllAxesPointTheForwardAlongTheLineFromTheCamera) {
    // Watcher minus camera is (2, 3.6 - 1.6, 2) = (2, 2, 2). The forward runs along that offset,
    // away from the camera rather than towards it.
    LookAtPlayer& look = Watcher(Vec3(2, 3.6f, 2), Vec3(0), true, true, true);
    Step();
    ExpectNear(look.GetTransform().Forward(), glm::normalize(Vec3(2, 2, 2)));
}

TEST_F(LookAtPlayerTest, WithNoAxisTheCreationRotationIsHeldWhateverTurnsIt) {
    LookAtPlayer& look = Watcher(Vec3(3, 0, 1), Vec3(20, 30, 40), false, false, false);
    const Quat created = look.GetTransform().Rotation();
    for (int i = 0; i < 3; ++i) {
        // The turn comes before the frame, so the component has to undo it within that same frame.
        // Without the hold the error would grow to 45, 90 and then 135 degrees.
        look.GetTransform().Rotate(Vec3(0, 45, 0));
        Step();
        ExpectSameRotation(look.GetTransform().Rotation(), created);
    }
}

TEST_F(LookAtPlayerTest, AtTheCameraPositionTheRotationStaysAsItIs) {
    // The offset from the camera is zero here and gives no direction to face. The yaw of 70 must
    // survive even with all axes on, and no error may be logged.
    LookAtPlayer& look = Watcher(Vec3(0, 1.6f, 0), Vec3(0, 70, 0), true, true, true);
    Step();
    EXPECT_NEAR(look.GetTransform().EulerAngles().y, 70.0f, 1e-3f);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(ActionWorld, LookAtPlayerWithoutARigFailsEveryFrame) {
    Make("Lonely").AddComponent<LookAtPlayer>();
    Step(3);
    // Three frames give three identical lines: the missing camera is reported again in each frame,
    // not just the first time.
    const std::vector<std::string> line(
        3,
        "LookAtPlayer on 'Lonely': required reference 'cameraObject' (SceneObject) is empty in OnFrameTick");
    EXPECT_EQ(Errors(), line);
}

TEST_F(ActionWorld, MatchRotationCopiesTheChosenAxesAndRestoresTheOthers) {
    SceneObject& target = Make("Target");
    target.GetTransform().SetRotation(EulerToQuat(Vec3(15, 100, 25)));
    struct Case {
        bool x, y, z;
        Vec3 expected;
    };
    // Each follower has this rotation when its component is added, and it is the source of the
    // angles for the axes that are not matched.
    const Vec3 created(40, 200, 300);
    const std::vector<Case> cases = {
        {true, true, true, Vec3(15, 100, 25)},
        {false, false, false, created},
        {false, true, false, Vec3(40, 100, 300)},
        {true, false, true, Vec3(15, 200, 25)},
    };
    for (const Case& c : cases) {
        SceneObject& o = Make("Follower");
        o.GetTransform().SetRotation(EulerToQuat(created));
        auto* match = o.AddComponent<MatchRotation>();
        match->targetTransform = &target.GetTransform();
        match->matchX = c.x;
        match->matchY = c.y;
        match->matchZ = c.z;
        // Clearing the rotation after the component exists separates the recorded angles from the
        // current ones. With only y matched the result must be (40, 100, 300); reading the current
        // rotation would give (0, 100, 0).
        o.GetTransform().SetRotation(kQuatIdentity);
        Call(*match, "FollowRotation");
        ExpectSameRotation(o.GetTransform().Rotation(), EulerToQuat(c.expected));
    }
    // With no target the call must end in one logged error that names the component, the object,
    // the empty field and the operation.
    auto* lost = Make("Lost").AddComponent<MatchRotation>();
    Call(*lost, "FollowRotation");
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0],
              "MatchRotation on 'Lost': required reference 'targetTransform' (Transform) is empty in "
              "FollowRotation");
}

class MoveWithVelocityTest : public ActionWorld {
protected:
    // With the fixed step as long as the 0.02 s frame, counting frames is counting physics steps,
    // and the distances expected below rely on that.
    MoveWithVelocityTest() { engine.time.fixedDeltaTime = 0.02f; }
    // Runs one frame of exactly one physics step.
    void PhysicsStep() { engine.Step(0.02f); }
};

TEST_F(MoveWithVelocityTest, ZeroInputsHoldAFallingBodyAtRestAtEveryTick) {
    physics->gravity = Vec3(0, -9.81f, 0);
    SceneObject& o = Make("Faller");
    o.AddComponent<SphereCollider>();
    o.AddComponent<RigidBody>();
    auto* move = o.AddComponent<MoveWithVelocity>();
    move->origin = &o.GetTransform();
    PhysicsStep();
    // The starting height is read after the first frame, because the component has no physics tick
    // in it and that frame does not belong to the 50 that are measured.
    const float y0 = o.GetTransform().Position().y;
    for (int i = 0; i < 50; ++i) {
        PhysicsStep();
        // Reset to rest at the tick, the body gains only one step of gravity.
        EXPECT_NEAR(o.GetComponent<RigidBody>()->Velocity().y, -9.81f * 0.02f, 1e-4f);
    }
    // Each step moves the body by 0.1962 m/s times 0.02 s, so 50 steps sink it about 0.196 m. A
    // free fall over the same second would cover about 5 m.
    EXPECT_NEAR(o.GetTransform().Position().y, y0 - 50 * 9.81f * 0.02f * 0.02f, 1e-4f);
}

TEST_F(MoveWithVelocityTest, InputsAreTurnedByTheOriginsRotationOnly) {
    SceneObject& origin = Make("Origin");
    origin.GetTransform().SetRotation(EulerToQuat(Vec3(0, 90, 0)));
    // The scale is there to be ignored: if it entered the result, the speed of 2 would come out as
    // 10.
    origin.GetTransform().SetLocalScale(Vec3(5.0f));
    SceneObject& o = Make("Cart");
    o.AddComponent<BoxCollider>();
    auto* move = o.AddComponent<MoveWithVelocity>();
    move->origin = &origin.GetTransform();
    move->speed = 2.0f;
    auto* body = o.GetComponent<RigidBody>();
    ASSERT_NE(body, nullptr) << "a body is added when the object has none";
    // Forward is +z, and the origin's yaw of 90 turns it to +x. An input of 1 at speed 2 therefore
    // gives (2, 0, 0).
    Call(*move, "SetForwardVelocity", Argument::Float(1.0f));
    const Vec3 start = o.GetTransform().Position();
    for (int i = 0; i < 50; ++i)
        PhysicsStep();
    ExpectNear(body->Velocity(), Vec3(2, 0, 0), 1e-4f);
    // 49 ticks of 0.02 s at 2 m/s: the component's first frame has no physics tick.
    ExpectNear(o.GetTransform().Position(), start + Vec3(1.96f, 0, 0), 1e-3f);
    // The forward input of 1 set earlier still holds, since each setter changes one axis. The
    // inputs (1, -0.5, 1) times speed 2 are (2, -1, 2); the yaw of 90 takes right to -z and
    // forward to +x, which gives (2, -1, -2).
    Call(*move, "SetRightVelocity", Argument::Float(1.0f));
    Call(*move, "SetUpVelocity", Argument::Float(-0.5f));
    PhysicsStep();
    ExpectNear(body->Velocity(), Vec3(2, -1, -2), 1e-4f);
    // InputVelocity returns the raw inputs in the order right, up, forward, before speed and the
    // origin's rotation are applied.
    ExpectNear(move->InputVelocity(), Vec3(1, -0.5f, 1));
}

TEST_F(MoveWithVelocityTest, AnEmptyOriginFailsEachPhysicsTick) {
    SceneObject& o = Make("Cart");
    o.AddComponent<RigidBody>();
    // The origin is deliberately left unset. The error then appears in the physics tick, where the
    // reference is needed, and not when the component is added.
    o.AddComponent<MoveWithVelocity>();
    PhysicsStep();
    PhysicsStep();
    ASSERT_EQ(Errors().size(), 1u) << "the first frame has no physics tick";
    EXPECT_EQ(
        Errors()[0],
        "MoveWithVelocity on 'Cart': required reference 'origin' (Transform) is empty in OnPhysicsTick");
}

TEST_F(ActionWorld, RotateObjectSwitchesAndClampsAsTold) {
    SceneObject& o = Make("Top");
    auto* rotate = o.AddComponent<RotateObject>();
    struct Case {
        const char* operation;
        Argument arg;
        bool rotating;
        float sensitivity;
        float degreesPerSecond;
    };
    // The rows run in order on one component, and each starts from the state the previous one
    // left, so they cannot be reordered. SetSpeed clamps to 0..1 and also switches: 3 becomes 1,
    // while 0 and -2 become 0 and stop the turning. End leaves the sensitivity at 0.25, so
    // SetIsRotating resumes at 2.5 degrees a second.
    const std::vector<Case> cases = {
        {"Begin", {}, true, 1.0f, 10.0f},
        {"SetSpeed", Argument::Float(0.5f), true, 0.5f, 5.0f},
        {"SetSpeed", Argument::Float(3.0f), true, 1.0f, 10.0f},
        {"SetSpeed", Argument::Float(0.0f), false, 0.0f, 0.0f},
        {"ToggleRotate", {}, true, 0.0f, 0.0f},
        {"SetSpeed", Argument::Float(-2.0f), false, 0.0f, 0.0f},
        {"SetSpeed", Argument::Float(0.25f), true, 0.25f, 2.5f},
        {"End", {}, false, 0.25f, 0.0f},
        {"SetIsRotating", Argument::Bool(true), true, 0.25f, 2.5f},
        {"ToggleRotate", {}, false, 0.25f, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.operation);
        Call(*rotate, c.operation, c.arg);
        EXPECT_EQ(rotate->IsRotating(), c.rotating);
        EXPECT_FLOAT_EQ(rotate->sensitivity, c.sensitivity);
        const float before = o.GetTransform().EulerAngles().y;
        Step(60);
        // The yaw may pass 360 during the second, so the difference is wrapped into -180..180.
        // Going from 358 to 3 gives -355, plus 180 is -175, wrapped 185, minus 180 is the true
        // turn of 5.
        const float turned = WrapDegrees360(o.GetTransform().EulerAngles().y - before + 180.0f) - 180.0f;
        EXPECT_NEAR(turned, c.degreesPerSecond, 1e-2f);
    }
}

TEST_F(ActionWorld, ATiltedObjectTurnsAboutTheWorldUpReadInItsOwnFrame) {
    SceneObject& o = Make("Tilted");
    o.GetTransform().SetRotation(EulerToQuat(Vec3(0, 0, 30)));
    auto* rotate = o.AddComponent<RotateObject>();
    rotate->speed = 60.0f;
    Call(*rotate, "Begin");
    Quat expected = o.GetTransform().Rotation();
    for (int i = 0; i < 30; ++i) {
        // The axis is up turned by the current rotation, and the product then applies it on the
        // right, as an axis in the object's own frame. It must be computed anew each frame,
        // because the previous step has already changed the rotation.
        const Vec3 axis = glm::normalize(expected * kVecUp);
        expected = expected * glm::angleAxis(glm::radians(60.0f * kFrame), axis);
        Step();
    }
    ExpectSameRotation(o.GetTransform().Rotation(), expected);
    // The rule differs from a turn about the object's own up.
    const Quat ownUp = EulerToQuat(Vec3(0, 0, 30)) * glm::angleAxis(glm::radians(30.0f), kVecUp);
    // Thirty frames at 60 degrees a second add up to the 30 degrees used in ownUp. The two results
    // must visibly differ, or the check above could not tell the two rules apart.
    EXPECT_GT(glm::length(o.GetTransform().Forward() - ownUp * kVecForward), 1e-3f);
}

TEST_F(ActionWorld, ScaleObjectKeepsOneRecordedScale) {
    GrabInteractable& a = Grabbable("A", false);
    GrabInteractable& b = Grabbable("B", false);
    a.GetTransform().SetLocalScale(Vec3(0.5f));
    b.GetTransform().SetLocalScale(Vec3(3.0f));
    auto* scaler = Make("Scaler").AddComponent<ScaleObject>();
    scaler->targetScale = Vec3(2.0f);
    const Argument argA = Argument::Object(&a);
    // Records the current 0.5 and then sets 2. The record belongs to the scaler, not to the
    // interactable, and the rest of the test follows from that.
    Call(*scaler, "ApplyTargetScale", argA);
    ExpectNear(a.GetTransform().LocalScale(), Vec3(2.0f));
    // A second apply overwrites the recorded 0.5 with the current 2, so the first scale is lost.
    Call(*scaler, "ApplyTargetScale", argA);
    Call(*scaler, "ResetScale", argA);
    ExpectNear(a.GetTransform().LocalScale(), Vec3(2.0f));  // the second call recorded the target
    // A reset puts the record back to one after using it, so a second reset in a row yields 1 and
    // not 2.
    Call(*scaler, "ResetScale", argA);
    ExpectNear(a.GetTransform().LocalScale(), Vec3(1.0f));
    // This records b's scale of 3, and the next reset hands it to a.
    Call(*scaler, "ApplyTargetScale", Argument::Object(&b));
    Call(*scaler, "ResetScale", argA);
    ExpectNear(a.GetTransform().LocalScale(), Vec3(3.0f));  // one record for every interactable
    ExpectNear(scaler->OriginalScale(), Vec3(1.0f));
    a.GetTransform().SetLocalScale(Vec3(0.7f));
    // Each null argument logs one error and changes neither the record nor any scale. The 0.7
    // differs from both the target and the record, so a stray write to a would show.
    Call(*scaler, "ApplyTargetScale", Argument::Object(nullptr));
    Call(*scaler, "ResetScale", Argument::Object(nullptr));
    EXPECT_EQ(Errors().size(), 2u);
    ExpectNear(scaler->OriginalScale(), Vec3(1.0f));
    ExpectNear(a.GetTransform().LocalScale(), Vec3(0.7f));
}

TEST_F(ActionWorld, TranslateObjectMovesAlongItsOwnAxesWhateverTheParentsScale) {
    SceneObject& parent = Make("Parent");
    // An uneven scale and a yaw on the parent make a move in parent space differ from one along
    // the object's own axes.
    parent.GetTransform().SetLocalScale(Vec3(4, 2, 0.5f));
    parent.GetTransform().SetRotation(EulerToQuat(Vec3(0, 90, 0)));
    SceneObject& o = Make("Mover", &parent.GetTransform());
    o.GetTransform().SetLocalPosition(Vec3(1, 1, 1));
    o.GetTransform().SetLocalRotation(EulerToQuat(Vec3(-30, 0, 0)));
    auto* tr = o.AddComponent<TranslateObject>();
    // The frame runs before the pose is read, and this pose is the one ResetToStartingPosition
    // must bring back.
    Step();
    Transform& t = o.GetTransform();
    const Vec3 start = t.Position();
    const Quat startRot = t.Rotation();
    // The move is one whole world unit against the object's forward; the parent's z scale of 0.5
    // does not shorten it.
    Call(*tr, "TranslateZ", Argument::Float(-1.0f));
    ExpectNear(t.Position(), start - t.Forward());
    Call(*tr, "TranslateX", Argument::Float(0.5f));
    Call(*tr, "TranslateY", Argument::Float(2.0f));
    ExpectNear(t.Position(), start - t.Forward() + t.Right() * 0.5f + t.Up() * 2.0f);
    const Vec3 local = t.LocalPosition();
    // The setters, unlike the translations, write a single coordinate in the parent's space and
    // leave the other two as they were.
    Call(*tr, "SetLocalYPosition", Argument::Float(2.0f));
    ExpectNear(t.LocalPosition(), Vec3(local.x, 2.0f, local.z));
    Call(*tr, "SetLocalXPosition", Argument::Float(-3.0f));
    Call(*tr, "SetLocalZPosition", Argument::Float(7.0f));
    ExpectNear(t.LocalPosition(), Vec3(-3.0f, 2.0f, 7.0f));
    // Spoiling the rotation as well makes sure that the reset restores both the position and the
    // rotation.
    t.SetRotation(kQuatIdentity);
    Call(*tr, "ResetToStartingPosition");
    ExpectNear(t.Position(), start);
    ExpectSameRotation(t.Rotation(), startRot);
}

// Hands the first collision its own object meets to a StickToObject, and notes the up
// direction that results at that moment (before physics turns the body any further).
class StickOnContact : public Component {
    KEYHOLE_COMPONENT(StickOnContact)
public:
    // Set by the test and cleared after the first usable contact. Later collisions are then
    // ignored, and a null pointer tells the test that the landing happened.
    StickToObject* stick = nullptr;
    Vec3 normal{0.0f};
    Vec3 upAfter{0.0f};
    void OnCollisionBegan(const Collision& c) override {
        // The contact check must come before contacts[0] is read; a collision without contacts
        // leaves the hook armed for the next one.
        if (!stick || c.contacts.empty())
            return;
        normal = c.contacts[0].normal;
        stick->AlignWithSurface(c);
        upAfter = stick->GetTransform().Up();
        stick = nullptr;
    }
};
inline void StickOnContact::Describe(TypeBuilder<StickOnContact>&) {}

// A puck dropped on a tilted ramp stands on it: its up becomes the ramp's own up (the
// outward normal of the surface it touches), not the opposite.
TEST_F(ActionWorld, StickToObjectStandsTheObjectOnATiltedRamp) {
    physics->gravity = Vec3(0, -9.81f, 0);
    SceneObject& ramp = Make("Ramp");
    ramp.AddComponent<BoxCollider>()->size = Vec3(4, 0.2f, 4);
    ramp.GetTransform().SetRotation(EulerToQuat(Vec3(0, 0, 25)));
    SceneObject& puck = Make("Puck");
    // The puck starts one unit above the ramp's centre and drops for less than half a second, so
    // the 90 frames leave ample time to land.
    puck.GetTransform().SetPosition(ramp.GetTransform().Position() + Vec3(0, 1, 0));
    puck.GetTransform().SetRotation(EulerToQuat(Vec3(0, 40, 0)));
    puck.AddComponent<SphereCollider>()->radius = 0.1f;
    puck.AddComponent<RigidBody>()->SetKinematic(false);
    auto* stick = puck.AddComponent<StickToObject>();
    auto* hook = puck.AddComponent<StickOnContact>();
    hook->stick = stick;
    Step(90);
    ASSERT_EQ(hook->stick, nullptr) << "the puck never landed";
    ExpectNear(hook->upAfter, glm::normalize(hook->normal), 1e-4f);
    // This normal comes out of the physics step, hence the looser tolerance. An inverted normal
    // would still miss by a length of about 2.
    ExpectNear(hook->upAfter, ramp.GetTransform().Up(), 0.02f);
}

TEST_F(ActionWorld, StickToObjectTakesTheShortestTurnAndStopsWithoutContacts) {
    auto* stick = Make("Magnet").AddComponent<StickToObject>();
    Transform& t = stick->GetTransform();
    t.SetRotation(EulerToQuat(Vec3(0, 40, 0)));
    Collision c;
    // A unit normal leaning 0.3 radians from up towards +x.
    c.contacts.push_back({Vec3(0), Vec3(std::sin(0.3f), std::cos(0.3f), 0), 0.0f});
    stick->AlignWithSurface(c);
    const Quat shortest = t.Rotation();
    // The shortest turn from up turns about a horizontal axis: nothing of the earlier 40 about up.
    EXPECT_NEAR(glm::dot(Vec3(shortest.x, shortest.y, shortest.z), kVecUp), 0.0f, 1e-4f);
    ExpectNear(t.Up(), c.contacts[0].normal, 1e-4f);

    Collision none;
    // The collision travels as an opaque pointer, so it has to outlive the call; that is why it is
    // declared outside the lambda.
    Call(*stick, "AlignWithSurface", [&] {
        Argument a;
        a.kind = ValueKind::Opaque;
        a.opaque = &none;
        return a;
    }());
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_EQ(Errors()[0],
              "StickToObject on 'Magnet': AlignWithSurface failed: the collision has no contact points");
    // A failed call must leave the rotation from the earlier alignment in place.
    ExpectSameRotation(t.Rotation(), shortest);
}

TEST_F(ActionWorld, StickToObjectOppositeNormalsAndZeroNormals) {
    auto* stick = Make("Magnet").AddComponent<StickToObject>();
    Transform& t = stick->GetTransform();
    Collision c;
    // Up and its exact opposite have no single shortest turn, since any horizontal axis will do.
    // The check therefore asks only where up ends, not which way the object turned.
    c.contacts.push_back({Vec3(0), Vec3(0, -1, 0), 0.0f});  // a ceiling: hangs upside down
    stick->AlignWithSurface(c);
    ExpectNear(t.Up(), Vec3(0, -1, 0));
    // Only the direction of a normal counts, not its length of 3. The turn is measured from world
    // up, so the object goes straight from hanging to no rotation at all.
    c.contacts[0].normal = Vec3(0, 3, 0);
    stick->AlignWithSurface(c);
    ExpectSameRotation(t.Rotation(), kQuatIdentity);
    t.SetRotation(EulerToQuat(Vec3(0, 10, 0)));
    // A zero normal has no direction, so nothing may change. The yaw of 10 set just before tells a
    // kept rotation from one reset to identity.
    c.contacts[0].normal = Vec3(0);
    stick->AlignWithSurface(c);
    ExpectSameRotation(t.Rotation(), EulerToQuat(Vec3(0, 10, 0)));
}

}  // namespace
}  // namespace keyhole::testing
