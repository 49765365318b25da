// Engine core hot paths: frame-tick dispatch, scene-event invoke, routine resumption and the
// memory of an empty scene object. Each engine figure has a plain C++ baseline next to it.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <new>
#include <vector>

#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/Engine.h"
#include "engine/EngineTypes.h"
#include "engine/Reflection.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

// Counting allocator: every operator new in the process goes through here. GCC pairs the
// inlined malloc/free of these replacements with new/delete calls and warns; they do match.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
namespace {
size_t gAllocations = 0;
size_t gAllocatedBytes = 0;
}  // namespace

void* operator new(std::size_t n) {
    ++gAllocations;
    gAllocatedBytes += n;
    if (void* p = std::malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t n) {
    return operator new(n);
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}

namespace keyhole {
namespace {

class Ticker : public Component {
    KEYHOLE_COMPONENT(Ticker)
public:
    int value = 0;
    float received = 0.0f;
    void OnFrameTick() override { ++value; }
    /// The target of scene-event listeners; kept out of line like any real operation.
    __attribute__((noinline)) void Receive(float v) { received += v; }
};

void Ticker::Describe(TypeBuilder<Ticker>& type) {
    type.Field("value", &Ticker::value);
    type.Operation("Receive", &Ticker::Receive);
}

const TypeRegistry& Registry() {
    static TypeRegistry registry = [] {
        TypeRegistry r;
        RegisterEngineTypes(r);
        r.Register<Ticker>();
        return r;
    }();
    return registry;
}

// N objects with one Ticker each; `enabledEvery` = 10 leaves one in ten enabled.
struct TickerScene {
    explicit TickerScene(int n, int enabledEvery = 1) : engine(&Registry()) {
        for (int i = 0; i < n; ++i) {
            SceneObject& o = engine.GetScene().CreateObject("T");
            auto* t = o.AddComponent<Ticker>();
            if (i % enabledEvery != 0) {
                t->SetEnabled(false);
            } else {
                enabled.push_back(t);
            }
            all.push_back(t);
        }
        engine.Step(0.016f);  // runs the starts
    }
    Engine engine;
    std::vector<Component*> all;
    std::vector<Component*> enabled;
};

void BM_FrameDispatch(benchmark::State& state) {
    TickerScene s(static_cast<int>(state.range(0)));
    Scene& scene = s.engine.GetScene();
    for (auto _ : state)
        scene.RunFrameTicks();
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FrameDispatch)->Arg(100)->Arg(1000)->Arg(10000);

void BM_BareVirtualLoop(benchmark::State& state) {
    TickerScene s(static_cast<int>(state.range(0)));
    std::vector<Component*>& list = s.all;
    for (auto _ : state) {
        for (Component* c : list)
            c->OnFrameTick();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareVirtualLoop)->Arg(100)->Arg(1000)->Arg(10000);

// 90 % of the components disabled: items are all components, so the figure is per component.
void BM_FrameDispatchNinetyPercentDisabled(benchmark::State& state) {
    TickerScene s(static_cast<int>(state.range(0)), 10);
    Scene& scene = s.engine.GetScene();
    for (auto _ : state)
        scene.RunFrameTicks();
    state.SetItemsProcessed(state.iterations() * state.range(0));
    state.counters["ticked"] = static_cast<double>(scene.TickedCount(0));
}
BENCHMARK(BM_FrameDispatchNinetyPercentDisabled)->Arg(100)->Arg(1000)->Arg(10000);

// Baseline for the above: a virtual loop over only the enabled tenth.
void BM_BareVirtualLoopEnabledTenth(benchmark::State& state) {
    TickerScene s(static_cast<int>(state.range(0)), 10);
    std::vector<Component*>& list = s.enabled;
    for (auto _ : state) {
        for (Component* c : list)
            c->OnFrameTick();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_BareVirtualLoopEnabledTenth)->Arg(100)->Arg(1000)->Arg(10000);

// One scene event with N persistent listeners (each to a different Ticker's Receive), or N
// run-time listeners; items are listener calls. "allocs" is heap allocations per invoke.
void BM_SceneEventInvokePersistent(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TickerScene s(n);
    SceneEvent<float> ev;
    const OperationInfo* op = Registry().Find("Ticker")->FindOperation("Receive");
    for (Component* c : s.all)
        ev.AddPersistentListener({RefBase(c), op, true, {}, "Receive"});
    ev.Invoke(1.0f);  // warm
    const size_t before = gAllocations;
    for (auto _ : state)
        ev.Invoke(0.5f);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocations - before) /
                                                  static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SceneEventInvokePersistent)->Arg(1)->Arg(10)->Arg(100);

void BM_SceneEventInvokeRuntime(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TickerScene s(n);
    SceneEvent<float> ev;
    for (Component* c : s.all) {
        auto* t = static_cast<Ticker*>(c);
        ev.AddListener([t](float v) { t->Receive(v); }, t, "Receive");
    }
    ev.Invoke(1.0f);
    const size_t before = gAllocations;
    for (auto _ : state)
        ev.Invoke(0.5f);
    state.counters["allocs"] = benchmark::Counter(static_cast<double>(gAllocations - before) /
                                                  static_cast<double>(state.iterations()));
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_SceneEventInvokeRuntime)->Arg(1)->Arg(10)->Arg(100);

void BM_DirectCall(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TickerScene s(n);
    std::vector<Ticker*> targets;
    for (Component* c : s.all)
        targets.push_back(static_cast<Ticker*>(c));
    float v = 0.5f;
    for (auto _ : state) {
        benchmark::DoNotOptimize(v);
        for (Ticker* t : targets)
            t->Receive(v);
    }
    state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_DirectCall)->Arg(1)->Arg(10)->Arg(100);

// N routines that each resume once per frame, against N virtual frame ticks.
Routine EveryFrame(int* counter) {
    for (;;) {
        ++*counter;
        co_await NextFrame{};
    }
}

void BM_RoutineResumePerFrame(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TickerScene s(n);
    std::vector<int> counters(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s.all[static_cast<size_t>(i)]->StartRoutine("EveryFrame",
                                                    EveryFrame(&counters[static_cast<size_t>(i)]));
    RoutineScheduler& routines = s.engine.GetScene().Routines();
    for (auto _ : state) {
        ++s.engine.time.frameCount;
        routines.RunFrameWaits();
    }
    state.SetItemsProcessed(state.iterations() * n);
    if (counters[0] < static_cast<int>(state.iterations()))
        state.SkipWithError("routines did not resume every frame");
}
BENCHMARK(BM_RoutineResumePerFrame)->Arg(100)->Arg(1000)->Arg(10000);

// The two figures above as one ratio from the same run: each iteration runs a block of frame
// tick passes and a block of routine passes over one scene of N tickers each running one
// routine, and times both. "ratio" is routine time over frame tick time (lower is better);
// the benchmark's own time is one block of each.
void BM_RoutineResumeVsFrameTick(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TickerScene s(n);
    std::vector<int> counters(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        s.all[static_cast<size_t>(i)]->StartRoutine("EveryFrame",
                                                    EveryFrame(&counters[static_cast<size_t>(i)]));
    Scene& scene = s.engine.GetScene();
    RoutineScheduler& routines = scene.Routines();
    // Blocks of about 20 000 items keep the clock's own cost out of the figures.
    const int passes = std::max(8, 20000 / n);
    using Clock = std::chrono::steady_clock;
    Clock::duration tickTime{}, routineTime{};
    int64_t frames = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int p = 0; p < passes; ++p)
            scene.RunFrameTicks();
        const auto t1 = Clock::now();
        for (int p = 0; p < passes; ++p) {
            ++s.engine.time.frameCount;
            routines.RunFrameWaits();
        }
        const auto t2 = Clock::now();
        tickTime += t1 - t0;
        routineTime += t2 - t1;
        frames += passes;
    }
    const double tickNs = std::chrono::duration<double, std::nano>(tickTime).count();
    const double routineNs = std::chrono::duration<double, std::nano>(routineTime).count();
    state.counters["tick_ns_per_item"] = tickNs / static_cast<double>(frames * n);
    state.counters["routine_ns_per_item"] = routineNs / static_cast<double>(frames * n);
    state.counters["ratio"] = routineNs / tickNs;
    if (counters[0] < static_cast<int>(frames))
        state.SkipWithError("routines did not resume every frame");
}
BENCHMARK(BM_RoutineResumeVsFrameTick)->Arg(100)->Arg(1000)->Arg(10000);

// N routines waiting for a minute of scaled time: what both routine phases of a frame cost
// for routines that are not due.
Routine WaitLong(int* counter) {
    for (;;) {
        co_await WaitSeconds{60.0f};
        ++*counter;
    }
}

void BM_RoutineWaitingNotDue(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    TickerScene s(n);
    int counter = 0;
    for (int i = 0; i < n; ++i)
        s.all[static_cast<size_t>(i)]->StartRoutine("WaitLong", WaitLong(&counter));
    RoutineScheduler& routines = s.engine.GetScene().Routines();
    for (auto _ : state) {
        ++s.engine.time.frameCount;
        routines.RunFrameWaits();
        routines.RunEndOfFrame();
    }
    state.SetItemsProcessed(state.iterations() * n);
    if (counter != 0)
        state.SkipWithError("a waiting routine resumed early");
}
BENCHMARK(BM_RoutineWaitingNotDue)->Arg(100)->Arg(1000)->Arg(10000);

// Heap bytes (and allocations) per empty scene object, object table growth included.
void BM_EmptySceneObjectMemory(benchmark::State& state) {
    constexpr int kObjects = 10000;
    double bytes = 0.0, allocs = 0.0;
    for (auto _ : state) {
        state.PauseTiming();
        {
            Engine engine;
            Scene& scene = engine.GetScene();
            const size_t b0 = gAllocatedBytes, a0 = gAllocations;
            state.ResumeTiming();
            for (int i = 0; i < kObjects; ++i)
                scene.CreateObject("Object");
            state.PauseTiming();
            bytes = static_cast<double>(gAllocatedBytes - b0) / kObjects;
            allocs = static_cast<double>(gAllocations - a0) / kObjects;
        }
        state.ResumeTiming();
    }
    state.counters["bytes_per_object"] = bytes;
    state.counters["allocs_per_object"] = allocs;
    state.counters["sizeof_SceneObject"] = sizeof(SceneObject);
    state.counters["sizeof_Component"] = sizeof(Component);
    state.SetItemsProcessed(state.iterations() * kObjects);
}
BENCHMARK(BM_EmptySceneObjectMemory)->Iterations(20);

}  // namespace
}  // namespace keyhole

BENCHMARK_MAIN();
