// The simulator drawing the bundled room at 1280x720 in a hidden window (under xvfb-run:
// Mesa's software OpenGL): milliseconds per drawn frame, and the share of a frame that the
// room's logic (one fixed step) takes. Skips without a display.
#include <benchmark/benchmark.h>

#include <chrono>
#include <sstream>

#include "playthrough/Runner.h"
#include "sim/SimSession.h"
#include "sim/Simulator.h"

namespace keyhole {
namespace {

using Clock = std::chrono::steady_clock;

// The room half way through the solve: keys in their locks, fuses in the box, a plug in hand.
std::unique_ptr<Simulator> RoomMidSolve(benchmark::State& state, bool panels) {
    SimOptions o;
    o.scenesFolder = DefaultScenesFolder();
    o.playthroughFile = (o.scenesFolder / "playthroughs" / "solve.json").string();
    o.frames = 500;
    o.hidden = !panels;
    o.panels = panels;
    o.width = 1280;
    o.height = 720;
    auto sim = std::make_unique<Simulator>(o);
    std::ostringstream out, err;
    if (sim->Open(err) != 0 || sim->Run(out, err) != 0) {
        state.SkipWithError(("no simulator: " + err.str()).c_str());
        return nullptr;
    }
    return sim;
}

void DrawAndStep(benchmark::State& state, bool panels) {
    auto sim = RoomMidSolve(state, panels);
    if (!sim)
        return;
    SimSession& session = sim->Session();
    session.TakeControls();
    double logic = 0.0, draw = 0.0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        session.Frame(SimInput{});
        const auto t1 = Clock::now();
        sim->Draw();
        const auto t2 = Clock::now();
        logic += std::chrono::duration<double, std::milli>(t1 - t0).count();
        draw += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["draw_ms"] = draw / n;
    state.counters["logic_ms"] = logic / n;
    state.counters["logic_share"] = logic / (logic + draw);
}

void BM_SimRoomFrame(benchmark::State& state) {
    DrawAndStep(state, false);
}
BENCHMARK(BM_SimRoomFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_SimRoomFrameWithPanels(benchmark::State& state) {
    DrawAndStep(state, true);
}
BENCHMARK(BM_SimRoomFrameWithPanels)->Unit(benchmark::kMillisecond)->MinTime(2.0);

}  // namespace
}  // namespace keyhole
