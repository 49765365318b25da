// `keyhole init DIR`: a new room folder that passes `keyhole test` at once.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <nlohmann/json.hpp>

#include "app/Commands.h"
#include "app/InitFiles.h"
#include "engine/Reflection.h"
#include "engine/TextEscape.h"
#include "playthrough/PlaythroughSchema.h"
#include "scenefile/SceneFile.h"
#include "scenefile/SceneSchema.h"

namespace keyhole {

namespace {

namespace fs = std::filesystem;

// The room's scene: "@NAME@" is the scene's name.
constexpr const char* kScene =
    R"(// A room made by `keyhole init`: a floor, the player and a button that lights a lamp.
// The format is described in docs/scene-format.md of the keyhole repository.
{
  "$schema": "scene.schema.json",
  "name": "@NAME@",
  "assets": {
    "materials": [
      {"id": "red", "shader": "Standard", "color": "#cc2222"},
      {"id": "stone", "shader": "Standard", "color": "#8a8a80"}
    ]
  },
  "objects": [
    {
      // 20 cm thick, so that a small prop falling fast still lands on it.
      "name": "Floor",
      "tag": "Environment",
      "transform": {"position": [0, -0.1, 0]},
      "components": [
        {"type": "BoxCollider", "size": [6, 0.2, 6]},
        {"type": "Renderer", "materials": ["stone"]}
      ]
    },
    // The player stands at the origin, looking along +z; the right hand starts at [0.25, 1.2, 0.3].
    {"instance": "prefabs/player_rig.prefab.json"},
    {
      // Pressed from above, past half its travel (pressDistance); the lamp is lit while it is down.
      "name": "Button",
      "transform": {"position": [0.5, 1.0, 0.6]},
      "components": [
        {"type": "BoxCollider", "size": [0.12, 0.2, 0.12], "isTrigger": true},
        {
          "type": "XRButton",
          "buttonTransform": "Button/Cap",
          "pressDistance": 0.1,
          "OnPress": [{"target": "Lamp", "operation": "SetActive", "argument": true}],
          "OnRelease": [{"target": "Lamp", "operation": "SetActive", "argument": false}]
        }
      ],
      "children": [
        {
          "name": "Cap",
          "transform": {"position": [0, 0.05, 0]},
          "components": [{"type": "Renderer", "mesh": "Cylinder", "meshSize": [0.1, 0.04, 0.1], "materials": ["red"]}]
        }
      ]
    },
    {
      "name": "Lamp",
      "active": false,
      "transform": {"position": [0.5, 1.4, 0.6]},
      "components": [{"type": "Light", "color": [1, 0.9, 0.6, 1]}]
    }
  ]
}
)";

// The path follows the numbers in kScene: the button stands at x 0.5, z 0.6, so the hand keeps
// those and changes only its height. Going from 1.14 to 1.02 moves it down 0.12, more than half of
// the button's pressDistance of 0.1. Moving the button in kScene means moving these points too.
// The "$schema" path starts with "../" because RunInit puts this file in playthroughs/.
constexpr const char* kPlaythrough = R"({
  "$schema": "../playthrough.schema.json",
  "name": "solve",
  "description": "The right hand presses the button from above; the lamp is lit while the button is down.",
  "scene": "@NAME@",
  "frameRate": 60,
  "steps": [
    {"expect": "active", "object": "Lamp", "equals": false},
    {"do": "path", "hand": "right", "frames": 10, "through": [[0.5, 1.4, 0.6], {"to": [0.5, 1.14, 0.6], "frames": 4}],
     "note": "from above, into the button's volume"},
    {"do": "path", "hand": "right", "frames": 6, "through": [[0.5, 1.02, 0.6]], "note": "down past half its travel"},
    {"expect": "active", "object": "Lamp", "equals": true},
    {"do": "path", "hand": "right", "frames": 8, "through": [[0.5, 1.4, 0.6]], "note": "back up: released"},
    {"expect": "active", "object": "Lamp", "equals": false}
  ]
}
)";

// Names the files RunInit writes, so a change to its list needs a change here. The scene file is
// spelled with ".scene.json", which has to agree with kSceneFileSuffix. As in the other templates,
// the characters )" inside the text would end the literal.
constexpr const char* kReadme = R"(# @NAME@

A keyhole room made by `keyhole init`. From this folder:

    keyhole test .                                            # runs playthroughs/solve.json
    keyhole play --playthrough playthroughs/solve.json --trace
    keyhole check @NAME@.scene.json                           # every problem, with line and column
    keyhole sim @NAME@.scene.json                             # the room in a window
    keyhole graph @NAME@.scene.json | dot -Tsvg > wiring.svg

- `@NAME@.scene.json`: the room: a floor, the player and a button that lights a lamp.
- `playthroughs/solve.json`: what the player does and what must happen; every `.json` file in
  `playthroughs/` is one `keyhole test` runs.
