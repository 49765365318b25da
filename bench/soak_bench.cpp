// The soak: the monkey drives the bundled room for a long run (10^6 frames by default) and
// resident memory is printed every 10^4 frames, then the growth after warm-up. Output, not a
// timed test:
//
//   keyhole_soak [FRAMES] [SEED] [SCENE]
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/Engine.h"
#include "playthrough/Monkey.h"
#include "playthrough/Runner.h"

namespace {

double ResidentMb() {
    long pages = 0, resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

}  // namespace

int main(int argc, char** argv) {
    using namespace keyhole;
    const long long frames = argc > 1 ? std::atoll(argv[1]) : 1000000;
    const unsigned long long seed = argc > 2 ? std::strtoull(argv[2], nullptr, 10) : 1;
    const std::string scene = argc > 3 ? argv[3] : "escape_room";
    std::vector<std::string> problems;
    std::unique_ptr<Engine> engine = LoadPlayScene(DefaultScenesFolder(), scene, seed, problems);
    if (!engine) {
        for (const std::string& p : problems)
            std::fprintf(stderr, "%s\n", p.c_str());
        return 1;
    }
    MonkeyOptions options;
    options.seed = seed;
    options.frames = frames;
    options.scene = scene;
    options.sampleEvery = 10000;
    // The soak measures memory: a body that leaves the world ends nothing here.
    options.floorBound = -1e30f;
    double warm = 0.0, low = 1e30, high = 0.0;
    options.sample = [&](int64_t frame) {
        const double mb = ResidentMb();
        std::printf("frame %8lld  resident %7.2f MB\n", static_cast<long long>(frame), mb);
        std::fflush(stdout);
        if (frame == 100000)
            warm = mb;
        if (frame >= 100000) {
            low = std::min(low, mb);
            high = std::max(high, mb);
        }
    };
    const MonkeyResult r = RunMonkey(*engine, options);
    std::printf("%s seed %llu: %lld frames, %lld actions, %s\n", scene.c_str(), seed,
                static_cast<long long>(r.frames), static_cast<long long>(r.actions),
                r.ok ? "no violation" : r.violation.c_str());
    if (warm > 0.0)
        std::printf("after warm-up (frame 100000: %.2f MB): low %.2f MB, high %.2f MB, growth %.1f%%\n", warm,
                    low, high, 100.0 * (high - warm) / warm);
    return 0;
}
