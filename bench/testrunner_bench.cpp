// The memory of `keyhole test`'s parent process over 100 and 3,000 playthroughs of one
// frame each: the peak resident memory it gains while it runs them, in MB. The runner keeps
// no more per playthrough than its result, so the two stay level (the ratio near 1):
//
//   keyhole_testrunner_bench --benchmark_filter=Parent
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "app/Commands.h"

namespace {

namespace fs = std::filesystem;

// "VmHWM" or "VmRSS" of this process, in MB.
double StatusMb(const char* key) {
    std::ifstream in("/proc/self/status");
    for (std::string line; std::getline(in, line);) {
        if (line.rfind(key, 0) == 0)
            return std::atof(line.c_str() + std::string(key).size() + 1) / 1024.0;
    }
    return 0.0;
}

// Starts a fresh peak at the present resident size (Linux: "5" to clear_refs).
void ResetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

// The peak gained while running `count` playthroughs.
double PeakGainMb(int count) {
    char pattern[] = "/tmp/keyhole-runner-bench-XXXXXX";
    if (!::mkdtemp(pattern))
        return -1.0;
    const fs::path dir = pattern;
    fs::create_directories(dir / "playthroughs");
    const std::string scene = std::string(KEYHOLE_SOURCE_DIR) + "/scenes/starter.scene.json";
    for (int i = 0; i < count; ++i) {
        std::ofstream(dir / "playthroughs" / ("p" + std::to_string(i) + ".json"))
            << R"({"scene": ")" << scene << R"(", "steps": [{"do": "wait", "frames": 1}]})";
    }
    keyhole::TestOptions options;
    options.paths = {dir.string()};
    options.binary = KEYHOLE_EXE;
    options.jobs = 4;
    std::ostringstream out, err;
    ResetPeak();
    const double before = StatusMb("VmRSS:");
    keyhole::RunTests(options, out, err);
    const double gain = StatusMb("VmHWM:") - before;
    std::error_code ec;
    fs::remove_all(dir, ec);
    return gain;
}

void BM_ParentMemory(benchmark::State& state) {
    double at100 = 0.0, at3000 = 0.0;
    for (auto _ : state) {
        at100 = PeakGainMb(100);
        at3000 = PeakGainMb(3000);
    }
    state.counters["peak_gain_MB_100"] = at100;
    state.counters["peak_gain_MB_3000"] = at3000;
    state.counters["ratio_3000_to_100"] = at100 > 0.0 ? at3000 / at100 : 0.0;
}
BENCHMARK(BM_ParentMemory)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
