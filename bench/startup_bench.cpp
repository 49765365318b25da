// Start-up: the keyhole program run as a user runs it, each case beside the same with an empty
// scene so that the ratio shows what the room adds to the fixed cost. BM_PlayFirstFrame runs
// `keyhole play` to the first frame; BM_TestPlaythroughs runs `keyhole test -j 2` over the
// bundled playthroughs, or over as many one-frame playthroughs of an empty scene. The
// processes inherit the benchmark's CPU affinity (run it under taskset). KEYHOLE_BENCH_PROGRAM
// names another keyhole program to run (an older build, to measure beside this one), and
// KEYHOLE_BENCH_SCENES the scenes folder to run it on.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

// The bundled scenes, or KEYHOLE_BENCH_SCENES (the scenes of that older build).
const std::filesystem::path kScenes = [] {
    const char* other = std::getenv("KEYHOLE_BENCH_SCENES");
    return std::filesystem::path(other && *other ? other : KEYHOLE_SCENES);
}();

size_t BundledPlaythroughs() {
    size_t n = 0;
    for (const auto& e : std::filesystem::directory_iterator(kScenes / "playthroughs"))
        n += e.path().extension() == ".json" ? 1 : 0;
    return n;
}

// A scenes folder with an empty scene and as many one-frame playthroughs of it as are bundled,
// removed when the program ends.
struct EmptyFolder {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("keyhole_startup_" + std::to_string(getpid()));
    EmptyFolder() {
        std::filesystem::create_directories(dir / "playthroughs");
        std::ofstream(dir / "empty.scene.json") << "{\"name\": \"empty\", \"objects\": []}\n";
        for (size_t i = 0; i < BundledPlaythroughs(); ++i) {
            std::ofstream(dir / "playthroughs" / ("empty_" + std::to_string(i) + ".json"))
                << "{\"name\": \"empty_" << i
                << "\", \"scene\": \"empty\", \"steps\": [{\"do\": \"wait\", \"frames\": 1}]}\n";
        }
    }
    ~EmptyFolder() {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

const std::filesystem::path& EmptyScenes() {
    static const EmptyFolder folder;
    return folder.dir;
}

// Runs the program with `args` (output to /dev/null); its exit status.
int Run(std::vector<std::string> args) {
    const char* other = std::getenv("KEYHOLE_BENCH_PROGRAM");
    args.insert(args.begin(), other && *other ? other : KEYHOLE_PROGRAM);
    std::vector<char*> argv;
    for (std::string& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, argv[0], &files, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    if (spawned != 0)
        return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RunCase(benchmark::State& state, const std::vector<std::string>& args) {
    for (auto _ : state) {
        if (Run(args) != 0) {
            state.SkipWithError("the program failed");
            break;
        }
    }
}

void BM_PlayFirstFrame(benchmark::State& state) {
    if (state.range(0) == 0)
        RunCase(state, {"play", "empty", "--scenes", EmptyScenes().string(), "--frames", "1", "--quiet"});
    else
        RunCase(state, {"play", "escape_room", "--scenes", kScenes.string(), "--frames", "1", "--quiet"});
    state.SetLabel(state.range(0) == 0 ? "empty scene" : "escape room");
}
BENCHMARK(BM_PlayFirstFrame)->ArgName("room")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_TestPlaythroughs(benchmark::State& state) {
    const bool bundled = state.range(0) != 0;
    const std::filesystem::path& folder = bundled ? kScenes : EmptyScenes();
    RunCase(state, {"test", "-j", "2", "--scenes", folder.string(), folder.string()});
    state.SetLabel(bundled ? "bundled playthroughs" : "empty-scene playthroughs");
    state.counters["playthroughs"] = static_cast<double>(BundledPlaythroughs());
}
BENCHMARK(BM_TestPlaythroughs)->ArgName("room")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
