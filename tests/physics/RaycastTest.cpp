/*
 * Checks ray queries at two levels. The fixture tests build scenes in an engine with a physics
 * world and demand that Raycast agrees with the front of RaycastAll, first on a table of named
 * scenes with a known answer, then in a random room. The shape tests need no engine: they hold the
 * exact ray functions against entries worked out by hand, then against Bullet's own ray test. In
 * the fixture tests no step runs between building a scene and querying it, so the queries must see
 * fresh objects by themselves.
 */
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/ShapeRay.h"
#include "engine/physics/SphereCollider.h"

namespace keyhole {
namespace {

// Raycast answers with the hit RaycastAll puts first, whatever the scene: the same collider,
// point, normal and distance, with the same layer, trigger and enabled filters.
class RaycastTest : public ::testing::Test {
public:
    RaycastTest() {
        RegisterEngineTypes(registry);
        RegisterPhysicsTypes(registry);
        engine = std::make_unique<Engine>(&registry);
        engine->time.fixedDeltaTime = 0.02f;
        world = &engine->AddSystem<PhysicsWorld>(*engine);
    }
    SceneObject& Object(const std::string& name, const Vec3& pos) {
        SceneObject& o = engine->GetScene().CreateObject(name);
        o.GetTransform().SetPosition(pos);
        return o;
    }
    BoxCollider& Box(const std::string& name, const Vec3& pos, const Vec3& size = Vec3(1.0f)) {
        auto* c = Object(name, pos).AddComponent<BoxCollider>();
        c->size = size;
        return *c;
    }
    // Compares Raycast with RaycastAll's first hit for one ray; returns the hit's name or "".
    std::string Same(const Vec3& origin, const Vec3& dir, float maxDistance, uint32_t mask, bool triggers) {
        // Both queries get the same arguments. When just one of them finds something, the check on
        // has_value() records the failure and the early return keeps front() from being called on
        // an empty vector.
        const std::vector<RaycastHit> all = world->RaycastAll(origin, dir, maxDistance, mask, triggers);
        const std::optional<RaycastHit> one = world->Raycast(origin, dir, maxDistance, mask, triggers);
        EXPECT_EQ(one.has_value(), !all.empty());
        if (!one || all.empty())
            return "";
        EXPECT_EQ(one->collider, all.front().collider);
        // Floats are compared without a tolerance, so both queries have to arrive at the very same
        // values.
        EXPECT_EQ(one->distance, all.front().distance);
        EXPECT_EQ(one->point, all.front().point);
        EXPECT_EQ(one->normal, all.front().normal);
        return one->collider ? one->collider->Owner().Name() : "";
    }

    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
    PhysicsWorld* world = nullptr;
};

struct RayCase {
    const char* name;
    // The lambdas capture nothing and reach the scene through this reference to the base fixture,
    // for which its members must be public.
    std::function<void(RaycastTest&)> build;
    Vec3 origin;
    uint32_t mask;
    bool triggers;
    const char* expected;  // the first hit, "" for none
};

TEST_F(RaycastTest, NearestHitIsRaycastAllsFirstHit) {
    const RayCase cases[] = {
        {"overlapping boxes, nearer face wins",
         [](RaycastTest& t) {
             // Big's face is at x -1 and Small's at 0, so from x -5 the distances are 4 and 5. The
             // ray's height of 0.1 lies within both.
             t.Box("Big", {0, 0, 0}, {2, 2, 2});
             t.Box("Small", {0.5f, 0, 0});
         },
         {-5, 0.1f, 0},
         ~0u,
         false,
         "Big"},
        {"trigger in front, triggers left out",
         [](RaycastTest& t) {
             t.Box("Zone", {-2, 0, 0}).isTrigger = true;
             t.Box("Wall", {0, 0, 0});
         },
         {-5, 0.1f, 0},
         ~0u,
         false,
         "Wall"},
        {"trigger in front, triggers asked for",
         [](RaycastTest& t) {
             t.Box("Zone", {-2, 0, 0}).isTrigger = true;
             t.Box("Wall", {0, 0, 0});
         },
         {-5, 0.1f, 0},
         ~0u,
         true,
         "Zone"},
        {"trigger following a body, triggers asked for",
         [](RaycastTest& t) {
             SceneObject& b = t.Object("Body", {0, 0, 0});
             b.AddComponent<BoxCollider>();
             b.AddComponent<RigidBody>()->SetKinematic(true);
             SceneObject& z = t.engine->GetScene().CreateObject("Aura");
             z.GetTransform().SetParent(&b.GetTransform(), false);
             auto* zc = z.AddComponent<BoxCollider>();
             // A cube of 3 puts the trigger's face at x -1.5, in front of the body's own box. Aura
             // has no RigidBody itself, only a parent with one.
             zc->size = {3, 3, 3};
             zc->isTrigger = true;
         },
         {-5, 0.1f, 0},
         ~0u,
         true,
         "Aura"},
        {"nearer collider masked out by layer",
         [](RaycastTest& t) {
             t.Box("Near", {-2, 0, 0}).Owner().SetLayer(5);
             t.Box("Far", {1, 0, 0}).Owner().SetLayer(4);
         },
         {-5, 0.1f, 0},
         1u << 4,
         false,
         "Far"},
        {"every collider masked out",
         [](RaycastTest& t) {
             t.Box("Near", {-2, 0, 0}).Owner().SetLayer(5);
         },
         {-5, 0.1f, 0},
         1u << 4,
         false,
         ""},
        {"nearer collider disabled",
         [](RaycastTest& t) {
             t.Box("Near", {-2, 0, 0}).SetEnabled(false);
             t.Box("Far", {1, 0, 0});
         },
         {-5, 0.1f, 0},
         ~0u,
         false,
         "Far"},
        {"nearer object inactive",
         [](RaycastTest& t) {
             t.Box("Near", {-2, 0, 0}).Owner().SetActive(false);
             t.Box("Far", {1, 0, 0});
         },
         {-5, 0.1f, 0},
         ~0u,
         false,
         "Far"},
        {"ray starting inside a box",
         [](RaycastTest& t) {
             // The ray starts at x 0, within Around's reach from -2 to 2, and a box that holds the
             // start gives no hit. Ahead begins at 0.75 and is the answer.
             t.Box("Around", {0, 0, 0}, {4, 4, 4});
             t.Box("Ahead", {1, 0, 0}, {0.5f, 0.5f, 0.5f});
         },
         {0, 0.1f, 0},
         ~0u,
         false,
         "Ahead"},
        {"equal distances, first created wins",
         [](RaycastTest& t) {
             // Both faces lie at distance 4.5, so only the order of creation can decide.
             t.Box("First", {0, 0, 0});
             t.Box("Second", {0, 0, 0});
         },
         {-5, 0.1f, 0},
         ~0u,
         false,
         "First"},
        {"equal distances, the nearer one created later",
         [](RaycastTest& t) {
             // Masked shares the place of the other two and was created first; it must drop out
             // before the tie is settled between First and Second.
             t.Box("Masked", {0, 0, 0}).Owner().SetLayer(3);
             t.Box("First", {0, 0, 0});
             t.Box("Second", {0, 0, 0});
         },
         {-5, 0.1f, 0},
         ~0u & ~(1u << 3),
         false,
         "First"},
        {"compound body, child on a masked layer in front",
         [](RaycastTest& t) {
             SceneObject& b = t.Object("Body", {0, 0, 0});
             b.AddComponent<RigidBody>()->SetKinematic(true);
             SceneObject& front = t.engine->GetScene().CreateObject("Front");
             front.GetTransform().SetParent(&b.GetTransform(), false);
             front.GetTransform().SetLocalPosition({-2, 0, 0});
             front.AddComponent<BoxCollider>();
             // The layer sits on the child, not on the body, so the filter has to judge each
             // collider of the compound by its own object.
             front.SetLayer(6);
             SceneObject& back = t.engine->GetScene().CreateObject("Back");
             back.GetTransform().SetParent(&b.GetTransform(), false);
             back.GetTransform().SetLocalPosition({1, 0, 0});
             back.AddComponent<BoxCollider>();
         },
         {-5, 0.1f, 0},
         ~0u & ~(1u << 6),
         false,
         "Back"},
        {"sphere and capsule",
         [](RaycastTest& t) {
             t.Object("Ball", {0, 0, 0}).AddComponent<SphereCollider>();
             t.Object("Pill", {-0.5f, 0, 0}).AddComponent<CapsuleCollider>()->radius = 0.3f;
         },
         {-5, 0.1f, 0},
         ~0u,
         false,
         "Pill"},
    };
    for (const RayCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh scene for each case, so that colliders of the previous one cannot be hit.
        engine->NewScene(c.name);
        c.build(*this);
        EXPECT_EQ(Same(c.origin, {1, 0, 0}, 30.0f, c.mask, c.triggers), c.expected);
    }
}

TEST_F(RaycastTest, RandomRaysThroughAClutteredRoomAgree) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<float> u(-3.0f, 3.0f);
    for (int i = 0; i < 80; ++i) {
        BoxCollider& b = Box("Box" + std::to_string(i), {u(rng), u(rng), u(rng)},
                             {0.5f + std::abs(u(rng)) * 0.3f, 0.5f + std::abs(u(rng)) * 0.3f, 1.0f});
        // The remainders mix the properties: layers 0 to 2 in turn, every fifth box a trigger,
        // every seventh with a body, and a ball added for every fourth. Box 35, for instance, is a
        // trigger with a body on layer 2.
        b.Owner().GetTransform().SetRotation(EulerToQuat({u(rng) * 30, u(rng) * 30, 0}));
        b.Owner().SetLayer(i % 3);
        b.isTrigger = i % 5 == 0;
        if (i % 7 == 0)
            b.Owner().AddComponent<RigidBody>();
        if (i % 4 == 0)
            Object("Ball" + std::to_string(i), {u(rng), u(rng), u(rng)})
                .AddComponent<SphereCollider>()
                ->radius = 0.3f;
    }
    int hits = 0;
    for (int i = 0; i < 400; ++i) {
        const Vec3 origin{u(rng), u(rng), u(rng)};
        const Vec3 dir{u(rng), u(rng), u(rng)};
        // Every fourth ray sees all layers, the others a single one: ray 5 gets 1 << 2. The fourth
        // ones have even numbers, so they also ask for triggers.
        const uint32_t mask = i % 4 == 0 ? ~0u : 1u << (i % 3);
        if (!Same(origin, dir, 2.0f + std::abs(u(rng)) * 2.0f, mask, i % 2 == 0).empty())
            ++hits;
    }
    EXPECT_GT(hits, 100);  // the rays do hit things: the comparison is not between two misses
}

// The exact tests against each kind of shape: the entry lies on the surface (to float
// precision) where Bullet's convex cast stops within its tolerance, the normal points out,
// and rays that miss, point away or start inside report nothing.
TEST(ShapeRayTest, EntriesLieOnTheSurface) {
    // Bullet takes half extents for a box, so this one measures 1 x 0.5 x 2. A capsule's height is
    // the distance between the centres of its caps: with height 1 and radius 0.25 it reaches 0.75
    // from the middle.
    const btBoxShape box(btVector3(0.5f, 0.25f, 1.0f));
    const btSphereShape sphere(0.5f);
    const btCapsuleShape capsuleY(0.25f, 1.0f);
    const btCapsuleShapeX capsuleX(0.25f, 1.0f);
    // A quarter turn about y lays the box's z axis along x: from the centre at x 1, a half extent
    // of 1 puts the face at x 0.
    const btTransform turned(btQuaternion(btVector3(0, 1, 0), SIMD_HALF_PI), btVector3(1, 2, 3));
    struct Case {
        const char* name;
        const btCollisionShape* shape;
        btTransform pose;
        btVector3 from, to;
        bool hits;
        btVector3 point, normal;  // expected entry, when it hits
    };
    const btTransform at0 = btTransform::getIdentity();
    // The curved entries follow from Pythagoras. The sphere met at height 0.3 has x = -sqrt(0.25 -
    // 0.09) = -0.4, and dividing by the radius 0.5 gives the normal (-0.8, 0.6, 0). The capsule
    // met at 0.65 is 0.15 above the cap's centre at 0.5, so x = -sqrt(0.0625 - 0.0225) = -0.2.
    const Case cases[] = {
        {"box face", &box, at0, {-5, 0.1f, 0.2f}, {5, 0.1f, 0.2f}, true, {-0.5f, 0.1f, 0.2f}, {-1, 0, 0}},
        {"turned box: its z half extent faces x",
         &box,
         turned,
         {-5, 2, 3},
         {5, 2, 3},
         true,
         {0, 2, 3},
         {-1, 0, 0}},
        {"box passed by", &box, at0, {-5, 0.3f, 0}, {5, 0.3f, 0}, false, {}, {}},
        {"box too far for the ray", &box, at0, {-5, 0, 0}, {-1, 0, 0}, false, {}, {}},
        {"start inside the box", &box, at0, {0, 0, 0}, {5, 0, 0}, false, {}, {}},
        {"sphere off centre",
         &sphere,
         at0,
         {-5, 0.3f, 0},
         {5, 0.3f, 0},
         true,
         {-0.4f, 0.3f, 0},
         {-0.8f, 0.6f, 0}},
        {"sphere pointing away", &sphere, at0, {-5, 0, 0}, {-10, 0, 0}, false, {}, {}},
        {"start inside the sphere", &sphere, at0, {0.1f, 0, 0}, {5, 0, 0}, false, {}, {}},
        {"capsule side", &capsuleY, at0, {-5, 0.4f, 0}, {5, 0.4f, 0}, true, {-0.25f, 0.4f, 0}, {-1, 0, 0}},
        {"capsule end from above", &capsuleY, at0, {0, 5, 0}, {0, -5, 0}, true, {0, 0.75f, 0}, {0, 1, 0}},
        {"capsule end from the side",
         &capsuleY,
         at0,
         {-5, 0.65f, 0},
         {5, 0.65f, 0},
         true,
         {-0.2f, 0.65f, 0},
         {-0.8f, 0.6f, 0}},
        {"capsule along x, end on", &capsuleX, at0, {5, 0, 0}, {-5, 0, 0}, true, {0.75f, 0, 0}, {1, 0, 0}},
        {"capsule passed by beyond its end", &capsuleY, at0, {-5, 0.8f, 0}, {5, 0.8f, 0}, false, {}, {}},
        {"start inside the capsule", &capsuleY, at0, {0, 0.6f, 0}, {0, 5, 0}, false, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        physics::ShapeRayHit hit;
        const bool hits = physics::RayAgainstShape(*c.shape, c.pose, c.from, c.to, hit);
        // A wrong verdict ends the whole test, since point and normal mean nothing without a hit.
        ASSERT_EQ(hits, c.hits);
        if (!hits)
            continue;
        // The fraction runs along from-to, so interpolating gives the entry in world space; the
        // turned box shows whether the pose has been applied.
        const btVector3 point = c.from.lerp(c.to, hit.fraction);
        EXPECT_LT((point - c.point).length(), 2e-6f) << point.x() << " " << point.y() << " " << point.z();
        EXPECT_LT((hit.normal - c.normal).length(), 1e-5f);
    }
}

// Across many rays the exact tests hit what Bullet's cast hits: the cast stops up to its
// tolerance (about a centimetre) before the surface, the exact entry on it.
TEST(ShapeRayTest, AgreesWithBulletsCastAwayFromGrazingRays) {
    const btBoxShape box(btVector3(0.4f, 0.2f, 0.6f));
    const btSphereShape sphere(0.35f);
    const btCapsuleShapeZ capsule(0.2f, 0.8f);
    // The compound stores pointers to the very box and capsule that are tested on their own. They
    // are declared before it and so outlive it.
    btCompoundShape compound;
    compound.addChildShape(btTransform(btQuaternion::getIdentity(), btVector3(0.5f, 0, 0)),
                           const_cast<btBoxShape*>(&box));
    compound.addChildShape(btTransform(btQuaternion(btVector3(1, 0, 0), 0.7f), btVector3(-0.5f, 0.2f, 0)),
                           const_cast<btCapsuleShapeZ*>(&capsule));
    const btCollisionShape* shapes[] = {&box, &sphere, &capsule, &compound};
    std::mt19937 rng(11);
    std::uniform_real_distribution<float> u(-1.0f, 1.0f);
    int compared = 0, differ = 0;
    for (const btCollisionShape* shape : shapes) {
        btCollisionObject object;
        object.setCollisionShape(const_cast<btCollisionShape*>(shape));
        for (int i = 0; i < 300; ++i) {
            // With w fixed at 1 the quaternion cannot have zero length, so it can be normalised
            // whatever the other three numbers are.
            object.setWorldTransform(btTransform(btQuaternion(u(rng), u(rng), u(rng), 1.0f).normalized(),
                                                 btVector3(u(rng), u(rng), u(rng)) * 0.2f));
            // The start lies 3 from the origin, outside each of the shapes. The end is near the
            // mirrored point, which keeps the middle of the ray within 0.25 of the origin on each
            // axis, so many rays cross the shape.
            const btVector3 from = btVector3(u(rng), u(rng), u(rng)).normalized() * 3.0f;
            const btVector3 to = btVector3(u(rng), u(rng), u(rng)) * 0.5f - from;
            btCollisionWorld::ClosestRayResultCallback exact(from, to), bullet(from, to);
            // True here means that the shape was handled, not that it was hit: it is asserted for
            // misses too, and hasHit() tells them apart.
            ASSERT_TRUE(physics::ExactRayTest(object, from, to, exact));
            btTransform a = btTransform::getIdentity(), b = btTransform::getIdentity();
            a.setOrigin(from);
            b.setOrigin(to);
            btCollisionWorld::rayTestSingle(a, b, &object, object.getCollisionShape(),
                                            object.getWorldTransform(), bullet);
            const float length = (to - from).length();
            if (exact.hasHit() && bullet.hasHit()) {
                // The cast stops within its tolerance outside the surface, never behind it.
                ++compared;
                // A fraction times the ray's length is a distance, so the slack of 1e-4 means the
                // same for short and long rays.
                EXPECT_GE(exact.m_closestHitFraction * length, bullet.m_closestHitFraction * length - 1e-4f)
                    << shape->getShapeType() << " ray " << i;
            } else if (exact.hasHit() != bullet.hasHit()) {
                ++differ;  // a ray that grazes the surface within the cast's tolerance
            }
        }
    }
    EXPECT_GT(compared, 400);  // most rays hit: the comparison is not between two misses
    // Out of 4 shapes with 300 rays each, 1200 together, at most 12 may disagree, one in a
    // hundred.
    EXPECT_LE(differ, 12);
}

}  // namespace
}  // namespace keyhole
