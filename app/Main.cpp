// The `keyhole` command: check, schema, graph, play and test subcommands.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <new>

#include "app/Commands.h"
#include "engine/ClosestName.h"
#include "engine/TextEscape.h"

#ifndef KEYHOLE_VERSION
#define KEYHOLE_VERSION "unknown"
#endif

int main(int argc, char** argv) {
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
    try {
        app.parse(argc, argv);
    } catch (const CLI::RuntimeError& e) {
        // A subcommand that finished with a non-zero exit code of its own.
        return e.get_exit_code();
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, std::cout, std::cerr);
        return code == 0 ? keyhole::kExitOk : keyhole::kExitUsage;
    } catch (const std::bad_alloc&) {
        std::cerr << "keyhole: out of memory\n";
        return keyhole::kExitProblems;
    } catch (const std::exception& e) {
        // The commands report bad input as located problems; whatever still escapes them is
        // reported here rather than aborting the process.
        std::cerr << "keyhole: " << keyhole::EscapeText(e.what()) << "\n";
        return keyhole::kExitProblems;
    }
    return keyhole::ExitCode();
}
