#pragma once
// Fixing a scene file, for `keyhole check` and `keyhole check --fix`: the
// components that types need on their scene objects (added with their defaults) and the
// edit-time steps of every component (engine/EditTimeSteps.h), run on a scene built from the
// file and never created or installed. The result is the file's text with the changes
// patched in, so that comments and formatting outside the changed values stay as they were.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "engine/FileRead.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

class Engine;

/// What the authoring steps find in one scene file.
struct AuthoringReport {
    /// Load problems (then nothing else is done), and every component that lacks a component
    /// its type needs, located at the component's "type".
    std::vector<SceneProblem> errors;
    /// Each value an edit-time step changes (or a needed component added with its defaults
    /// would bring), located at the value in the file or at the component it belongs to.
    std::vector<SceneProblem> warnings;
    /// The file with the needed components added and every edit-time step applied; equal to
    /// the input when nothing changes. Empty when the file has load problems.
    std::string fixedText;
    /// Whether fixedText differs from the input.
    bool changed = false;
    /// False when the file has load problems (nothing can be fixed then).
    bool loaded = false;
};

/// Builds `text` (named `file` in problems) in `engine`, which must have the registry and
/// project settings of the scene, adds the missing needed components, runs every
/// component's edit-time step and reports what changed. The engine's scene is not touched.
AuthoringReport RunAuthoringSteps(Engine& engine, std::string_view text, const std::string& file);
/// Reads the file through the loader's bounded read (ReadSceneFile: it must be a regular
/// file within kMaxSceneFileBytes) into `read` and runs the steps on its text; `read.stamp`
/// is what a write of the fixed text checks the file against (engine/FileReplace.h).
AuthoringReport RunAuthoringStepsOnFile(Engine& engine, const std::filesystem::path& path,
                                        FileReadResult& read);

}  // namespace keyhole
