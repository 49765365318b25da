/*
 * Generates the reference material of the tool: JSON Schemas, the component reference, the
 * playthrough step tables and the table of commands. The scene schema and the component reference
 * follow the same path: build the type registry, create an engine on it, find and load project
 * settings, then generate text from the registry and the engine's settings. The playthrough
 * variants and the command table need no project and leave that path early. Finished text goes
 * through EmitText, which gets the output path and the streams, while notes and errors go to the
 * error stream so that printed output can be piped.
 */
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "app/CommandTable.h"
#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/FileRead.h"
#include "engine/Reflection.h"
#include "engine/TextEscape.h"
#include "playthrough/PlaythroughDocs.h"
#include "playthrough/PlaythroughSchema.h"
#include "playthrough/Runner.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneSchema.h"
#include "scenefile/TypeDocs.h"

namespace keyhole {

std::filesystem::path ProjectForTools(const std::string& given, const std::string& scenes,
                                      std::string& note) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!given.empty()) {
        note = "project settings from " + given;
        return given;
    }
    // With an error code, current_path returns an empty path on failure instead of throwing.
    fs::path found = FindProjectFile(fs::current_path(ec));
    if (!found.empty()) {
        note = "project settings from " + found.string() + " (the nearest project.json)";
        return found;
    }
    fs::path bundled = DefaultScenesFolder(scenes) / "project.json";
    if (fs::is_regular_file(bundled, ec)) {
        note = "no project.json here or above; project settings from " + bundled.string() +
               " (the scenes folder's; give --project to choose another)";
        return bundled;
    }
    note = "no project settings found (none here or above, none in " + DefaultScenesFolder(scenes).string() +
           "): only the built-in tags and layers are listed; give --project";
    // An empty path is a valid answer, not an error: callers skip SetUpProject and generate from
    // the settings the engine starts with.
    return {};
}

// Returns the exit code. The streams are parameters, so a caller can collect the text instead of
// printing it.
int RunSchema(const SchemaOptions& options, std::ostream& out, std::ostream& err) {
    // The engine is given a pointer to the registry, so the registry is declared first and
    // destroyed last.
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    Engine engine(&registry);
    // The playthrough schema does not depend on tags or layers, so this returns before the project
    // lookup and prints no note.
    if (options.playthrough) {
        // dump(2) indents by two spaces and adds no final newline, hence the one appended here.
        const std::string text = GeneratePlaythroughSchema().dump(2) + "\n";
        return EmitText(text, options.output, "schema", out, err);
    }
    std::string note;
    const std::filesystem::path project = ProjectForTools(options.project, options.scenes, note);
    err << "keyhole schema: " << note << "\n";
    // This has to come before the schema is generated, because GenerateSceneSchema reads
    // engine.settings. If it fails, nothing is emitted.
    if (!project.empty() && !SetUpProject(engine, project, {}, err))
        return kExitProblems;
    const std::string text = GenerateSceneSchema(registry, engine.settings).dump(2) + "\n";
    return EmitText(text, options.output, "schema", out, err);
}

// The step tables of the playthrough format: printed, or made current in the doc at `-o`,
// whose other text stays as it is.
int RunPlaythroughDocs(const DocsOptions& options, std::ostream& out, std::ostream& err) {
    if (options.output.empty())
        return EmitText(GenerateStepTable(false) + "\n" + GenerateStepTable(true), "", "step tables", out,
                        err);
    // The doc must already exist, since only its tables are replaced. The bound is 1 << 22 =
    // 4194304 bytes, or 4 MiB.
    const FileReadResult read = ReadFileBounded(options.output, {.maxBytes = 1u << 22});
    if (!read.Ok()) {
        err << EscapeText(options.output) << ": cannot read the playthrough format doc (" << read.problem
            << ")\n";
        return kExitProblems;
    }
    std::string problem;
    // The update is made on the text in memory and written back only if it succeeded, so a doc
    // whose tables cannot be updated is left untouched.
    const std::optional<std::string> updated = UpdateStepTables(read.text, problem);
    if (!updated) {
        err << EscapeText(options.output) << ": " << problem << "\n";
        return kExitProblems;
    }
    return EmitText(*updated, options.output, "playthrough format doc", out, err);
}

// The playthrough tables branch off before the registry and engine are built, as they use neither.
int RunDocs(const DocsOptions& options, std::ostream& out, std::ostream& err) {
    if (options.playthrough)
        return RunPlaythroughDocs(options, out, err);
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    Engine engine(&registry);
    std::string note;
    const std::filesystem::path project = ProjectForTools(options.project, options.scenes, note);
    err << "keyhole docs: " << note << "\n";
    if (!project.empty() && !SetUpProject(engine, project, {}, err))
        return kExitProblems;
    return EmitText(GenerateComponentDocs(registry, engine.settings), options.output, "component reference",
                    out, err);
}

// The lambda owns a share of the options, which CLI11 fills at parse time through the references
// bound below.
void RegisterSchemaCommand(CLI::App& app) {
    auto options = std::make_shared<SchemaOptions>();
    CLI::App* cmd = app.add_subcommand(
        "schema",
        "Print the JSON Schema of scene files (or of playthroughs), generated from the component registry; "
        "says on stderr which project settings it used");
    cmd->add_option("--project", options->project,
                    "Project settings file for tag and layer names (default: the nearest project.json, else "
                    "the scenes folder's)");
    cmd->add_option(
        "--scenes", options->scenes,
        "Scenes folder whose project.json is used when none is near (default: $KEYHOLE_SCENES, else the "
        "source tree's scenes)");
    cmd->add_flag("--playthrough", options->playthrough, "Print the schema of playthrough files instead");
    cmd->add_option("-o,--output", options->output, "Write the schema to this file instead of printing it");
    cmd->callback([options] { SetExitCode(RunSchema(*options, std::cout, std::cerr)); });
}

void RegisterDocsCommand(CLI::App& app) {
    auto docs = std::make_shared<DocsOptions>();
    CLI::App* d = app.add_subcommand(
        "docs",
        "Print the component reference (docs/components.md) in Markdown, generated from the registry");
    d->add_option("--project", docs->project, "Project settings file (default as for schema)");
    d->add_option("--scenes", docs->scenes, "Scenes folder whose project.json is used when none is near");
    d->add_flag("--playthrough", docs->playthrough,
                "Print the tables of playthrough steps instead; with -o, make them current in that file "
                "(docs/playthrough-format.md), leaving its other text as it is");
    d->add_option("-o,--output", docs->output, "Write the reference to this file instead of printing it");
    // This flag is tested first in the callback, so it wins when --playthrough is given as well.
    d->add_flag("--commands", docs->commands,
                "Print the table of commands (the README's), generated from the command line instead");
    // The root app is kept by address and the table is built only when the callback runs. It
    // therefore also covers commands registered after this one; a table built here would miss
    // them.
    const CLI::App* root = &app;
    d->callback([docs, root] {
        if (docs->commands)
            SetExitCode(EmitText(CommandTable(*root), docs->output, "command table", std::cout, std::cerr));
        else
            SetExitCode(RunDocs(*docs, std::cout, std::cerr));
    });
}

}  // namespace keyhole
