/*
 * Implements the check subcommand: it takes each file through a chain of checks and reports what
 * was found as text or as one JSON document. RunCheck sends playthrough files to
 * CheckPlaythroughFile; for scenes it applies the project settings, builds the scene and then runs
 * the room and authoring checks on a scene that built. Problems and warnings are gathered per file
 * in two lists, counted, printed and finally reduced to the exit code. RegisterCheckCommand binds
 * the options and picks between RunCheck and RunFix.
 */
#include <CLI/CLI.hpp>
#include <algorithm>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/TextEscape.h"
#include "runtime/Runtime.h"
#include "scenefile/RoomChecks.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

namespace {

// The problems of the checked file `file`; one in another file (a prefab the scene
// instances) says which.
nlohmann::ordered_json ProblemsJson(const std::vector<SceneProblem>& problems, const std::string& file) {
    // Created as an array explicitly, so that a file without problems prints [] and not null.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    for (const SceneProblem& p : problems) {
        nlohmann::ordered_json entry = {{"line", p.line},
                                        {"column", p.column},
                                        {"pointer", EscapeText(p.pointer)},
                                        {"message", EscapeText(p.message)}};
        // The "file" key appears just when the problem lies elsewhere, so its absence means the
        // checked file itself.
        if (!p.file.empty() && p.file != file)
            entry["file"] = EscapeText(p.file);
        list.push_back(std::move(entry));
    }
    return list;
}

}  // namespace

// The registry is built once and shared, while each file gets an engine of its own, so the project
// settings of one scene cannot carry over to the next. A file that fails one stage skips the later
// ones but still reaches the counting and printing below.
int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    nlohmann::ordered_json report = nlohmann::ordered_json::array();
    size_t total = 0;
    size_t bad = 0;
    size_t totalWarnings = 0;
    size_t warned = 0;
    // Project files already announced; several scenes in one folder usually share one, and its
    // warnings should be counted once.
    std::vector<std::filesystem::path> projectsNamed;
    for (const std::string& given : options.files) {
        const std::string file = SceneArgument(given, options.scenes);
        std::unique_ptr<Engine> runtime = MakeRuntime({.registry = &registry});
        Engine& engine = *runtime;
        std::ostringstream projectErrors;
        std::vector<SceneProblem> problems;
        std::vector<SceneProblem> warnings;
        std::error_code ec;
        // Playthroughs are sorted out first, since the branches below would treat the file as a
        // scene. The test for a regular file keeps IsPlaythroughFile from trying to read a folder
        // or a missing path.
        if (std::filesystem::is_regular_file(file, ec) && IsPlaythroughFile(file)) {
            CheckPlaythroughFile(file, options, problems, warnings);
        } else if (const std::string missing = SceneNotFound(file, options.scenes); !missing.empty()) {
            // Line and column 0 with an empty pointer mark a problem that has no place inside the
            // file.
            problems.push_back({file, 0, 0, "", missing});
        } else if (ProjectUse use; !SetUpProject(engine, options.project, file, projectErrors, &use)) {
            // SetUpProject writes one problem per line, but this becomes a single message:
            // "a\nb\n" loses its last newline and turns into "a; b".
            std::string text = projectErrors.str();
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
                text.replace(at, 1, "; ");
            problems.push_back({file, 0, 0, "", "the project settings could not be read: " + text});
        } else {
            // Which project file applied, as `play` says; its warnings with the first scene
            // that uses it.
            if (!use.file.empty() &&
                std::find(projectsNamed.begin(), projectsNamed.end(), use.file) == projectsNamed.end()) {
                projectsNamed.push_back(use.file);
                if (!options.json)
                    err << "keyhole check: project settings from '" << EscapeText(use.file.string()) << "'\n";
                warnings = use.warnings;
            }
            SceneBuild build = BuildSceneFile(engine, file, {.keepPlaces = true});
            problems = build.problems;
            // Has to follow the assignment above, which replaces the whole list and would wipe out
            // the note.
            AddProjectNote(file, options.project, problems);
            // The room checks need a built scene, so they are skipped when the build failed.
            if (build.Ok()) {
                std::vector<SceneProblem> room =
                    CheckRoom(*build.scene, build.data, registry, engine.settings);
                // Appended, because the list may already hold the project file's warnings.
                warnings.insert(warnings.end(), room.begin(), room.end());
                // What the authoring steps would add or change (needed components are errors).
                std::vector<SceneProblem> authoring = CheckAuthoringSteps(engine, file, problems);
                warnings.insert(warnings.end(), authoring.begin(), authoring.end());
            }
        }
        // Counted after the authoring steps, which can add problems to a scene that built. `total`
        // counts problems and `bad` counts files: two files with three problems each give 6 and 2.
        total += problems.size();
        bad += problems.empty() ? 0 : 1;
        totalWarnings += warnings.size();
        warned += warnings.empty() ? 0 : 1;
        if (options.json) {
            nlohmann::ordered_json entry;
            entry["file"] = EscapeText(file);
            // The same rule as the exit code, applied to one file: with --strict a warning alone
            // makes it not ok.
            entry["ok"] = problems.empty() && (!options.strict || warnings.empty());
            entry["problems"] = ProblemsJson(problems, file);
            entry["warnings"] = ProblemsJson(warnings, file);
            report.push_back(std::move(entry));
            continue;
        }
        for (const SceneProblem& p : problems)
            out << FormatProblem(p) << "\n";
        for (const SceneProblem& w : warnings)
            out << FormatWarning(w) << "\n";
        // A file with warnings but no problems still gets its ok line, ending for example in "(1
        // warning)" or "(3 warnings)".
        if (problems.empty())
            out << EscapeText(file) << ": ok"
                << (warnings.empty() ? ""
                                     : " (" + std::to_string(warnings.size()) +
                                           (warnings.size() == 1 ? " warning)" : " warnings)"))
                << "\n";
    }
    // One file with two warnings and no problems gives bad 0 and warned 1, which fails under
    // --strict and passes otherwise.
    const bool failed = bad > 0 || (options.strict && warned > 0);
    if (options.json) {
        out << nlohmann::ordered_json{{"files", report}, {"problems", total}, {"warnings", totalWarnings}}
                   .dump(2)
            << "\n";
    } else {
        // The summary goes to the error stream, leaving the located lines alone on the output.
        if (bad > 0)
            err << bad << " of " << options.files.size() << " file(s) have problems (" << total
                << " in all)\n";
        if (warned > 0)
            err << warned << " of " << options.files.size() << " file(s) have warnings (" << totalWarnings
                << " in all)" << (options.strict ? "; --strict counts them as problems" : "") << "\n";
    }
    return failed ? kExitProblems : kExitOk;
}

