/*
 * Runs the `vr` subcommand: the parsed options become a `VrRequest`, `PlayInHeadset` plays it, and
 * the outcome becomes messages on stderr and an exit code. `RegisterVrCommand` binds the options
 * to one shared `VrArgs`, which its callback hands to `RunVrCommand` after parsing. Without
 * `KEYHOLE_HAS_HEADSET` the subcommand still registers and parses, but running it only explains
 * what is needed and returns `kExitUsage`.
 */
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>

#include <CLI/CLI.hpp>

#include "app/Commands.h"

#if KEYHOLE_HAS_HEADSET
#include "engine/TextEscape.h"
#include "headset/VrPlay.h"
#include "playthrough/Paths.h"
#include "playthrough/Runner.h"
#endif

namespace keyhole {

namespace {

// An empty string means the option was not given; `RunVrCommand` picks the defaults from that.
struct VrArgs {
    std::string scene;
    std::string playthrough;
    std::string scenes;
    std::string record;
    bool trace = false;
    bool quiet = false;
    bool headless = false;
};

int RunVrCommand(const VrArgs& a) {
#if KEYHOLE_HAS_HEADSET
    VrRequest request;
    request.play.scenesFolder = DefaultScenesFolder(a.scenes);
    if (!std::filesystem::is_directory(request.play.scenesFolder)) {
        std::cerr << "keyhole vr: the scenes folder '" << request.play.scenesFolder.string()
                  << "' does not exist\n";
        return kExitUsage;
    }
    // The default scene applies only when neither a scene nor a playthrough is named. With a
    // playthrough alone the scene stays empty, leaving the choice to the playthrough; with both,
    // the named scene is passed on.
    request.play.scene = a.scene.empty() && a.playthrough.empty() ? "escape_room" : a.scene;
    // Resolved after `scenesFolder` is set, since a bare name is looked up relative to that
    // folder.
    if (!a.playthrough.empty())
        request.play.playthroughFile = ResolvePlaythrough(a.playthrough, request.play.scenesFolder);
    request.play.options.trace = a.trace;
    request.play.options.notes = true;
    request.play.options.out = a.quiet ? nullptr : &std::cout;
    request.play.options.keepOutput = false;
    request.play.options.keepTrace = false;
    request.headless = a.headless;
    request.record = a.record;
    // Status lines go to stderr, so stdout carries just the play's own output.
    request.status = [](const std::string& line) { std::cerr << "keyhole vr: " << EscapeText(line) << "\n"; };

    const VrOutcome outcome = PlayInHeadset(request);
    // A runtime problem ends the command before `ReportPlayOutcome`, so no result line is printed
    // for it.
    if (!outcome.runtimeProblem.empty()) {
        std::cerr << "keyhole vr: " << EscapeText(outcome.runtimeProblem) << "\n";
        return kExitUsage;
    }
    const int code = ReportPlayOutcome("keyhole vr", request.play, outcome.play, a.quiet);
    if (!outcome.ended.empty())
        std::cerr << "keyhole vr: " << EscapeText(outcome.ended) << "\n";
    // A failed recording turns an otherwise good run into `kExitUsage`, but a play that already
    // failed keeps its own code.
    if (!outcome.recordProblem.empty()) {
        std::cerr << "keyhole vr: " << EscapeText(outcome.recordProblem) << "\n";
        return code == kExitOk ? kExitUsage : code;
    }
    return code;
#else
    (void)a;
    std::cerr << "keyhole vr: this keyhole was built without the headset backend (it needs the OpenXR "
                 "packages libopenxr-dev and libopenxr-loader1, and the simulator; scripts/setup.sh installs "
                 "them)\n";
    return kExitUsage;
#endif
}

}  // namespace

void RegisterVrCommand(CLI::App& app) {
    // CLI11 keeps references to these fields and writes them during parsing, after this function
    // has returned. The callback's copy of the pointer keeps them alive until then.
    auto args = std::make_shared<VrArgs>();
    CLI::App* vr = app.add_subcommand(
        "vr",
        "Play a scene on a headset through OpenXR (the active runtime, or the one XR_RUNTIME_JSON names), "
        "printing the same log, notes and trace as keyhole play. With a playthrough, its steps that are not "
        "device input run at their frames while the head and hands come from the headset.");
    vr->add_option("scene", args->scene,
                   "Scene file path, or logical scene name in the scenes folder (default: the playthrough's "
                   "scene, else escape_room)");
    vr->add_option("--playthrough", args->playthrough,
                   "Playthrough script (a path, or a name in the scenes folder's playthroughs folder)");
    vr->add_flag("--trace", args->trace,
                 "Also print the trace (sounds, materials, lights, active flags) and the steps");
    vr->add_flag("--quiet", args->quiet, "Print only the result line (or the failure report), not the log");
    vr->add_flag("--headless", args->headless,
                 "A session without graphics (XR_MND_headless), for tests and CI: nothing is drawn");
    vr->add_option(
        "--record", args->record,
        "Write what the head and hands did as a playthrough file (pose steps, as keyhole sim --record)");
    vr->add_option("--scenes", args->scenes,
                   "Scenes folder (default: $KEYHOLE_SCENES, else the source tree's scenes)");
    // A CLI11 callback returns nothing, so the exit code travels through `SetExitCode`.
    vr->callback([args] { SetExitCode(RunVrCommand(*args)); });
}

}  // namespace keyhole
