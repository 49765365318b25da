// `keyhole check --fix`: the authoring steps over scene files (scenefile/SceneFix.h), and
// what plain `keyhole check` reports of them.
#include <CLI/CLI.hpp>
#include <iostream>
#include <memory>
#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/FileReplace.h"
#include "engine/Reflection.h"
#include "engine/TextEscape.h"
#include "runtime/Runtime.h"
#include "scenefile/LineDiff.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneFix.h"

namespace keyhole {

// The flags are filled in during the parse, not here. CLI11 keeps references to the two fields and
// nothing in this function holds the object afterwards, so the caller must keep the returned
// pointer until the parse is over.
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

// Runs the same steps as RunFix but writes nothing. Errors are appended to the caller's list,
// which keeps what it already holds, while warnings are returned on their own so that the caller
// can treat them differently.
std::vector<SceneProblem> CheckAuthoringSteps(Engine& engine, const std::string& file,
                                              std::vector<SceneProblem>& errors) {
    FileReadResult read;
    AuthoringReport report = RunAuthoringStepsOnFile(engine, file, read);
    errors.insert(errors.end(), report.errors.begin(), report.errors.end());
    // The move is spelled out because a member of a local is not moved by a plain return; without
    // it the list would be copied.
    return std::move(report.warnings);
}

// Changes a copy, so the caller's problem keeps its plain message: "x" is shown as "warning: x",
// with the rest laid out by FormatProblem as for an error.
std::string FormatWarning(const SceneProblem& p) {
    SceneProblem shown = p;
    shown.message = "warning: " + p.message;
    return FormatProblem(shown);
}

// Handles each file on its own: a failure is printed and counted, and the loop goes on to the next
// file. One bad file among many is enough for kExitProblems.
int RunFix(const CheckOptions& options, const FixFlags& flags, std::ostream& out, std::ostream& err) {
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    size_t bad = 0;
    for (const std::string& given : options.files) {
        const std::string file = SceneArgument(given, options.scenes);
        const std::string shown = EscapeText(file);
        // A new engine for each file keeps the objects and settings of one scene out of the next.
        // The registry is shared by pointer and is declared outside the loop, so it outlives them
        // all.
        std::unique_ptr<Engine> runtime = MakeRuntime({.registry = &registry});
        std::ostringstream projectErrors;
        if (!SetUpProject(*runtime, options.project, file, projectErrors)) {
            out << shown << ": the project settings could not be read:\n" << projectErrors.str();
            ++bad;
            continue;
        }
        FileReadResult read;
        AuthoringReport report = RunAuthoringStepsOnFile(*runtime, file, read);
        // A reference into read, which must stay alive and unchanged until the diff below is
        // printed.
        const std::string& text = read.text;
        if (!report.loaded) {
            AddProjectNote(file, options.project, report.errors);
            for (const SceneProblem& p : report.errors)
                out << FormatProblem(p) << "\n";
            out << shown << ": not fixed, the file has problems\n";
            ++bad;
            continue;
        }
        // The fixed text must load and need no further fixing; anything left is reported.
        std::unique_ptr<Engine> again = MakeRuntime({.registry = &registry});
        SetUpProject(*again, options.project, file, projectErrors);
        // Works on the fixed text in memory, as the file on disk still holds the old one. That is
        // why this check comes before any write.
        AuthoringReport second = RunAuthoringSteps(*again, report.fixedText, file);
        // A step that adds something on every run, for example, would report a change again here;
        // the file is then left as it was instead of growing with each --fix.
        if (!second.loaded || !second.errors.empty() || second.changed) {
            for (const SceneProblem& p : second.errors)
                out << FormatProblem(p) << "\n";
            for (const SceneProblem& p : second.warnings)
                out << FormatWarning(p) << "\n";
            out << shown << ": not fixed, the fix does not settle\n";
            ++bad;
            continue;
        }
        // Every error and warning of the first pass counts as one change: 1 error and 2 warnings
        // print "3 changes".
        const size_t count = report.errors.size() + report.warnings.size();
        // Comes after the settle check, so a dry run reports the same failures as a real one. A
        // diff that is not empty does not count as bad and leaves the exit code alone.
        if (flags.dryRun) {
            out << LineDiff(text, report.fixedText, file, file + " (fixed)");
            if (!report.changed)
                out << shown << ": nothing to fix\n";
            continue;
        }
        if (!report.changed) {
            out << shown << ": nothing to fix\n";
            continue;
        }
        // The stamp comes from the same read as the text that was fixed. Reading the file again
        // here would pair the fix with a state it was not made from. An empty result means the
        // file was written.
        if (const std::string why = ReplaceFile(file, report.fixedText, read.stamp); !why.empty()) {
            err << shown << ": not fixed, cannot write the fixed scene: " << why << "\n";
            ++bad;
            continue;
        }
        out << shown << ": fixed (" << count << " change" << (count == 1 ? "" : "s") << ")\n";
    }
    return bad > 0 ? kExitProblems : kExitOk;
}

}  // namespace keyhole
