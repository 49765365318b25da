#pragma once
// The `keyhole` subcommands. Main.cpp registers each one on the CLI11 app; a subcommand's
// callback does its work and records the process exit code with SetExitCode.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace keyhole {

class Engine;
class TypeRegistry;

/// Exit codes of the command: success, problems found in the input, wrong usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;
inline constexpr int kExitUsage = 2;

/// Records the exit code the process returns once the subcommand's callback is done.
void SetExitCode(int code);
int ExitCode();

/// Fills the registry with every component type the game knows (RegisterAllTypes).
void BuildTypeRegistry(TypeRegistry& registry);
/// Loads `project` (or, when empty, the project.json nearest to `near`) into the engine.
/// Returns false and writes the problems to `err` when the project file is broken.
bool SetUpProject(Engine& engine, const std::filesystem::path& project, const std::filesystem::path& near,
                  std::ostream& err);

/// Prints `text` to `out`, or writes it to the file `output` when one is given; a file that
/// cannot be written is reported on `err` ("<output>: cannot write the <what>").
int EmitText(const std::string& text, const std::string& output, const char* what, std::ostream& out,
             std::ostream& err);

struct CheckOptions {
    std::vector<std::string> files;
    std::string project;
    bool json = false;
};
/// Checks scene files; prints every problem (or JSON with --json). Returns the exit code.
int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);

struct SchemaOptions {
    std::string project;
    std::string output;
};
/// Prints (or writes to `output`) the JSON Schema of scene files. Returns the exit code.
int RunSchema(const SchemaOptions& options, std::ostream& out, std::ostream& err);

struct GraphOptions {
    std::string file;
    std::string project;
    std::string output;
};
/// Prints (or writes) a scene's wiring as a Graphviz dot graph. Returns the exit code.
int RunGraph(const GraphOptions& options, std::ostream& out, std::ostream& err);

void RegisterCheckCommand(CLI::App& app);
void RegisterSchemaCommand(CLI::App& app);
void RegisterGraphCommand(CLI::App& app);
/// `keyhole play`, in PlayCommand.cpp.
void RegisterPlayCommand(CLI::App& app);
/// `keyhole sim`, in SimCommand.cpp.
void RegisterSimCommand(CLI::App& app);

}  // namespace keyhole
