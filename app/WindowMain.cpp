// The program `keyhole` hands its window and headset commands to (sim, edit, vr: kWindowCommands),
// run with the same arguments. It alone links the simulator and the headset backend, and with
// them SDL, OpenGL and OpenXR.
#include <CLI/CLI.hpp>

#include "app/Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"keyhole: the escape room's engine and tools"};
    app.require_subcommand(1);
    keyhole::RegisterSimCommand(app);
    keyhole::RegisterEditCommand(app);
    keyhole::RegisterVrCommand(app);
    return keyhole::RunCommandLine(app, argc, argv);
}
