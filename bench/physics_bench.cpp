// The engine's physics tick (Engine::Step at the fixed step: transform sync, one Bullet
// step, pose read-back and contact reporting) against a bare Bullet world built the same
// way, for boxes falling onto a floor (awake) and for the same boxes asleep after settling
// (also against a bare world that, as the engine's, recomputes only awake objects' bounds);
// and ray casts into the settled boxes, several per frame as the interaction layer makes them
// (also answered with the first of all hits, the way nearest hits were once found).
#include <benchmark/benchmark.h>
#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <memory>
#include <vector>

#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsTypes.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "runtime/Runtime.h"

namespace {

using namespace keyhole;

constexpr float kStep = 0.02f;
constexpr int kAwakeSteps = 60;    // steps timed after each drop, while the boxes fall and land
constexpr int kSettleSteps = 400;  // long enough for every box to fall asleep

Vec3 StartPosition(int i, int n) {
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(n))));
    const float x = 1.5f * static_cast<float>(i % side) - 0.75f * static_cast<float>(side);
    const float z = 1.5f * static_cast<float>(i / side) - 0.75f * static_cast<float>(side);
    return {x, 1.0f + 0.5f * static_cast<float>(i % 3), z};
}

struct EngineScene {
    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
    std::vector<SceneObject*> boxes;
    explicit EngineScene(int n) {
        RegisterEngineTypes(registry);
        RegisterPhysicsTypes(registry);
        engine = MakeRuntime({.registry = &registry});
        engine->time.fixedDeltaTime = kStep;
        SceneObject& floor = engine->GetScene().CreateObject("Floor");
        floor.GetTransform().SetPosition({0, -0.5f, 0});
        floor.AddComponent<BoxCollider>()->size = {100, 1, 100};
        for (int i = 0; i < n; ++i) {
            SceneObject& o = engine->GetScene().CreateObject("Box");
            o.GetTransform().SetPosition(StartPosition(i, n));
            o.AddComponent<BoxCollider>();
            o.AddComponent<RigidBody>();
            boxes.push_back(&o);
        }
    }
    void Drop() {
        for (size_t i = 0; i < boxes.size(); ++i) {
            boxes[i]->GetTransform().SetPositionAndRotation(
                StartPosition(static_cast<int>(i), static_cast<int>(boxes.size())), kQuatIdentity);
            auto* rb = boxes[i]->GetComponent<RigidBody>();
            rb->SetVelocity({0, 0, 0});
            rb->SetAngularVelocity({0, 0, 0});
        }
    }
    void Step() { engine->Step(kStep); }
    bool Ray(const Vec3& from) {
        return engine->GetSystem<PhysicsWorld>()->Raycast(from, {0, -1, 0}, 10.0f).has_value();
    }
};

// The same scene answering each ray with the first of all its hits, as the nearest-hit query
// was answered before it had its own callback.
struct EngineSceneAllHits : EngineScene {
    using EngineScene::EngineScene;
    bool Ray(const Vec3& from) {
        return !engine->GetSystem<PhysicsWorld>()->RaycastAll(from, {0, -1, 0}, 10.0f).empty();
    }
};

