// Spawning: 100,000 spawn-and-expire cycles of a physics template (resident memory at the
// start, after a warm-up and at the end, as counters), and copies per second of a
// 10-component template against building the same object in code.
#include <benchmark/benchmark.h>

#include <unistd.h>
#include <cstdio>

#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/Rendering.h"
#include "engine/TrailRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RigidBody.h"
#include "engine/physics/SphereCollider.h"
#include "game/AllTypes.h"
#include "game/actions/DestroyObject.h"
#include "game/actions/RotateObject.h"
#include "game/actions/ScaleObject.h"
#include "game/actions/SpawnObject.h"
#include "game/actions/TranslateObject.h"
#include "runtime/Runtime.h"
#include "xr/GrabInteractable.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/XrTypes.h"

namespace keyhole {
namespace {

// Built on the first call and shared by each World, whose engine keeps working with this address.
// Being static, it outlives those engines, and later Worlds don't pay for registering the types
// again.
const TypeRegistry& Registry() {
    static TypeRegistry registry = [] {
        TypeRegistry r;
        RegisterAllTypes(r);
        return r;
    }();
    return registry;
}

// Resident set size in kilobytes, from /proc/self/statm.
double ResidentKb() {
    // The second field of statm counts pages, so it is scaled by the page size: 2560 pages of 4096
    // bytes give 10240 KB. When the file can't be opened or read the result is 0.
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1024.0;
}

struct World {
    World() : engine(&Registry()) {
        const RuntimeSystems systems = AddRuntimeSystems(engine);
        physics = &systems.physics;
        interaction = &systems.interaction;
    }
    Engine engine;
    PhysicsWorld* physics = nullptr;
    InteractionManager* interaction = nullptr;
};

// A ball that falls onto a floor and expires a tenth of a second after its start: body,
// collider, renderer, trail, grab interactable and lifetime.
SceneObject& SparkTemplate(Scene& scene) {
    SceneObject& t = scene.CreateObject("Spark");
    scene.MarkTemplate(t);
    t.AddComponent<SphereCollider>()->radius = 0.05f;
    t.AddComponent<RigidBody>()->mass = 0.2f;
    t.AddComponent<Renderer>();
    t.AddComponent<TrailRenderer>()->time = 0.2f;
    t.AddComponent<GrabInteractable>();
    // At the benchmark's 1/60 s step this is about six frames, in which some 600 more copies are
    // spawned, just under the 625 grid points they are placed on.
    t.AddComponent<DestroyObject>()->lifeTime = 0.1f;
    return t;
}

// The whole run sits inside one iteration with the timer running, so building the World and the
// closing steps count towards the time as well as the cycles themselves.
void BM_SpawnAndExpireCycles(benchmark::State& state) {
    constexpr int kCycles = 100000;
    constexpr int kWarmUp = 10000;
    constexpr int kPerFrame = 100;
    for (auto _ : state) {
        World w;
        Scene& scene = w.engine.GetScene();
        scene.CreateObject("Floor").AddComponent<BoxCollider>()->size = Vec3(50, 0.1f, 50);
        auto* spawner = scene.CreateObject("Spawner").AddComponent<SpawnObject>();
        spawner->originalObject = &SparkTemplate(scene);
        SceneObject& point = scene.CreateObject("Point");
        point.GetTransform().SetPosition(Vec3(0, 0.5f, 0));
        spawner->spawnPosition = &point.GetTransform();
        w.engine.Step(1.0f / 60.0f);
        // Baselines taken with the floor, spawner, point and template already in the scene. They
        // are subtracted at the end, so the "left" counters show only what the spawned copies
        // leave behind.
        const size_t bodies = w.physics->BodyCount();
        const size_t objects = scene.Objects().size();
        const double before = ResidentKb();
        double warm = before;
        // The inner loop advances the count. It moves in hundreds and reaches kCycles exactly,
        // because kPerFrame divides it.
        for (int spawned = 0; spawned < kCycles;) {
            // A 25 x 25 grid of points: the copies alive at once never overlap.
            for (int i = 0; i < kPerFrame; ++i, ++spawned) {
                // Copy 730 falls on cell 105, which is column 5 and row 4, so x = 1.0 and z = 0.8.
                // Neighbours are 0.2 apart and a ball is 0.1 across.
                const int cell = spawned % 625;
                point.GetTransform().SetPosition(
                    Vec3(0.2f * static_cast<float>(cell % 25), 0.5f, 0.2f * static_cast<float>(cell / 25)));
                // The spawner holds the point's transform, so the point has to be moved before
                // this call.
                spawner->Spawn();
            }
            w.engine.Step(1.0f / 60.0f);
            // The trace keeps every entry for tests and --trace; a long run drops it.
            w.engine.trace.Clear();
            // The equality is met once, after the 100th frame, because kWarmUp is a multiple of
            // kPerFrame. With a batch size that doesn't divide it, warm would keep the starting
            // value.
            if (spawned == kWarmUp)
                warm = ResidentKb();
        }
        // Twenty steps are a third of a second, longer than the 0.1 s lifetime, so the last copies
        // expire before memory and leftovers are read.
        for (int i = 0; i < 20; ++i)
            w.engine.Step(1.0f / 60.0f);
        const double end = ResidentKb();
        state.counters["rss_start_kb"] = before;
        state.counters["rss_after_warmup_kb"] = warm;
        state.counters["rss_end_kb"] = end;
        state.counters["rss_growth_after_warmup_kb"] = end - warm;
        state.counters["bodies_left"] = static_cast<double>(w.physics->BodyCount() - bodies);
        state.counters["objects_left"] = static_cast<double>(scene.Objects().size() - objects);
        state.counters["cycles_per_s"] = benchmark::Counter(kCycles, benchmark::Counter::kIsRate);
    }
}
// One iteration already holds all the cycles, and each further one would overwrite the counters.
BENCHMARK(BM_SpawnAndExpireCycles)->Iterations(1)->Unit(benchmark::kMillisecond);

// The ten components, with a few fields away from their defaults.
template <class Add>
void TenComponents(Add add) {
    // The component type can't be deduced from the setter, so it is passed explicitly to the
    // callable's templated call operator.
    add.template operator()<Renderer>([](Renderer&) {});
    add.template operator()<Light>([](Light& l) { l.spotAngle = 45.0f; });
    add.template operator()<AudioSource>([](AudioSource& a) {
        a.playOnAwake = false;
        a.volume = 0.5f;
    });
    add.template operator()<BoxCollider>([](BoxCollider& b) { b.size = Vec3(0.3f); });
    add.template operator()<RigidBody>([](RigidBody& r) { r.mass = 2.0f; });
    add.template operator()<TrailRenderer>([](TrailRenderer& t) { t.time = 1.0f; });
    add.template operator()<DestroyObject>([](DestroyObject& d) { d.lifeTime = 30.0f; });
    add.template operator()<TranslateObject>([](TranslateObject&) {});
    add.template operator()<RotateObject>([](RotateObject& r) { r.speed = 45.0f; });
    add.template operator()<ScaleObject>([](ScaleObject& s) { s.targetScale = Vec3(2.0f); });
}

// Fields are set after AddComponent returns. Both callers keep a creation batch open around this,
// so the values are in place before the batch ends.
void Build(SceneObject& o) {
    TenComponents([&o]<class T>(auto set) { set(*o.AddComponent<T>()); });
}

// Objects made between two timer pauses, enough to spread the cost of pausing over many of them.
constexpr int kBatch = 100;

// Destroy is followed by ProcessDestroys because these benchmarks never step the engine between
// batches. Clearing the list drops the dead pointers but keeps its capacity, so the timed
// push_back calls don't allocate.
void DestroyAll(Scene& scene, std::vector<SceneObject*>& made) {
    for (SceneObject* o : made)
        scene.Destroy(*o);
    scene.ProcessDestroys();
    made.clear();
}

// The template is built once before timing starts, so the loop measures CopyTemplate and storing
// the pointer.
void BM_CopyTenComponentTemplate(benchmark::State& state) {
    World w;
    Scene& scene = w.engine.GetScene();
    SceneObject& t = scene.CreateObject("Prop");
    scene.MarkTemplate(t);
    scene.BeginBatch();
    Build(t);
    scene.EndBatch();
    std::vector<SceneObject*> made;
    made.reserve(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i)
            made.push_back(&scene.CopyTemplate(t, Vec3(0, 1, 0), kQuatIdentity));
        state.PauseTiming();
        DestroyAll(scene, made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_CopyTenComponentTemplate)->Unit(benchmark::kMicrosecond);

// Makes the same ten components at the same pose as the copying benchmark, and counts items the
// same way, so the two rates compare directly.
void BM_BuildTenComponentObjectInCode(benchmark::State& state) {
    World w;
    Scene& scene = w.engine.GetScene();
    std::vector<SceneObject*> made;
    made.reserve(kBatch);
    for (auto _ : state) {
        for (int i = 0; i < kBatch; ++i) {
            // Each object gets its own batch, so the cost of opening and ending one is part of the
            // time per object.
            scene.BeginBatch();
            SceneObject& o = scene.CreateObject("Prop");
            o.GetTransform().SetPositionAndRotation(Vec3(0, 1, 0), kQuatIdentity);
            Build(o);
            made.push_back(&o);
            scene.EndBatch();
        }
        state.PauseTiming();
        DestroyAll(scene, made);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kBatch);
}
BENCHMARK(BM_BuildTenComponentObjectInCode)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace keyhole
