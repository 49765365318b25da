#pragma once
// The README's table of commands, generated from the command line's own definitions
// (`keyhole docs --commands`), so that the table lists every command with its options.
#include <string>

namespace CLI {
class App;
}  // namespace CLI

namespace keyhole {

/// A Markdown table with one row per subcommand of `app` (in the order they were added) and
/// one per option of `app` itself other than help: the command with its positionals, what it
/// does (its description) and its options.
std::string CommandTable(const CLI::App& app);

}  // namespace keyhole
