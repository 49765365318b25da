// `keyhole edit`: a scene file in the editor window (sim/Editor.h). Built without the
// simulator, the subcommand says so and fails.
#include <filesystem>
#include <iostream>
#include <string>

#include <CLI/CLI.hpp>

#include "app/Commands.h"

#if KEYHOLE_HAS_SIM
#include "playthrough/Runner.h"
#include "sim/Editor.h"
#endif

namespace keyhole {

namespace {

// The scene and select fields may stay empty: RunEditCommand hands them to the editor as they are
// and checks neither.
struct EditArgs {
    std::string scene;
    std::string scenes;
    // Parsed by ParseWindowSize like a typed value, so it must keep the WIDTHxHEIGHT form. The
    // help text of --size repeats it.
    std::string size = "1280x720";
    std::string select;
};

// Checks the arguments before RunEditor is called, so a bad folder or size ends with a message and
// kExitUsage and no window.
int RunEditCommand(const EditArgs& a) {
#if KEYHOLE_HAS_SIM
    EditorOptions o;
    o.scenesFolder = DefaultScenesFolder(a.scenes);
    if (!std::filesystem::is_directory(o.scenesFolder)) {
        std::cerr << "keyhole edit: the scenes folder '" << o.scenesFolder.string() << "' does not exist\n";
        return kExitUsage;
    }
    o.scene = a.scene;
    o.select = a.select;
    if (!ParseWindowSize(a.size, o.width, o.height)) {
        std::cerr << "keyhole edit: --size must be WIDTHxHEIGHT, each 16 to 8192 pixels (got '" << a.size
                  << "')\n";
        return kExitUsage;
    }
    const int code = RunEditor(o, std::cerr);
    // Code 3 only gets an extra hint here; like every other code of RunEditor it is passed on
    // unchanged.
    if (code == 3)
        std::cerr << "keyhole edit: no window could be opened (is DISPLAY set?)\n";
    return code;
#else
    (void)a;
    std::cerr << "keyhole edit: this keyhole was built without the simulator (it needs libsdl2-dev, "
                 "libepoxy-dev and libimgui-dev; see scripts/setup.sh)\n";
    return kExitUsage;
#endif
}

}  // namespace

void RegisterEditCommand(CLI::App& app) {
    // CLI11 writes into these fields during the parse, after this function has returned. The
    // callback's copy of the shared pointer keeps them alive until then.
    auto args = std::make_shared<EditArgs>();
    CLI::App* edit = app.add_subcommand(
        "edit",
        "Edits a scene file in a window: pick, move, turn and scale objects, edit every field, wire "
        "events, undo, save as a patch of the file's own text, play from the edited state");
    edit->add_option("scene", args->scene, "A scene file or logical scene name (default: escape_room)");
    edit->add_option("--scenes", args->scenes,
                     "Scenes folder (default: $KEYHOLE_SCENES or the source tree's)");
    edit->add_option("--size", args->size, "Window size WIDTHxHEIGHT (default 1280x720)");
    edit->add_option("--select", args->select, "The object (by path) selected at the start");
    edit->callback([args] { SetExitCode(RunEditCommand(*args)); });
}

}  // namespace keyhole
