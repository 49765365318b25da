/*
 * Turns one scene file into a Graphviz graph of its wiring. The command's callback passes the
 * parsed options to RunGraph, which finds the file, applies the project settings to a new engine,
 * builds the scene in it and has the graph text written from the live objects. The order matters,
 * since the scene is built in an engine that already has its settings. Each stage stops the run at
 * its first failure, and messages go to the error stream, so that the output can be piped straight
 * into dot.
 */
#include <CLI/CLI.hpp>
#include <fstream>
#include <iostream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"
#include "scenefile/WiringGraph.h"

namespace keyhole {

int RunGraph(const GraphOptions& options, std::ostream& out, std::ostream& err) {
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    // The registry is passed by pointer and read again when the graph is written, so it must
    // outlive the engine; declaring it first ensures that.
    std::unique_ptr<Engine> runtime = MakeRuntime({.registry = &registry});
    Engine& engine = *runtime;
    const std::string file = SceneArgument(options.file, options.scenes);
    // An empty string means the scene was found. Asking first gives a missing scene its own
    // message, apart from the problems of a scene that does not build.
    if (const std::string missing = SceneNotFound(file, options.scenes); !missing.empty()) {
        err << file << ": " << missing << "\n";
        return kExitProblems;
    }
    if (!SetUpProject(engine, options.project, file, err))
        return kExitProblems;
    SceneBuild build = BuildSceneFile(engine, file);
    if (!build.Ok()) {
        AddProjectNote(file, options.project, build.problems);
        for (const SceneProblem& p : build.problems)
            err << FormatProblem(p) << "\n";
        return kExitProblems;
    }
    std::string problem;
    WiringGraphOptions graph{.focus = options.focus, .instances = {}, .open = options.open};
    // The link from an object to the file it was instanced from is known to the build data, so it
    // is copied into the graph options for the writer.
    for (const auto& [object, instance] : build.data.instances)
        graph.instances[object] = instance.file;
    const std::string text = WriteWiringGraph(*build.scene, registry, graph, &problem);
    // A problem here is blamed on the --focus argument, not on the scene, hence kExitUsage. It is
    // tested before EmitText, so no output file is touched.
    if (!problem.empty()) {
        err << "keyhole graph: --focus: " << problem << "\n";
        return kExitUsage;
    }
    return EmitText(text, options.output, "graph", out, err);
}

void RegisterGraphCommand(CLI::App& app) {
    // Shared with the callback, which runs during the parse, when this function's locals are gone.
    auto options = std::make_shared<GraphOptions>();
    CLI::App* cmd = app.add_subcommand(
        "graph",
        "Print a scene's wiring (scene events, references, keys and plugs that fit) as a Graphviz dot graph");
    cmd->add_option("file", options->file, "Scene file (a path, or a logical name in the scenes folder)")
        ->required();
    cmd->add_option(
        "--scenes", options->scenes,
        "Scenes folder for a scene given by name (default: $KEYHOLE_SCENES, else the source tree's scenes)");
    cmd->add_option("--project", options->project,
                    "Project settings file (default: the nearest project.json)");
    cmd->add_option("--focus", options->focus,
                    "Draw only what connects to this object (its path, or a name only one object has) "
                    "and the objects below it");
    // Bound to a list, so each --open adds a name.
    cmd->add_option("--open", options->open,
                    "Draw the inside of this instance (its path or name; '*' for every instance) instead "
                    "of one box (may be repeated)");
    cmd->add_option("-o,--output", options->output, "Write the graph to this file instead of printing it");
    cmd->callback([options] { SetExitCode(RunGraph(*options, std::cout, std::cerr)); });
}

}  // namespace keyhole
