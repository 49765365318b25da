#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "scenefile/SceneSchema.h"

namespace keyhole {

int RunSchema(const SchemaOptions& options, std::ostream& out, std::ostream& err) {
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    Engine engine(&registry);
    if (!SetUpProject(engine, options.project, std::filesystem::current_path(), err))
        return kExitProblems;
    const std::string text = GenerateSceneSchema(registry, engine.settings).dump(2) + "\n";
    return EmitText(text, options.output, "schema", out, err);
}

void RegisterSchemaCommand(CLI::App& app) {
    auto options = std::make_shared<SchemaOptions>();
    CLI::App* cmd = app.add_subcommand(
        "schema", "Print the JSON Schema of scene files, generated from the component registry");
    cmd->add_option(
        "--project", options->project,
        "Project settings file for tag and layer names (default: the nearest scenes/project.json)");
    cmd->add_option("-o,--output", options->output, "Write the schema to this file instead of printing it");
    cmd->callback([options] { SetExitCode(RunSchema(*options, std::cout, std::cerr)); });
}

}  // namespace keyhole
