// The `keyhole` command: check, schema, graph, play and test subcommands.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <string_view>

#include "app/Commands.h"
#include "engine/ClosestName.h"

#ifdef KEYHOLE_WINDOW_PROGRAM
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>

#include "engine/TextEscape.h"
#endif

#ifndef KEYHOLE_VERSION
#define KEYHOLE_VERSION "unknown"
#endif

namespace {

#ifdef KEYHOLE_WINDOW_PROGRAM
// The commands that open a window or a headset session run in the program built beside this
// one (app/WindowMain.cpp), which links SDL, OpenGL and OpenXR, so that every other command
// starts without loading them. Returns only when the hand-over failed.
int HandOver(std::string_view command, char** argv) {
    const std::filesystem::path program =
        std::filesystem::path(keyhole::OwnProgramPath()).parent_path() / KEYHOLE_WINDOW_PROGRAM;
    ::execv(program.c_str(), argv);
    std::cerr << "keyhole " << command << ": cannot run '" << keyhole::EscapeText(program.string()) << "' ("
              << std::strerror(errno) << "); it is installed beside keyhole\n";
    return keyhole::kExitUsage;
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef KEYHOLE_WINDOW_PROGRAM
    if (argc > 1) {
        for (const std::string_view command : keyhole::kWindowCommands) {
            if (command == argv[1])
                return HandOver(command, argv);
        }
    }
#endif
    CLI::App app{"keyhole: the escape room's engine and tools"};
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("keyhole ") + KEYHOLE_VERSION,
                         "Print the version and exit");
    keyhole::RegisterCheckCommand(app);
    keyhole::RegisterSchemaCommand(app);
    keyhole::RegisterDocsCommand(app);
    keyhole::RegisterGraphCommand(app);
    // Added by the playthrough layer (PlayCommand.cpp, TestCommand.cpp).
    keyhole::RegisterPlayCommand(app);
    keyhole::RegisterSimCommand(app);
    keyhole::RegisterEditCommand(app);
    keyhole::RegisterVrCommand(app);
    keyhole::RegisterTestCommand(app);
    keyhole::RegisterMonkeyCommand(app);
    keyhole::RegisterInitCommand(app);
    // The first word that is not an option names the command; a misspelt one is named as such.
    const std::vector<std::string> commands = keyhole::CommandNames(app);
    if (argc > 1 && argv[1][0] != '-' &&
        std::find(commands.begin(), commands.end(), argv[1]) == commands.end()) {
        std::cerr << "keyhole: unknown command '" << argv[1] << "'";
        std::cerr << keyhole::DidYouMeanName(keyhole::NearestCommand(app, argv[1]));
        std::cerr << "; the commands are";
        for (const std::string& name : commands)
            std::cerr << " " << name;
        std::cerr << ". Run with --help for more information.\n";
        return keyhole::kExitUsage;
    }
    return keyhole::RunCommandLine(app, argc, argv);
}
