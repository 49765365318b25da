/*
 * Builds a Markdown table of the program's commands from the CLI11 definitions. CommandTable walks
 * the subcommands, sorting their options into positionals for the synopsis and the rest for the
 * last column, then adds rows for the program's own options.
 */
#include "app/CommandTable.h"

#include <CLI/CLI.hpp>
#include <cctype>
#include <string>
#include <vector>

#include "scenefile/TypeDocs.h"

namespace keyhole {

namespace {

// A positional as a synopsis writes it: SCENE, [SCENE], FILE... or [FILE...].
std::string Positional(const CLI::Option& o) {
    std::string name;
    // toupper is undefined for negative values, hence the cast to unsigned char first.
    for (const char c : o.get_name(true))
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    // An option bound to a vector accepts many values: the required "files" of check becomes
    // FILES….
    if (o.get_items_expected_max() > 1)
        name += "…";
    return o.get_required() ? name : "[" + name + "]";
}

bool IsHelp(const CLI::App& app, const CLI::Option* o) {
    // Compared by pointer, so a renamed help flag is still recognised.
    return o == app.get_help_ptr() || o == app.get_help_all_ptr();
}

}  // namespace

std::string CommandTable(const CLI::App& app) {
    std::string out = "| command | what it does | options |\n|---|---|---|\n";
    for (const CLI::App* sub : app.get_subcommands({})) {
        std::string synopsis = "keyhole " + sub->get_name();
        std::vector<std::string> options;
        for (const CLI::Option* o : sub->get_options()) {
            // CLI11 hides options with an empty group from its help, and the table follows suit.
            if (IsHelp(*sub, o) || o->get_group().empty())
                continue;
            // Positionals join the synopsis in the order they were defined.
            if (o->get_positional())
                synopsis += " " + Positional(*o);
            else
                options.push_back("`" + o->get_name(false, true) + "`");
        }
        std::string list;
        for (const std::string& o : options)
            list += (list.empty() ? "" : ", ") + o;
        out += "| `" + synopsis + "` | " + MarkdownCell(sub->get_description()) + " | " + list + " |\n";
    }
    for (const CLI::Option* o : app.get_options()) {
        // Help is tested against `app` here, as each subcommand has its own help option.
        if (IsHelp(app, o) || o->get_positional() || o->get_group().empty())
            continue;
        out +=
            "| `keyhole " + o->get_name(false, true) + "` | " + MarkdownCell(o->get_description()) + " | |\n";
    }
    return out;
}

}  // namespace keyhole