void RegisterCheckCommand(CLI::App& app) {
    // CLI11 writes into these options during parse, after this function has returned; the copy of
    // the shared pointer held by the callback keeps them alive until then.
    auto options = std::make_shared<CheckOptions>();
    CLI::App* cmd =
        app.add_subcommand("check", "Check scene files and list every problem and warning with its location");
    cmd->add_option(
           "files", options->files,
           "Scene files to check (paths, or logical names in the scenes folder), or playthrough files "
           "(checked against the scene they name)")
        ->required();
    cmd->add_option(
        "--scenes", options->scenes,
        "Scenes folder for scenes given by name (default: $KEYHOLE_SCENES, else the source tree's scenes)");
    cmd->add_option("--project", options->project,
                    "Project settings file (default: the project.json nearest to each scene file)");
    cmd->add_flag("--json", options->json, "Print the problems and warnings as JSON");
    cmd->add_flag(
        "--strict", options->strict,
        "Fail (exit 1) on warnings too: rooms that load but cannot work, such as a lock no key fits");
    std::shared_ptr<FixFlags> fix = AddFixOptions(*cmd);
    // Runs inside app.parse, so the result is handed over through SetExitCode, and RunCommandLine
    // returns it.
    cmd->callback([options, fix] {
        SetExitCode(fix->fix ? RunFix(*options, *fix, std::cout, std::cerr)
                             : RunCheck(*options, std::cout, std::cerr));
    });
}

}  // namespace keyhole