struct BareScene {
    btDefaultCollisionConfiguration config;
    btCollisionDispatcher dispatcher{&config};
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world{&dispatcher, &broadphase, &solver, &config};
    btBoxShape floorShape{btVector3(50, 0.5f, 50)};
    std::vector<std::unique_ptr<btBoxShape>> shapes;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
    explicit BareScene(int n) {
        world.setGravity(btVector3(0, -9.81f, 0));
        btRigidBody::btRigidBodyConstructionInfo floorInfo(0, nullptr, &floorShape);
        floorInfo.m_startWorldTransform.setOrigin(btVector3(0, -0.5f, 0));
        bodies.push_back(std::make_unique<btRigidBody>(floorInfo));
        world.addRigidBody(bodies.back().get());
        for (int i = 0; i < n; ++i) {
            shapes.push_back(std::make_unique<btBoxShape>(btVector3(0.5f, 0.5f, 0.5f)));
            btVector3 inertia;
            shapes.back()->calculateLocalInertia(1, inertia);
            btRigidBody::btRigidBodyConstructionInfo info(1, nullptr, shapes.back().get(), inertia);
            const Vec3 p = StartPosition(i, n);
            info.m_startWorldTransform.setOrigin(btVector3(p.x, p.y, p.z));
            info.m_angularDamping = 1.0f - std::exp(-0.05f);
            bodies.push_back(std::make_unique<btRigidBody>(info));
            world.addRigidBody(bodies.back().get());
        }
    }
    void Drop() {
        const int n = static_cast<int>(bodies.size()) - 1;
        for (int i = 0; i < n; ++i) {
            btRigidBody& b = *bodies[static_cast<size_t>(i) + 1];
            const Vec3 p = StartPosition(i, n);
            b.setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(p.x, p.y, p.z)));
            b.setInterpolationWorldTransform(b.getWorldTransform());
            b.setLinearVelocity(btVector3(0, 0, 0));
            b.setAngularVelocity(btVector3(0, 0, 0));
            b.activate(true);
        }
    }
    void Step() { world.stepSimulation(kStep, 0, kStep); }
    bool Ray(const Vec3& from) {
        const btVector3 a(from.x, from.y, from.z), b(from.x, from.y - 10.0f, from.z);
        btCollisionWorld::ClosestRayResultCallback cb(a, b);
        world.rayTest(a, b, cb);
        return cb.hasHit();
    }
};

// The bare world with the one setting the engine's world uses: each step recomputes the
// bounds of awake objects only. Against this, the asleep figures show the engine's own cost.
struct BareSceneAwakeBounds : BareScene {
    explicit BareSceneAwakeBounds(int n) : BareScene(n) { world.setForceUpdateAllAabbs(false); }
};

template <class S>
void Awake(benchmark::State& state) {
    S scene(static_cast<int>(state.range(0)));
    int k = 0;
    for (auto _ : state) {
        if (k++ % kAwakeSteps == 0) {
            state.PauseTiming();
            scene.Drop();
            state.ResumeTiming();
        }
        scene.Step();
    }
    state.SetItemsProcessed(state.iterations());
}

template <class S>
void Asleep(benchmark::State& state) {
    S scene(static_cast<int>(state.range(0)));
    for (int i = 0; i < kSettleSteps; ++i)
        scene.Step();
    for (auto _ : state)
        scene.Step();
    state.SetItemsProcessed(state.iterations());
}

// Eight rays down onto the settled boxes per iteration, with no step between them: nothing
// changes from one ray to the next.
template <class S>
void Rays(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    S scene(n);
    for (int i = 0; i < kSettleSteps; ++i)
        scene.Step();
    constexpr int kRays = 8;
    for (auto _ : state) {
        int hits = 0;
        for (int r = 0; r < kRays; ++r) {
            Vec3 from = StartPosition((r * 7) % n, n);
            from.y = 5.0f;
            hits += scene.Ray(from) ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.SetItemsProcessed(state.iterations() * kRays);
}

void EngineAwake(benchmark::State& s) {
    Awake<EngineScene>(s);
}
void BareAwake(benchmark::State& s) {
    Awake<BareScene>(s);
}
void EngineAsleep(benchmark::State& s) {
    Asleep<EngineScene>(s);
}
void BareAsleep(benchmark::State& s) {
    Asleep<BareScene>(s);
}
void BareAsleepAwakeBounds(benchmark::State& s) {
    Asleep<BareSceneAwakeBounds>(s);
}

void EngineRays(benchmark::State& s) {
    Rays<EngineScene>(s);
}
void EngineRaysFirstOfAll(benchmark::State& s) {
    Rays<EngineSceneAllHits>(s);
}
void BareRays(benchmark::State& s) {
    Rays<BareScene>(s);
}

BENCHMARK(BareAwake)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineAwake)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareAsleep)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareAsleepAwakeBounds)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineAsleep)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(BareRays)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineRays)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);
BENCHMARK(EngineRaysFirstOfAll)->Arg(10)->Arg(100)->Arg(300)->Unit(benchmark::kMicrosecond);

}  // namespace