- `prefabs/player_rig.prefab.json`: the player (head and two hands), instanced by the scene.
  Change it where it is instanced: `"children"` and `"components"` there change or add to it.
- `prefabs/key.prefab.json`, `prefabs/drawer_lock.prefab.json`, `prefabs/key_lock.prefab.json`:
  a key, a chest with a locked drawer and a locked cabinet, to instance the same way
  (`{"instance": "prefabs/key.prefab.json"}`); a key opens a lock whose `requiredKeyID` is its
  `keyID`.
- `prefabs/fuse.prefab.json`, `prefabs/plug.prefab.json`, `prefabs/fuse_box.prefab.json`,
  `prefabs/electric_panel.prefab.json`: fuses power the fuse box, which powers the panel's plug
  sockets; the box and the panel name the materials `metal` and `glass_off`, which the scene
  that instances them gives.
- `project.json`: the tags, physics layers and input buttons the components need.
- `scene.schema.json`, `playthrough.schema.json`: completion and help in editors. After
  changing `project.json`: `keyhole schema --project project.json -o scene.schema.json`.

Next steps: the tutorial (docs/tutorial.md in the keyhole repository) adds a key and a locked
drawer to this room; docs/components.md lists every component; docs/playthrough-format.md
every step and expectation.
)";

// Takes the text by value and edits that copy, so the templates stay as they are.
std::string WithName(std::string text, const std::string& name) {
    // The search goes on after the inserted name, not at its start, so a name that itself held the
    // marker could not make the loop run forever.
    for (size_t at = text.find("@NAME@"); at != std::string::npos; at = text.find("@NAME@", at + name.size()))
        text.replace(at, 6, name);
    // The 6 used above is the length of "@NAME@"; a longer or shorter marker needs another number
    // there.
    return text;
}

// The folder's name as a scene name: letters, digits, '_' and '-', else "room".
std::string NameFor(const fs::path& folder) {
    // Made absolute and normalised so that "." and ".." give a real folder name instead of dots.
    fs::path abs = fs::absolute(folder).lexically_normal();
    // A path that ends in a slash has an empty last part: "/x/den/" becomes "/x/den" here, and its
    // name is "den". The same happens for ".", which normalises to the current folder with a slash
    // at the end.
    if (!abs.has_filename())
        abs = abs.parent_path();
    std::string name;
    // Goes byte by byte, so "My Room!" becomes "My_Room_", and a letter of two bytes in UTF-8
    // becomes two underscores.
    for (char c : abs.filename().string()) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                        c == '_' || c == '-';
        name += ok ? c : '_';
    }
    // Cutting at any byte is fine at this point, as only ASCII characters are left.
    if (name.size() > kMaxSceneNameLength)
        name.resize(kMaxSceneNameLength);
    // A name with nothing but '_' and '-' says nothing, so "___" becomes "room". So does the empty
    // name that the root folder gives.
    return name.find_first_not_of("_-") == std::string::npos ? "room" : name;
}

// Creates `path` with `text`; never replaces a file (or follows a link) that is there.
std::string WriteNewFile(const fs::path& path, const std::string& text) {
    // O_EXCL makes the check and the creation one step, so a file that appears after RunInit
    // looked at the folder is still not overwritten: the open fails and its reason is returned.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0)
        return std::strerror(errno);
    size_t done = 0;
    // One write may take only part of the text, so the loop goes on from what is done. With 5000
    // bytes to write and 4096 taken, the next call starts at byte 4096 and asks for 904.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        // A signal that arrives before anything was written is no failure; the same part is tried
        // again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // The message is fetched before the close, which may change errno.
            std::string problem = std::strerror(errno);
            ::close(fd);
            return problem;
        }
        done += static_cast<size_t>(n);
    }
    // Some file systems report a failed write only at the close, so its result counts as well.
    if (::close(fd) != 0)
        return std::strerror(errno);
    // An empty string is success here; any other result is the text of the system error.
    return {};
}

}  // namespace

