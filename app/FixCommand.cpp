// `keyhole check --fix`: the authoring steps over scene files (scenefile/Authoring.h), and
// what plain `keyhole check` reports of them.
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "runtime/Runtime.h"
#include "scenefile/Authoring.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

std::shared_ptr<FixFlags> AddFixOptions(CLI::App& check) {
    auto flags = std::make_shared<FixFlags>();
    CLI::Option* fix = check.add_flag(
        "--fix", flags->fix,
        "Add the components that components need and run every component's edit-time step, then "
        "write each file back");
    check.add_flag("--dry-run", flags->dryRun, "With --fix: print the changes as a line diff, write nothing")
        ->needs(fix);
    return flags;
}

std::vector<SceneProblem> CheckAuthoringSteps(Engine& engine, const std::string& file,
                                              std::vector<SceneProblem>& errors) {
    std::string text;
    AuthoringReport report = RunAuthoringStepsOnFile(engine, file, text);
    errors.insert(errors.end(), report.errors.begin(), report.errors.end());
    return std::move(report.warnings);
}

std::string FormatWarning(const SceneProblem& p) {
    SceneProblem shown = p;
    shown.message = "warning: " + p.message;
    return FormatProblem(shown);
}

namespace {

// Writes through a sibling file and a rename, so that a failed write leaves the file as it was.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".fix-tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        out.flush();
        if (!out) {
            std::error_code ec;
            std::filesystem::remove(temporary, ec);
            return false;
        }
    }
    std::error_code ec;
    std::filesystem::rename(temporary, path, ec);
    if (ec) {
        std::filesystem::remove(temporary, ec);
        return false;
    }
    return true;
}

}  // namespace

int RunFix(const CheckOptions& options, const FixFlags& flags, std::ostream& out, std::ostream& err) {
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    size_t bad = 0;
    for (const std::string& given : options.files) {
        const std::string file = SceneArgument(given, options.scenes);
        std::unique_ptr<Engine> runtime = MakeRuntime({.registry = &registry});
        std::ostringstream projectErrors;
        if (!SetUpProject(*runtime, options.project, file, projectErrors)) {
            out << file << ": the project settings could not be read:\n" << projectErrors.str();
            ++bad;
            continue;
        }
        std::string text;
        AuthoringReport report = RunAuthoringStepsOnFile(*runtime, file, text);
        if (!report.loaded) {
            AddProjectNote(file, options.project, report.errors);
            for (const SceneProblem& p : report.errors)
                out << FormatProblem(p) << "\n";
            out << file << ": not fixed, the file has problems\n";
            ++bad;
            continue;
        }
        // The fixed text must load and need no further fixing; anything left is reported.
        std::unique_ptr<Engine> again = MakeRuntime({.registry = &registry});
        SetUpProject(*again, options.project, file, projectErrors);
        AuthoringReport second = RunAuthoringSteps(*again, report.fixedText, file);
        if (!second.loaded || !second.errors.empty() || second.changed) {
            for (const SceneProblem& p : second.errors)
                out << FormatProblem(p) << "\n";
            for (const SceneProblem& p : second.warnings)
                out << FormatWarning(p) << "\n";
            out << file << ": not fixed, the fix does not settle\n";
            ++bad;
            continue;
        }
        const size_t count = report.errors.size() + report.warnings.size();
        if (flags.dryRun) {
            out << LineDiff(text, report.fixedText, file, file + " (fixed)");
            if (!report.changed)
                out << file << ": nothing to fix\n";
            continue;
        }
        if (!report.changed) {
            out << file << ": nothing to fix\n";
            continue;
        }
        if (!WriteFileAtomically(file, report.fixedText)) {
            err << file << ": cannot write the fixed scene\n";
            ++bad;
            continue;
        }
        out << file << ": fixed (" << count << " change" << (count == 1 ? "" : "s") << ")\n";
    }
    return bad > 0 ? kExitProblems : kExitOk;
}

}  // namespace keyhole
