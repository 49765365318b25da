/*
 * Shared groundwork for the keyhole subcommands: turning a parse into an exit code, finding scenes
 * and project files from what the user typed, checking option values and writing text results.
 * RunCommandLine drives a command: CLI11 runs the chosen callback inside parse, the callback
 * leaves its result through SetExitCode, and ExitCode reads it back once parse returns. Scene
 * lookup comes in two halves. SceneArgument turns a name into a path and falls back to the given
 * text, and SceneNotFound repeats the lookup on that text to get the sentence explaining the
 * failure.
 */
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <iostream>
#include <new>
#include <ostream>
#include <sstream>

#include "app/Commands.h"
#include "engine/ClosestName.h"
#include "engine/Engine.h"
#include "engine/FileRead.h"
#include "engine/Reflection.h"
#include "engine/TextEscape.h"
#include "game/AllTypes.h"
#include "playthrough/Paths.h"
#include "playthrough/Runner.h"
#include "scenefile/SceneFile.h"
#include "xr/InputSystem.h"

#include <CLI/CLI.hpp>

namespace keyhole {

namespace {
// Starts as success, so a callback that records nothing makes the process return kExitOk.
int gExitCode = kExitOk;
}

void SetExitCode(int code) {
    gExitCode = code;
}
int ExitCode() {
    return gExitCode;
}

int RunCommandLine(CLI::App& app, int argc, char** argv) {
    try {
        // The order of the handlers matters: CLI::RuntimeError derives from CLI::ParseError, and
        // std::bad_alloc from std::exception, so the derived type has to be caught first.
        // Otherwise a subcommand's own exit code would be folded into the usage code.
        app.parse(argc, argv);
    } catch (const CLI::RuntimeError& e) {
        // A subcommand that finished with a non-zero exit code of its own.
        return e.get_exit_code();
    } catch (const CLI::ParseError& e) {
        // CLI11 raises --help as a ParseError as well; exit prints the help and returns 0 for it,
        // which stays a success. Its other codes are CLI11's own numbers and become kExitUsage.
        const int code = app.exit(e, std::cout, std::cerr);
        return code == 0 ? kExitOk : kExitUsage;
    } catch (const std::bad_alloc&) {
        std::cerr << "keyhole: out of memory\n";
        return kExitProblems;
    } catch (const std::exception& e) {
        // The commands report bad input as located problems; whatever still escapes them is
        // reported here rather than aborting the process.
        std::cerr << "keyhole: " << EscapeText(e.what()) << "\n";
        return kExitProblems;
    }
    return ExitCode();
}

std::string OwnProgramPath() {
    char buf[4096];
    // readlink writes no terminator, so one byte of the buffer is held back and buf[n] stays in
    // bounds.
    const ssize_t n = ::readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0)
        return {};
    buf[n] = '\0';
    return buf;
}

void BuildTypeRegistry(TypeRegistry& registry) {
    RegisterAllTypes(registry);
}

bool SetUpProject(Engine& engine, const std::filesystem::path& project, const std::filesystem::path& near,
                  std::ostream& err, ProjectUse* use) {
    // The error code overload keeps a missing path from throwing; `near` then counts as a file and
    // its folder is searched instead.
    std::error_code ec;
    const std::filesystem::path path =
        !project.empty() ? project
        : near.empty()
            ? std::filesystem::path()
            : FindSceneProject(std::filesystem::is_directory(near, ec) ? near : FolderOf(near)).file;
    // Having no project file is no failure: the engine keeps the settings it has and `use` is left
    // as the caller passed it.
    if (path.empty())
        return true;
    ProjectFile file;
    std::vector<SceneProblem> problems;
    // Loading goes into a local ProjectFile, so a broken one returns before anything is applied to
    // the engine.
    if (!LoadProjectFile(path, file, problems)) {
        for (const SceneProblem& p : problems)
            err << FormatProblem(p) << "\n";
        return false;
    }
    ApplyProjectFile(engine, file);
    if (use) {
        use->file = path;
        use->warnings = file.warnings;
        for (size_t b = 0; b < file.inputButtons.size(); ++b) {
            const InputButtonBinding& button = file.inputButtons[b];
            // Stops at the shorter of the two lists, because a key without a recorded place could
            // not be located in the warning.
            for (size_t k = 0; k < button.keys.size() && k < button.keyPlaces.size(); ++k) {
                if (KeyCodeFromName(button.keys[k]) != KeyCode::None)
                    continue;
                // The pointer is built from zero-based indexes: the first key of the third button
                // gives "/inputButtons/2/keys/0".
                use->warnings.push_back({path.string(), button.keyPlaces[k].first, button.keyPlaces[k].second,
                                         "/inputButtons/" + std::to_string(b) + "/keys/" + std::to_string(k),
                                         "input button '" + button.name + "' names the key '" +
                                             button.keys[k] + "', which is no key; it is ignored"});
            }
        }
    }
    return true;
}

