// `keyhole sim`: the room in a desktop window (sim/). Built without the simulator, the
// subcommand says so and fails.
#include <filesystem>
#include <iostream>
#include <sstream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/Commands.h"

#if KEYHOLE_HAS_SIM
#include "playthrough/Paths.h"
#include "playthrough/Runner.h"
#include "sim/Simulator.h"
#endif

namespace keyhole {

namespace {

// The raw command line values, kept as text until RunSimCommand checks them. Empty strings and
// zero frames mean not given; size has a real default that goes through the same parser as a
// user's value.
struct SimArgs {
    std::string scene;
    std::string playthrough;
    std::string scenes;
    std::string screenshot;
    std::string record;
    std::string lookFrom;
    std::string lookAt;
    std::string size = "1280x720";
    std::string select;
    int frames = 0;
    bool hidden = false;
    bool panels = false;
    bool noPanels = false;
    bool noInteraction = false;
};

#if KEYHOLE_HAS_SIM
// "x,y,z" as a point; false when it is not three numbers.
bool ParsePoint(const std::string& text, Vec3& out) {
    // Extraction skips white space, so "1, 2, 3" is accepted, while "1,2" fails for want of a
    // second separator. On failure out may already hold some of the numbers, so callers should
    // pass a temporary.
    std::istringstream in(text);
    char c1 = 0, c2 = 0;
    if (!(in >> out.x >> c1 >> out.y >> c2 >> out.z) || c1 != ',' || c2 != ',')
        return false;
    in >> std::ws;
    // Anything left after the third number makes the text invalid: "1,2,3m" stops at the m and is
    // refused. Only eof is tested, because skipping white space at the end of the text can set the
    // fail bit on a good point.
    return in.eof();
}
#endif

// Checks and converts the arguments, then runs the simulator and returns its code. Every check
// that can refuse the arguments comes before RunSimulator, so a bad option is reported without a
// window opening first.
int RunSimCommand(const SimArgs& a) {
#if KEYHOLE_HAS_SIM
    SimOptions o;
    o.scenesFolder = DefaultScenesFolder(a.scenes);
    if (!std::filesystem::is_directory(o.scenesFolder)) {
        std::cerr << "keyhole sim: the scenes folder '" << o.scenesFolder.string() << "' does not exist\n";
        return kExitUsage;
    }
    o.scene = a.scene;
    if (!a.playthrough.empty())
        o.playthroughFile = ResolvePlaythrough(a.playthrough, o.scenesFolder).string();
    o.frames = a.frames;
    o.screenshot = a.screenshot;
    o.record = a.record;
    // A frame budget with a screenshot is a headless run unless panels are asked for.
    o.hidden = a.hidden || (a.frames > 0 && !a.screenshot.empty() && !a.panels);
    // Depends on o.hidden, so it must follow it. With --frames 60 and --screenshot, hidden is true
    // and panels false; adding --panels turns both around. An explicit --hidden stays hidden even
    // with --panels, and --panels wins over --no-panels.
    o.panels = a.panels || (!o.hidden && !a.noPanels);
    // Without a visible window the user has nothing to close, so a hidden run must get its end
    // from a frame count or a playthrough.
    if (o.hidden && o.frames == 0 && o.playthroughFile.empty()) {
        std::cerr << "keyhole sim: a hidden run needs --frames or --playthrough to end\n";
        return kExitUsage;
    }
    // Only a notice; the run goes on. The check above has already refused the hidden case, so the
    // window is visible here.
    if (!o.screenshot.empty() && o.frames == 0 && o.playthroughFile.empty())
        std::cerr
            << "keyhole sim: --screenshot without --frames: the room runs in real time in its window "
               "and the picture is taken when the window closes; give --frames N for a headless picture "
               "after N frames\n";
    o.interaction = !a.noInteraction;
    o.select = a.select;
    if (!ParseWindowSize(a.size, o.width, o.height)) {
        std::cerr << "keyhole sim: --size must be WIDTHxHEIGHT, each 16 to 8192 pixels (got '" << a.size
                  << "')\n";
        return kExitUsage;
    }
    // Each entry pairs an argument with its target and its option name, so both points share one
    // check and one message. The tuples hold pointers, so assigning through slot changes o itself;
    // an empty argument leaves its target unset.
    for (const auto& [text, slot, name] : {std::tuple{&a.lookFrom, &o.lookFrom, "--look-from"},
                                           std::tuple{&a.lookAt, &o.lookAt, "--look-at"}}) {
        if (text->empty())
            continue;
        Vec3 p{0.0f};
        if (!ParsePoint(*text, p)) {
            std::cerr << "keyhole sim: " << name << " must be a point x,y,z (got '" << *text << "')\n";
            return kExitUsage;
        }
        *slot = p;
    }
    // Tested after the loop, when both points are known. The reverse is allowed: --look-from may
    // stand alone.
    if (o.lookAt && !o.lookFrom) {
        std::cerr << "keyhole sim: --look-at needs --look-from\n";
        return kExitUsage;
    }
    const int code = RunSimulator(o, std::cout, std::cerr);
    // Code 3 only adds a hint about the display; the code itself is returned unchanged.
    if (code == 3)
        std::cerr << "keyhole sim: no window could be opened (is DISPLAY set? headless: xvfb-run -a keyhole "
                     "sim ...)\n";
    return code;
#else
    (void)a;
    // The subcommand is registered in both builds, so here it explains what is needed instead of
    // being an unknown command.
    std::cerr << "keyhole sim: this keyhole was built without the simulator (it needs libsdl2-dev, "
                 "libepoxy-dev and libimgui-dev; see scripts/setup.sh)\n";
    return kExitUsage;
#endif
}

}  // namespace

// The shared struct is captured by value in the callback, since parsing fills it only after this
// function has ended.
void RegisterSimCommand(CLI::App& app) {
    auto args = std::make_shared<SimArgs>();
    CLI::App* sim = app.add_subcommand("sim",
                                       "Runs a scene in a desktop window: the view from the head, hands by "
                                       "mouse and keyboard, panels; headless with --frames and --screenshot");
    sim->add_option("scene", args->scene,
                    "Logical scene name (default: the playthrough's, else escape_room)");
    sim->add_option("--playthrough", args->playthrough,
                    "A playthrough drives the player instead of the mouse");
    // PositiveNumber refuses 0, so a zero in args can only mean that the option was left out,
    // which the checks in RunSimCommand rely on.
    sim->add_option("--frames", args->frames, "Stop after this many frames")->check(CLI::PositiveNumber);
    sim->add_option("--screenshot", args->screenshot, "Write the last frame as a PNG");
    sim->add_option("--record", args->record, "Write what the hands did as a playthrough file");
    sim->add_option("--scenes", args->scenes,
                    "Scenes folder (default: $KEYHOLE_SCENES or the source tree's)");
    sim->add_option("--size", args->size, "Window size WIDTHxHEIGHT (default 1280x720)");
    sim->add_option("--look-from", args->lookFrom, "A fixed camera at x,y,z instead of the head");
    sim->add_option("--look-at", args->lookAt, "The point x,y,z the fixed camera looks at");
    sim->add_option("--select", args->select, "The object (by path) the inspector starts with");
    sim->add_flag("--hidden", args->hidden, "No visible window");
    sim->add_flag("--panels", args->panels, "Show the panels (also in headless screenshots)");
    sim->add_flag("--no-panels", args->noPanels, "Hide the panels");
    sim->add_flag("--no-interaction", args->noInteraction,
                  "Do not draw hands, rays, sockets and teleport targets");
    // Runs when the subcommand is parsed. The result is handed on through SetExitCode because a
    // CLI11 callback returns nothing.
    sim->callback([args] { SetExitCode(RunSimCommand(*args)); });
}

}  // namespace keyhole
