#pragma once
// Where the files a command names are: scenes, playthroughs and the project file of a scene.
// Every command (play, check, test, sim, monkey, graph, fix) finds them through these, so a
// bare file name, "./x", a nested path and an absolute one mean the same thing everywhere.
#include <filesystem>
#include <string>
#include <vector>

namespace keyhole {

/// The folder `file` is in: its parent, or "." for a bare file name (never empty).
std::filesystem::path FolderOf(const std::filesystem::path& file);

/// The logical name of a scene file ("rooms/lab.scene.json" → "lab"); a name stays as it is.
std::string SceneNameOf(const std::string& scene);

/// A scene named on the command line: a path to a file when it names one; else a logical
/// name, looked for in the working folder and then in the scenes folder. Empty, with
/// `problem` saying where it looked, when nothing fits.
std::filesystem::path ResolveSceneArgument(const std::string& scene,
                                           const std::filesystem::path& scenesFolder, std::string& problem);

/// A playthrough named on the command line: the file as given when it exists (or is
/// absolute); else "NAME" or "NAME.json" in the working folder's "playthroughs" folder, then
/// in the scenes folder's. Names that lead out of those folders are not looked for there.
/// The path as given when nothing fits, so that reading it reports it.
std::filesystem::path ResolvePlaythrough(const std::string& given, const std::filesystem::path& scenesFolder);

/// When no project file belongs to the scenes of `sceneFolder` and a problem is one a project
/// file would answer (an unknown tag or layer), adds a sentence saying where the project file
/// was looked for and how to make one.
void AddProjectNote(const std::filesystem::path& sceneFolder, std::vector<std::string>& problems);

}  // namespace keyhole
