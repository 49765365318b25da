// The bundled room: how long it takes to load, and how much faster than real time the solve
// playthrough runs headless ("x_realtime": simulated seconds per wall-clock second).
#include <benchmark/benchmark.h>

#include "playthrough/Runner.h"

namespace keyhole {
namespace {

// The folder is looked up on the first call and kept, so later calls, including those inside a
// timed loop, only return a reference.
const std::filesystem::path& Scenes() {
    static const std::filesystem::path folder = DefaultScenesFolder();
    return folder;
}

void BM_RoomLoad(benchmark::State& state) {
    std::vector<std::string> problems;
    for (auto _ : state) {
        std::unique_ptr<Engine> engine = LoadPlayScene(Scenes(), "escape_room", 7, problems);
        // A null engine means the load failed, and the first problem becomes the message.
        // SkipWithError does not leave the loop by itself, so the break is needed to keep from
        // using the null engine.
        if (!engine) {
            state.SkipWithError(problems.empty() ? "load failed" : problems.front().c_str());
            break;
        }
        benchmark::DoNotOptimize(engine.get());
        state.PauseTiming();
        engine.reset();  // teardown is not part of the load
        state.ResumeTiming();
    }
}
BENCHMARK(BM_RoomLoad)->Unit(benchmark::kMillisecond);

void BM_SolvePlaythrough(benchmark::State& state) {
    PlaythroughParse parsed = LoadPlaythrough((Scenes() / "playthroughs" / "solve.json").string());
    if (!parsed.Ok()) {
        state.SkipWithError(parsed.errors.front().c_str());
        return;
    }
    const Playthrough& script = *parsed.playthrough;
    double simulated = 0.0;
    int64_t frames = 0;
    for (auto _ : state) {
        state.PauseTiming();
        std::vector<std::string> problems;
        std::unique_ptr<Engine> engine = LoadPlayScene(Scenes(), script.scene, script.seed, problems);
        if (!engine) {
            state.SkipWithError(problems.empty() ? "load failed" : problems.front().c_str());
            break;
        }
        state.ResumeTiming();
        // The result is declared outside the block so that it outlives the runner. The block ends
        // the runner while the clock still runs, and before engine.reset() destroys the engine it
        // was given.
        RunResult r;
        {
            PlaythroughRunner runner(*engine, script);
            r = runner.Run();
        }
        state.PauseTiming();
        if (!r.passed) {
            state.SkipWithError(r.failure.c_str());
            break;
        }
        simulated += r.simulatedSeconds;
        frames += r.frames;
        engine.reset();
        state.ResumeTiming();
    }
    // A rate counter divides its total by the measured time, which UseRealTime makes wall-clock
    // time. With 120 simulated seconds run in 0.5 measured seconds, the counter shows 240.
    state.counters["x_realtime"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    state.counters["frames_per_s"] =
        benchmark::Counter(static_cast<double>(frames), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_SolvePlaythrough)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace keyhole
