// The `keyhole` command: check, schema, graph and play subcommands.
#include <CLI/CLI.hpp>
#include <iostream>

#include "app/Commands.h"

int main(int argc, char** argv) {
    CLI::App app{"keyhole: the escape room's engine and tools"};
    app.require_subcommand(1);
    keyhole::RegisterCheckCommand(app);
    keyhole::RegisterSchemaCommand(app);
    keyhole::RegisterGraphCommand(app);
    // Added by the playthrough layer (PlayCommand.cpp).
    keyhole::RegisterPlayCommand(app);
    keyhole::RegisterSimCommand(app);
    try {
        app.parse(argc, argv);
    } catch (const CLI::RuntimeError& e) {
        // A subcommand that finished with a non-zero exit code of its own.
        return e.get_exit_code();
    } catch (const CLI::ParseError& e) {
        const int code = app.exit(e, std::cout, std::cerr);
        return code == 0 ? keyhole::kExitOk : keyhole::kExitUsage;
    }
    return keyhole::ExitCode();
}
