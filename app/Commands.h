#pragma once
// The `keyhole` subcommands. Main.cpp registers each one on the CLI11 app; a subcommand's
// callback does its work and records the process exit code with SetExitCode.
#include <filesystem>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

namespace CLI {
class App;
class Option;
}  // namespace CLI

namespace keyhole {

class Engine;
class TypeRegistry;
struct SceneProblem;
struct PlayRequest;
struct PlayOutcome;

/// Exit codes of the command: success, problems found in the input, wrong usage.
inline constexpr int kExitOk = 0;
inline constexpr int kExitProblems = 1;
inline constexpr int kExitUsage = 2;

/// Records the exit code the process returns once the subcommand's callback is done.
void SetExitCode(int code);
int ExitCode();

/// Parses the command line into `app`'s subcommands and runs the chosen one; returns the exit
/// code, with usage errors, escaped exceptions and running out of memory reported on stderr.
int RunCommandLine(CLI::App& app, int argc, char** argv);
/// The path of the running program (/proc/self/exe); empty when it cannot be read.
std::string OwnProgramPath();

/// Fills the registry with every component type the game knows (RegisterAllTypes).
void BuildTypeRegistry(TypeRegistry& registry);
/// What SetUpProject used and what it noticed.
struct ProjectUse {
    /// The project file applied (empty: none was found).
    std::filesystem::path file;
    /// Its warnings (ProjectFile::warnings) and each key name no key has, located in it.
    std::vector<SceneProblem> warnings;
};
/// Loads `project` (or, when empty, the project file of the scene `near`: FindSceneProject)
/// into the engine. Returns false and writes the problems to `err` when the project file is
/// broken; `use`, when given, learns which file applied and its warnings.
bool SetUpProject(Engine& engine, const std::filesystem::path& project, const std::filesystem::path& near,
                  std::ostream& err, ProjectUse* use = nullptr);

/// Prints `text` to `out`, or writes it to the file `output` when one is given; a file that
/// cannot be written is reported on `err` ("<output>: cannot write the <what>").
int EmitText(const std::string& text, const std::string& output, const char* what, std::ostream& out,
             std::ostream& err);

/// Adds a whole-number option whose range error reads "--frames: must be a whole number
/// from 1 to 100000000 (not '1e9')", and whose text is checked before it is converted.
CLI::Option* AddWholeNumberOption(CLI::App& command, const std::string& name, int& value, int minimum,
                                  int maximum, const std::string& help);

/// A window size "WIDTHxHEIGHT", each 16 to 8192 pixels; false (the sizes untouched) otherwise.
bool ParseWindowSize(const std::string& text, int& width, int& height);

/// The subcommand names of `app`, and the nearest one to a misspelt name (empty if none is near).
std::vector<std::string> CommandNames(const CLI::App& app);
std::string NearestCommand(const CLI::App& app, const std::string& given);

/// A scene named on the command line: a file as given when it exists or looks like a path,
/// else a logical name in the scenes folder (`scenesDir`, else $KEYHOLE_SCENES, else the
/// bundled scenes). A name that fits nothing is returned as given, so the loader reports it.
std::string SceneArgument(const std::string& given, const std::string& scenesDir);
/// When `given` names neither a file nor a scene of the scenes folder: a sentence saying so
/// and where it looked (as `play` says it); else empty.
std::string SceneNotFound(const std::string& given, const std::string& scenesDir);

/// Adds NoProjectFileNote to `problems` of the scene `file` when one of them names an unknown
/// tag or layer and no project file belongs to the scene (and none was given as `project`).
void AddProjectNote(const std::string& file, const std::string& project, std::vector<SceneProblem>& problems);

struct CheckOptions {
    std::vector<std::string> files;
    std::string project;
    bool json = false;
    /// Scenes folder for files given by logical name.
    std::string scenes;
    /// Warnings (rooms that load but cannot work) fail the check too.
    bool strict = false;
};
/// True for a playthrough file: not "*.scene.json", and under a "playthroughs" folder or an
/// object with "steps" (and no "objects").
bool IsPlaythroughFile(const std::filesystem::path& file);
/// Checks a playthrough as `keyhole check` does (in CheckPlaythrough.cpp): the parser's
/// problems, then the object paths against the scene it names, located in the file.
void CheckPlaythroughFile(const std::string& file, const CheckOptions& options,
                          std::vector<SceneProblem>& problems, std::vector<SceneProblem>& warnings);

/// Checks scene files; prints every problem and warning (or JSON with --json). Returns the
/// exit code: problems fail it, warnings only with `strict`.
int RunCheck(const CheckOptions& options, std::ostream& out, std::ostream& err);

/// `keyhole check --fix [--dry-run]`, in FixCommand.cpp.
struct FixFlags {
    bool fix = false;
    bool dryRun = false;
};
/// Adds --fix and --dry-run to the check command.
std::shared_ptr<FixFlags> AddFixOptions(CLI::App& check);
/// Adds the needed components and runs the edit-time steps of each file, writing it back
/// (or, with dryRun, printing the line diff). Returns the exit code.
int RunFix(const CheckOptions& options, const FixFlags& flags, std::ostream& out, std::ostream& err);
/// The authoring steps over a file that loads: missing needed components are appended to
/// `errors`; what the edit-time steps would change is returned as warnings.
std::vector<SceneProblem> CheckAuthoringSteps(Engine& engine, const std::string& file,
                                              std::vector<SceneProblem>& errors);
/// FormatProblem with "warning: " before the message.
std::string FormatWarning(const SceneProblem& p);

struct SchemaOptions {
    std::string project;
    std::string output;
    /// The schema of playthrough files instead of scene files.
    bool playthrough = false;
    /// Scenes folder whose project.json is used when none is near the working folder.
    std::string scenes;
};
/// Prints (or writes to `output`) the JSON Schema of scene files (or playthroughs); says on
/// `err` which project settings it used. Returns the exit code.
int RunSchema(const SchemaOptions& options, std::ostream& out, std::ostream& err);

struct DocsOptions {
    std::string project;
    std::string output;
    std::string scenes;
    /// The playthrough step tables instead of the component reference.
    bool playthrough = false;
    /// Print the README's table of commands instead of the component reference.
    bool commands = false;
};
/// Prints (or writes) the component reference generated from the registry. Returns the exit code.
int RunDocs(const DocsOptions& options, std::ostream& out, std::ostream& err);

/// The project file the schema and docs use: `given`, else the nearest project.json from the
/// working folder up, else the scenes folder's; empty when none. `note` says which, for stderr.
std::filesystem::path ProjectForTools(const std::string& given, const std::string& scenes, std::string& note);

struct GraphOptions {
    std::string file;
    std::string project;
    std::string output;
    /// Scenes folder for a file given by logical name.
    std::string scenes;
    /// Only what connects to this object (WiringGraphOptions::focus).
    std::string focus;
    /// Instances drawn open (WiringGraphOptions::open).
    std::vector<std::string> open;
};
/// Prints (or writes) a scene's wiring as a Graphviz dot graph. Returns the exit code.
int RunGraph(const GraphOptions& options, std::ostream& out, std::ostream& err);

void RegisterCheckCommand(CLI::App& app);
void RegisterSchemaCommand(CLI::App& app);
/// `keyhole docs`, in SchemaCommand.cpp.
void RegisterDocsCommand(CLI::App& app);
void RegisterGraphCommand(CLI::App& app);
/// `keyhole play`, in PlayCommand.cpp.
void RegisterPlayCommand(CLI::App& app);
/// Prints what `keyhole play` prints after a run (the result line, or the failure report
/// and its notes; problems and the project file on stderr after `command`). Returns the
/// exit code.
int ReportPlayOutcome(const char* command, const PlayRequest& request, const PlayOutcome& outcome,
                      bool quiet);
/// `keyhole vr`, in VrCommand.cpp (a line saying it is not built in when OpenXR was not found).
void RegisterVrCommand(CLI::App& app);
/// `keyhole sim`, in SimCommand.cpp.
void RegisterSimCommand(CLI::App& app);
/// `keyhole edit`, in EditCommand.cpp.
void RegisterEditCommand(CLI::App& app);
/// The commands that open a window or a headset session. Where the simulator is built, the
/// keyhole program hands them (with all its arguments) to the program beside it that links
/// the simulator and the headset backend (app/WindowMain.cpp), so that the other commands
/// start without loading SDL, OpenGL and OpenXR.
inline constexpr const char* kWindowCommands[] = {"sim", "edit", "vr"};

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

struct InitOptions {
    std::string folder;
    /// The scene's logical name; empty: made from the folder's name.
    std::string name;
};
/// Makes a new room folder (InitCommand.cpp): a scene, its playthrough, the project file,
/// the player prefab, the schemas and a README. Refuses a folder that holds anything but
/// hidden entries and never replaces a file. Returns the exit code.
int RunInit(const InitOptions& options, std::ostream& out, std::ostream& err);
/// `keyhole init`, in InitCommand.cpp.
void RegisterInitCommand(CLI::App& app);

}  // namespace keyhole