// Does every check that can refuse the request before it makes anything: the name, the folder,
// then the built-in project file. Only after that are all texts put together, the folders made and
// the files written. Mistakes in the arguments give kExitUsage, failures while making the room
// kExitProblems.
int RunInit(const InitOptions& options, std::ostream& out, std::ostream& err) {
    const fs::path folder(options.folder);
    const std::string shownFolder = EscapeText(options.folder);
    // Only a name taken from the folder is adapted. A name given with --name is used as it is, and
    // refused below when it is not valid.
    const std::string name = options.name.empty() ? NameFor(folder) : options.name;
    if (!IsValidSceneName(name)) {
        std::string error;
        // Called only for the message it puts in error; the path it returns is not used.
        SceneNamePath({}, name, error);
        err << "keyhole init: --name: " << EscapeText(error) << "\n";
        return kExitUsage;
    }
    std::error_code ec;
    // A folder that holds only hidden entries (a fresh repository's .git) is still empty enough.
    if (fs::exists(folder, ec)) {
        // Anything else at this path, such as a plain file, is refused here, before the listing
        // below would fail on it.
        if (!fs::is_directory(folder, ec)) {
            err << "keyhole init: '" << shownFolder << "' exists and is not a folder\n";
            return kExitUsage;
        }
        std::vector<std::string> present;
        // On an error the iterator becomes the end iterator, so the loop stops just as it does for
        // an empty folder. The test of ec after the loop tells the two apart.
        for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator();
             it.increment(ec)) {
            const std::string entry = it->path().filename().string();
            if (entry.empty() || entry[0] != '.')
                present.push_back(entry);
        }
        if (ec) {
            err << "keyhole init: cannot read the folder '" << shownFolder << "': " << ec.message() << "\n";
            return kExitUsage;
        }
        if (!present.empty()) {
            // A folder is listed in no fixed order; sorting makes the message the same each time.
            // With "b", "a" and "c" present it says that the folder holds 'a' and 2 more.
            std::sort(present.begin(), present.end());
            err << "keyhole init: '" << shownFolder << "' is not empty (it holds '"
                << EscapeText(present.front()) << "'"
                << (present.size() > 1 ? " and " + std::to_string(present.size() - 1) + " more" : "")
                << "); a room is made in a new or empty folder, and nothing is overwritten\n";
            return kExitUsage;
        }
    }

    // Parsed although the text is built in, because the scene schema further down is generated
    // from these settings. The schema therefore matches the project.json written beside it.
    ProjectFile project;
    std::vector<SceneProblem> problems;
    if (!ParseProjectFile(initfiles::kProject, "project.json", project, problems)) {
        err << "keyhole init: the built-in project file does not read\n";
        return kExitProblems;
    }
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    // The paths are relative to the new folder. The same list drives the writing and the report at
    // the end, so a file added here shows up in both; one in a new subfolder also needs that
    // folder in the loop that makes them.
    std::vector<std::pair<fs::path, std::string>> files = {
        {"project.json", initfiles::kProject},
        {name + std::string(kSceneFileSuffix), WithName(kScene, name)},
        {fs::path("playthroughs") / "solve.json", WithName(kPlaythrough, name)},
    };
    for (const initfiles::Prefab& prefab : initfiles::kPrefabs)
        files.emplace_back(fs::path("prefabs") / prefab.file, prefab.text);
    // Generated from the registry at run time instead of kept as text, so it describes the
    // component types this program has.
    files.emplace_back("scene.schema.json", GenerateSceneSchema(registry, project.settings).dump(2) + "\n");
    files.emplace_back("playthrough.schema.json", GeneratePlaythroughSchema().dump(2) + "\n");
    files.emplace_back("README.md", WithName(kReadme, name));
    // The empty path stands for the room's folder itself. All three must exist before the files
    // are written, since WriteNewFile makes no folders. A folder that already exists is no error
    // for create_directories.
    for (const fs::path& sub : {fs::path(), fs::path("playthroughs"), fs::path("prefabs")}) {
        fs::create_directories(folder / sub, ec);
        if (ec) {
            err << "keyhole init: cannot make the folder '" << EscapeText((folder / sub).string())
                << "': " << ec.message() << "\n";
            return kExitProblems;
        }
    }
    // Stops at the first failure and leaves the files already written in place; the message names
    // the one that failed.
    for (const auto& [file, text] : files) {
        if (const std::string problem = WriteNewFile(folder / file, text); !problem.empty()) {
            err << "keyhole init: cannot write '" << EscapeText((folder / file).string()) << "' (" << problem
                << ")\n";
            return kExitProblems;
        }
    }
    out << "Made the room '" << name << "' in " << shownFolder << ":\n";
    // Reached only when every file was written, so the list is what is really there.
    for (const auto& [file, text] : files)
        out << "  " << EscapeText(file.string()) << "\n";
    out << "Next: cd " << shownFolder << " && keyhole test .   (README.md says more)\n";
    return kExitOk;
}

void RegisterInitCommand(CLI::App& app) {
    // The callback holds a copy of this pointer, so the options live on until the parse fills them
    // and runs it.
    auto options = std::make_shared<InitOptions>();
    CLI::App* cmd = app.add_subcommand(
        "init",
        "Make a new room folder that passes `keyhole test` at once: a scene with a floor, the player "
        "and a button, its playthrough, the project file, the player and puzzle-piece prefabs, schemas "
        "and a README");
    cmd->add_option("folder", options->folder, "The folder to make (new, or empty)")->required();
    cmd->add_option("--name", options->name, "The scene's name (default: the folder's name)");
    cmd->callback([options] { SetExitCode(RunInit(*options, std::cout, std::cerr)); });
}

}  // namespace keyhole
