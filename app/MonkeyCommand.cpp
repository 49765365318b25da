// `keyhole monkey`: the programmatic player at random over a scene, invariants checked every frame.
#include <CLI/CLI.hpp>
#include <chrono>
#include <iostream>

#include "app/Commands.h"
#include "engine/TextEscape.h"
#include "playthrough/Monkey.h"
#include "playthrough/Paths.h"
#include "playthrough/Runner.h"

namespace keyhole {

// Plays the scene once per seed and prints two lines or more for each. A violation is counted and
// the next seed still runs, but a scene that cannot be found or loaded ends the whole command at
// once.
int RunMonkeyCommand(const MonkeyCommandOptions& o, std::ostream& out, std::ostream& err) {
    const std::filesystem::path scenes = DefaultScenesFolder(o.scenes);
    int failures = 0;
    for (int i = 0; i < o.seeds; ++i) {
        // Seeds are consecutive: --seed 5 --seeds 3 runs 5, 6 and 7. To repeat just the last one,
        // give --seed 7 alone.
        const uint64_t seed = o.seed + static_cast<uint64_t>(i);
        std::string problem;
        const std::filesystem::path file = ResolveSceneArgument(o.scene, scenes, problem);
        if (file.empty()) {
            err << "keyhole monkey: " << EscapeText(problem) << "\n";
            return kExitUsage;
        }
        std::vector<std::string> problems;
        // A new engine for each seed makes every run start from the freshly loaded scene. Reusing
        // one would let the moves of earlier seeds affect later ones, and a violation could not be
        // repeated from its seed alone.
        std::unique_ptr<Engine> engine = CreatePlayEngine(FolderOf(file), seed, problems);
        // Both calls add to the same problems list, and the load is skipped when there is no
        // engine, so one message covers either failure.
        if (!engine || !LoadPlaySceneFile(*engine, file, problems)) {
            AddProjectNote(FolderOf(file), problems);
            err << "keyhole monkey: cannot load '" << EscapeText(o.scene) << "':\n";
            for (const std::string& p : problems)
                err << "  " << EscapeText(p) << "\n";
            return kExitProblems;
        }
        MonkeyOptions options;
        options.seed = seed;
        options.frames = o.frames;
        options.scene = o.scene;
        // The errors the scene logs on purpose (its playthroughs expect them), and any given.
        options.expectedErrors = ErrorsExpectedOf(file);
        // Added to the scene's own expected errors, not put in their place, so --allow-error can
        // only widen what is accepted.
        options.expectedErrors.insert(options.expectedErrors.end(), o.allowedErrors.begin(),
                                      o.allowedErrors.end());
        // One file per seed: "-o out.json" with several seeds gives out-1.json, out-2.json, ...
        std::filesystem::path repro = o.output.empty()
                                          ? std::filesystem::path("monkey-" + SceneNameOf(o.scene) + ".json")
                                          : std::filesystem::path(o.output);
        // The default name carries the seed even for a single run: "monkey-den.json" with seed 1
        // becomes "monkey-den-1.json". A name given with -o is kept as it is for one seed, since
        // only several would overwrite each other. Only the last part of the path changes, so
        // "a/out.json" becomes "a/out-1.json".
        if (o.output.empty() || o.seeds > 1)
            repro.replace_filename(repro.stem().string() + "-" + std::to_string(seed) +
                                   repro.extension().string());
        options.reproduction = repro;
        // Started after the loading, so the time printed is that of the run alone. The steady
        // clock does not jump when the system time is set.
        const auto started = std::chrono::steady_clock::now();
        const MonkeyResult r = RunMonkey(*engine, options);
        const double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
        char timing[64];
        std::snprintf(timing, sizeof timing, "%.1f s", seconds);
        out << o.scene << " seed " << seed << ": " << r.frames << " frames, " << r.actions << " actions, "
            << (r.ok ? "no violation" : "VIOLATION") << " (" << timing << ")\n";
        // Picks the word by number: 1 gives "1 lock opened", while 0 and 2 give "0 locks opened"
        // and "2 locks opened".
        auto counted = [](size_t n, const char* one, const char* many) {
            return std::to_string(n) + " " + (n == 1 ? one : many);
        };
        out << "  reached: " << counted(r.objectsGrabbed, "object grabbed", "objects grabbed") << ", "
            << counted(r.socketsFilled, "socket filled", "sockets filled") << ", "
            << counted(r.locksOpened, "lock opened", "locks opened") << " in " << r.frames << " frames\n";
        if (!r.ok) {
            ++failures;
            out << "  " << EscapeText(r.violation) << "\n";
            // The path is taken from the result, not from the options, and is printed only if the
            // run gave one.
            if (!r.reproduction.empty())
                out << "  reproduction: " << r.reproduction.string() << "\n";
        }
    }
    // The number of failed seeds does not show in the exit code; one is enough.
    return failures > 0 ? kExitProblems : kExitOk;
}

void RegisterMonkeyCommand(CLI::App& app) {
    // Kept alive by the callback's copy, as the parse that fills it comes after this function
    // returns.
    auto options = std::make_shared<MonkeyCommandOptions>();
    CLI::App* cmd = app.add_subcommand(
        "monkey", "Drive the player at random over a scene and check its invariants every frame");
    cmd->add_option("scene", options->scene, "Scene (a path, or a logical name in the scenes folder)");
    AddWholeNumberOption(*cmd, "--seed", options->seed, 0, 2000000000, "First seed (default 1)");
    // The lower bound of 1 means at least one seed is run, so success is never reported without a
    // run.
    AddWholeNumberOption(*cmd, "--seeds", options->seeds, 1, 10000,
                         "Seeds to run, from --seed on (default 1)");
    AddWholeNumberOption(*cmd, "--frames", options->frames, 1, 100000000, "Frames per seed (default 10000)");
    cmd->add_option("--scenes", options->scenes,
                    "Scenes folder (default: $KEYHOLE_SCENES, else the source tree's scenes)");
    // Bound to a list: each use adds one more text to accept.
    cmd->add_option("--allow-error", options->allowedErrors,
                    "An error line containing this text is the scene's own (may be repeated)");
    cmd->add_option("-o,--output", options->output,
                    "Where to write the reproducing playthrough on a violation (default: "
                    "monkey-<scene>-<seed>.json)");
    cmd->callback([options] { SetExitCode(RunMonkeyCommand(*options, std::cout, std::cerr)); });
}

}  // namespace keyhole
