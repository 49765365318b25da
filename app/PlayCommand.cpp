/*
 * Turns the command line of the play subcommand into one headless run and an exit code.
 * Registration binds the options to a shared struct. When the subcommand is parsed, its callback
 * builds a request from that struct, hands it to Play and passes the outcome to the reporter. The
 * reporter chooses both the wording and the exit code, so what is printed and what the process
 * returns stay in step. Results and failure reports go to stdout, while diagnostics about the
 * command itself go to stderr.
 */
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/AudioRecorder.h"
#include "app/Commands.h"
#include "engine/FileRead.h"
#include "engine/TextEscape.h"
#include "playthrough/Paths.h"
#include "playthrough/Runner.h"

namespace keyhole {

// Prints one of three endings and returns the matching exit code: could not run, passed, or
// failed. The command argument is only the prefix of the stderr lines, and quiet drops nothing but
// the project settings line. The caller must pass the request that produced the outcome, because
// an idle run is recognised by its empty playthroughFile.
int ReportPlayOutcome(const char* command, const PlayRequest& request, const PlayOutcome& outcome,
                      bool quiet) {
    // The project file is looked for from the scene's folder up; say which one applied.
    if (!quiet && !outcome.projectFile.empty())
        std::cerr << command << ": project settings from '" << EscapeText(outcome.projectFile.string())
                  << "'\n";

    // Code 2 means there is no run to report, so it is tested before outcome.run is read. The
    // reasons are then in outcome.problems, and a scene is named only if the request carried one.
    if (outcome.exitCode == 2) {
        std::cerr << command << ": cannot run";
        if (!request.scene.empty())
            std::cerr << " scene '" << request.scene << "'";
        std::cerr << ":\n";
        for (const auto& p : outcome.problems)
            std::cerr << "  " << EscapeText(p) << "\n";
        return kExitUsage;
    }
    const RunResult& r = outcome.run;
    // Warnings are not printed for a passed run; they matter only as a possible cause of a
    // failure.
    if (r.passed) {
        std::cout << "PASSED "
                  << (request.playthroughFile.empty()
                          ? "idle run"
                          : EscapeText(request.playthroughFile.filename().string()))
                  << ": " << r.stepsRun << " steps, " << r.expectationsHeld << " expectations held, "
                  << r.frames << " frames, " << r.simulatedSeconds << " s simulated\n";
        return kExitOk;
    }
    // The report's own line breaks stay; what it quotes from the files is escaped.
    for (size_t start = 0; start <= r.failure.size();) {
        // The min turns npos on the last line into the text's size. For "a\nb" (size 3) the first
        // turn prints "a" and sets start to 2, the second finds no break, takes end as 3, prints
        // "b", and start 4 ends the loop. The <= in the condition makes an empty report still
        // print one blank line.
        const size_t end = std::min(r.failure.find('\n', start), r.failure.size());
        std::cout << EscapeText(std::string_view(r.failure).substr(start, end - start)) << "\n";
        start = end + 1;
    }
    // Paths that named nothing when the run started are legitimate when objects move or
    // are copied later; after a failure they may be the reason.
    for (const auto& w : outcome.warnings)
        std::cout << "  note: " << EscapeText(w) << "\n";
    // An idle run has no playthrough file to name: it is named by its scene.
    const std::string run = !request.playthroughFile.empty()
                                ? request.playthroughFile.filename().string()
                                : "the idle run of " + outcome.sceneFile.filename().string();
    // The report above went to stdout; this summary goes to stderr, so a failure still shows when
    // stdout is redirected.
    std::cerr << command << ": " << EscapeText(run) << " failed (see above)\n";
    return kExitProblems;
}

namespace {

// An empty string or a zero means the option was not given. RunPlay relies on that to choose its
// defaults.
struct PlayOptions {
    std::string scene;
    std::string playthrough;
    std::string scenes;
    int frames = 0;
    bool trace = false;
    bool quiet = false;
    std::string audio;
};

constexpr const char* kDefaultScene = "escape_room";
constexpr const char* kDefaultPlaythrough = "solve.json";

// Returns the exit code for the process. The scenes folder is checked before anything else, so a
// missing folder stops the command even when the scene is given as a path.
int RunPlay(const PlayOptions& o) {
    PlayRequest request;
    request.scenesFolder = DefaultScenesFolder(o.scenes);
    if (!std::filesystem::is_directory(request.scenesFolder)) {
        std::cerr << "keyhole play: the scenes folder '" << request.scenesFolder.string()
                  << "' does not exist\n";
        return kExitUsage;
    }
    request.scene = o.scene;
    // Three cases. A given playthrough is resolved against the scenes folder, and the scene may
    // stay empty for the playthrough to decide. A scene alone leaves playthroughFile empty, which
    // makes an idle run. With neither, the bundled pair is used, so a bare keyhole play runs
    // escape_room with playthroughs/solve.json from the scenes folder.
    if (!o.playthrough.empty()) {
        request.playthroughFile = ResolvePlaythrough(o.playthrough, request.scenesFolder);
    } else if (o.scene.empty()) {
        request.scene = kDefaultScene;
        request.playthroughFile = request.scenesFolder / "playthroughs" / kDefaultPlaythrough;
    }
    request.options.trace = o.trace;
    request.options.notes = true;  // the steps' notes tell the story between the log lines
    request.options.frameLimit = o.frames;
    // A null stream is how quiet silences the log; the result line is printed later by
    // ReportPlayOutcome and still appears.
    request.options.out = o.quiet ? nullptr : &std::cout;
    // The output is streamed and the result line needs none of it; long runs stay flat.
    request.options.keepOutput = false;
    request.options.keepTrace = false;

    // Declared outside the if because the request holds only a raw pointer to the recorder. It
    // must outlive Play and is asked for its result afterwards.
    std::unique_ptr<AudioRecorder> audio;
    if (!o.audio.empty()) {
        audio = std::make_unique<AudioRecorder>(
            o.audio, [](const std::string& line) { std::cerr << "keyhole play: audio: " << line << "\n"; });
        request.observers.push_back(audio.get());
    }

    const PlayOutcome outcome = Play(request);
    // An error takes precedence over the remark about silence. That remark is also skipped for
    // code 2, where nothing ran that could have made a sound.
    if (audio && !audio->Error().empty())
        std::cerr << "keyhole play: audio: " << audio->Error() << "\n";
    else if (audio && outcome.exitCode != 2 && !audio->Heard())
        std::cerr << "keyhole play: audio: the room made no sound during the run; '" << EscapeText(o.audio)
                  << "' is silent\n";
    return ReportPlayOutcome("keyhole play", request, outcome, o.quiet);
}

}  // namespace

// CLI11 keeps references to the option fields and fills them when it parses, after this function
// has returned. The callback's copy of the shared pointer keeps the struct alive until then.
void RegisterPlayCommand(CLI::App& app) {
    auto options = std::make_shared<PlayOptions>();
    CLI::App* play = app.add_subcommand("play",
                                        "Run a scene headless at a fixed frame time and print its log and "
                                        "the notes of its steps. With no arguments, plays "
                                        "escape_room with scenes/playthroughs/solve.json to the open door.");
    play->add_option(
        "scene", options->scene,
        "Scene file path, or logical scene name in the scenes folder (default: the playthrough's "
        "scene, looked for next to the playthrough first)");
    play->add_option("--playthrough", options->playthrough,
                     "Playthrough script (a path, or a name in the scenes folder's playthroughs folder)");
    // The range starts at 1, which keeps 0 free to mean that no budget was given.
    AddWholeNumberOption(*play, "--frames", options->frames, 1, 100000000,
                         "Frame budget: without a playthrough the scene runs this many frames (default 600); "
                         "with one the run fails if it needs more");
    play->add_flag("--quiet", options->quiet,
                   "Print only the result line (or the failure report), not the log");
    play->add_flag("--trace", options->trace,
                   "Also print the trace (sounds, materials, lights, active flags) and the steps");
    play->add_option("--audio", options->audio,
                     "Also mix the run's sound and write it to this WAV file (16-bit stereo, 48 kHz), "
                     "in step with the simulated clock");
    play->add_option("--scenes", options->scenes,
                     "Scenes folder (default: $KEYHOLE_SCENES, else the source tree's scenes)");
    play->callback([options] { SetExitCode(RunPlay(*options)); });
}

}  // namespace keyhole
