#include <CLI/CLI.hpp>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/TextEscape.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err) {
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    nlohmann::ordered_json report = nlohmann::ordered_json::array();
    size_t total = 0;
    size_t bad = 0;
    for (const std::string& given : options.files) {
        const std::string file = SceneArgument(given, options.scenes);
        std::unique_ptr<Engine> runtime = MakeRuntime({.registry = &registry});
        Engine& engine = *runtime;
        std::ostringstream projectErrors;
        std::vector<SceneProblem> problems;
        if (!SetUpProject(engine, options.project, file, projectErrors)) {
            std::string text = projectErrors.str();
            while (!text.empty() && text.back() == '\n')
                text.pop_back();
            for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at))
                text.replace(at, 1, "; ");
            problems.push_back({file, 0, 0, "", "the project settings could not be read: " + text});
        } else {
            problems = BuildSceneFile(engine, file).problems;
        }
        total += problems.size();
        bad += problems.empty() ? 0 : 1;
        if (options.json) {
            nlohmann::ordered_json entry;
            entry["file"] = EscapeText(file);
            entry["ok"] = problems.empty();
            entry["problems"] = nlohmann::ordered_json::array();
            for (const SceneProblem& p : problems) {
                entry["problems"].push_back({{"line", p.line},
                                             {"column", p.column},
                                             {"pointer", EscapeText(p.pointer)},
                                             {"message", EscapeText(p.message)}});
            }
            report.push_back(std::move(entry));
        } else if (problems.empty()) {
            out << file << ": ok\n";
        } else {
            for (const SceneProblem& p : problems)
                out << FormatProblem(p) << "\n";
        }
    }
    if (options.json) {
        out << nlohmann::ordered_json{{"files", report}, {"problems", total}}.dump(2) << "\n";
    } else if (bad > 0) {
        err << bad << " of " << options.files.size() << " file(s) have problems (" << total << " in all)\n";
    }
    return bad > 0 ? kExitProblems : kExitOk;
}

void RegisterCheckCommand(CLI::App& app) {
    auto options = std::make_shared<CheckOptions>();
    CLI::App* cmd = app.add_subcommand("check", "Check scene files and list every problem with its location");
    cmd->add_option("files", options->files,
                    "Scene files to check (paths, or logical names in the scenes folder)")
        ->required();
    cmd->add_option(
        "--scenes", options->scenes,
        "Scenes folder for scenes given by name (default: $KEYHOLE_SCENES, else the source tree's scenes)");
    cmd->add_option("--project", options->project,
                    "Project settings file (default: the project.json nearest to each scene file)");
    cmd->add_flag("--json", options->json, "Print the problems as JSON");
    cmd->callback([options] { SetExitCode(RunCheck(*options, std::cout, std::cerr)); });
}

}  // namespace keyhole
