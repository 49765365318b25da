#pragma once
// The `keyhole` subcommands. Main.cpp registers each one on the CLI11 app; a subcommand's
// callback does its work and records the process exit code with SetExitCode.
#include <filesystem>
#include <iosfwd>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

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

/// Adds a whole-number option whose range error reads "--frames: must be a whole number
/// from 1 to 100000000 (not '1e9')", and whose text is checked before it is converted.
CLI::Option* AddWholeNumberOption(CLI::App& command, const std::string& name, int& value, int minimum,
                                  int maximum, const std::string& help);

/// The subcommand names of `app`, and the nearest one to a misspelt name (empty if none is near).
std::vector<std::string> CommandNames(const CLI::App& app);
std::string NearestCommand(const CLI::App& app, const std::string& given);

/// A scene named on the command line: a file as given when it exists or looks like a path,
/// else a logical name in the scenes folder (`scenesDir`, else $KEYHOLE_SCENES, else the
/// bundled scenes). A name that fits nothing is returned as given, so the loader reports it.
std::string SceneArgument(const std::string& given, const std::string& scenesDir);

struct CheckOptions {
    std::vector<std::string> files;
    std::string project;
    bool json = false;
    /// Scenes folder for files given by logical name.
    std::string scenes;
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
    /// Scenes folder for a file given by logical name.
    std::string scenes;
};
/// Prints (or writes) a scene's wiring as a Graphviz dot graph. Returns the exit code.
int RunGraph(const GraphOptions& options, std::ostream& out, std::ostream& err);

void RegisterCheckCommand(CLI::App& app);
void RegisterSchemaCommand(CLI::App& app);
void RegisterGraphCommand(CLI::App& app);
/// `keyhole play`, in PlayCommand.cpp.
void RegisterPlayCommand(CLI::App& app);

struct TestOptions {
    /// Playthrough files and folders (searched for "playthroughs" folders); empty: the bundled scenes.
    std::vector<std::string> paths;
    std::string scenes;
    /// JUnit XML report to write; empty for none.
    std::string junit;
    /// Worker processes at once; 0: one per core.
    int jobs = 0;
    /// Seconds a single playthrough may take before its worker is stopped.
    int timeoutSeconds = 600;
    /// The keyhole binary the workers run (`keyhole play --quiet`); empty: this process's own.
    std::string binary;
};
/// Runs every playthrough found, each in its own worker process, and prints one line per
/// playthrough and a summary. Returns the exit code (1 if any failed or could not run).
int RunTests(const TestOptions& options, std::ostream& out, std::ostream& err);
/// The playthrough files under `paths` in a stable order: files as given, and every .json
/// file inside a folder named "playthroughs" below a given folder. Unknown paths go to `missing`.
std::vector<std::filesystem::path> FindPlaythroughs(const std::vector<std::string>& paths,
                                                    std::vector<std::string>& missing);
/// `keyhole test`, in TestCommand.cpp.
void RegisterTestCommand(CLI::App& app);

struct MonkeyCommandOptions {
    std::string scene = "escape_room";
    std::string scenes;
    int seed = 1;
    int seeds = 1;
    int frames = 10000;
    std::vector<std::string> allowedErrors;
    std::string output;
};
/// Runs the monkey for each seed; prints one line per seed and each violation. Returns the exit code.
int RunMonkeyCommand(const MonkeyCommandOptions& options, std::ostream& out, std::ostream& err);
/// `keyhole monkey`, in MonkeyCommand.cpp.
void RegisterMonkeyCommand(CLI::App& app);

}  // namespace keyhole