int EmitText(const std::string& text, const std::string& output, const char* what, std::ostream& out,
             std::ostream& err) {
    if (output.empty()) {
        out << text;
        // Flushing before the test brings out a failure that buffering would hide until after the
        // success code was returned, such as a full disk.
        out.flush();
        if (!out) {
            err << "cannot write the " << what << " to the standard output\n";
            return kExitProblems;
        }
        return kExitOk;
    }
    if (const std::string problem = WriteFileChecked(output, text); !problem.empty()) {
        err << EscapeText(output) << ": cannot write the " << what << " (" << problem << ")\n";
        return kExitProblems;
    }
    return kExitOk;
}

CLI::Option* AddWholeNumberOption(CLI::App& command, const std::string& name, int& value, int minimum,
                                  int maximum, const std::string& help) {
    const std::string range =
        "a whole number from " + std::to_string(minimum) + " to " + std::to_string(maximum);
    // The validator runs at parse time, long after this function has returned, so the lambda holds
    // copies of the bounds and of the range text.
    CLI::Validator check(
        [minimum, maximum, range](std::string& text) -> std::string {
            // Long input is cut to 24 characters so that the message stays readable.
            const std::string shown = text.size() > 24 ? text.substr(0, 24) + "..." : text;
            size_t digits = 0;
            const bool negative = !text.empty() && text[0] == '-';
            for (size_t i = negative ? 1 : 0; i < text.size(); ++i) {
                if (text[i] < '0' || text[i] > '9')
                    return "must be " + range + " (not '" + shown + "')";
                ++digits;
            }
            // Catches the empty text and a lone "-", which pass the loop without meeting a wrong
            // character.
            if (digits == 0)
                return "must be " + range + " (not '" + shown + "')";
            // More than ten digits is out of any int range; no need to convert it.
            const long long v = digits > 10 ? (negative ? LLONG_MIN : LLONG_MAX) : std::stoll(text);
            // Ten digits can still exceed an int: "3000000000" converts to a long long and is
            // refused here, before CLI11 stores the value in an int.
            if (v < minimum || v > maximum)
                return "must be " + range + " (not '" + shown + "')";
            return {};
        },
        range, "WholeNumber");
    return command.add_option(name, value, help)->type_name("N")->check(check);
}

std::vector<std::string> CommandNames(const CLI::App& app) {
    std::vector<std::string> names;
    // An empty filter selects all subcommands, whereas the overload without arguments returns just
    // those that were parsed.
    for (const CLI::App* sub : app.get_subcommands({}))
        names.push_back(sub->get_name());
    std::sort(names.begin(), names.end());
    return names;
}

std::string NearestCommand(const CLI::App& app, const std::string& given) {
    return ClosestName(given, CommandNames(app));
}

std::string SceneArgument(const std::string& given, const std::string& scenesDir) {
    std::error_code ec;
    // An existing file wins over a scene of the same name.
    if (given.empty() || std::filesystem::exists(given, ec) || !IsValidSceneName(given))
        return given;
    std::string problem;
    // The reason for a failed lookup is dropped here; SceneNotFound asks again when a caller wants
    // to show it.
    const std::filesystem::path found = ResolveSceneArgument(given, DefaultScenesFolder(scenesDir), problem);
    return found.empty() ? given : found.string();
}

bool ParseWindowSize(const std::string& text, int& width, int& height) {
    // Parsing into locals is what leaves the caller's sizes untouched on failure. "1280x720" reads
    // as 1280, 'x', 720, while "8x720" fails the lower bound.
    int w = 0, h = 0;
    char x = 0;
    std::istringstream in(text);
    if (!(in >> w >> x >> h) || x != 'x' || w < 16 || h < 16 || w > 8192 || h > 8192)
        return false;
    width = w;
    height = h;
    return true;
}

std::string SceneNotFound(const std::string& given, const std::string& scenesDir) {
    std::error_code ec;
    if (given.empty() || std::filesystem::exists(given, ec))
        return {};
    std::string problem;
    const std::filesystem::path found = ResolveSceneArgument(given, DefaultScenesFolder(scenesDir), problem);
    return found.empty() ? problem : std::string();
}

void AddProjectNote(const std::string& file, const std::string& project,
                    std::vector<SceneProblem>& problems) {
    if (!project.empty())
        return;
    for (const SceneProblem& p : problems) {
        if (!NeedsProjectFile(p.message))
            continue;
        // One match is enough, as the note concerns the scene as a whole. The return must stay
        // directly behind push_back, which may reallocate the vector this loop is walking.
        const ProjectLookup lookup = FindSceneProject(FolderOf(file));
        if (lookup.file.empty())
            problems.push_back({file, 0, 0, "", NoProjectFileNote(lookup)});
        return;
    }
}

}  // namespace keyhole
