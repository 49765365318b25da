// One resolution of the scenes, playthroughs and folders the commands are given.
#include "playthrough/Paths.h"

#include <vector>

#include "engine/FileRead.h"
#include "playthrough/Runner.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

namespace fs = std::filesystem;

namespace {

bool LooksLikePath(const std::string& scene) {
    return scene.find('/') != std::string::npos || scene.find('\\') != std::string::npos ||
           (scene.size() > 5 && scene.compare(scene.size() - 5, 5, ".json") == 0);
}

std::string Listed(const std::vector<fs::path>& tried) {
    std::string out;
    for (size_t i = 0; i < tried.size(); ++i)
        out += (i == 0 ? "" : i + 1 == tried.size() ? " and " : ", ") + ("'" + tried[i].string() + "'");
    return out;
}

// `file` in `folder`, written without a leading "./" for the working folder.
fs::path In(const fs::path& folder, const fs::path& file) {
    return folder.empty() || folder == "." ? file : folder / file;
}

// The folder above `folder`, as a path the user would write: "playthroughs" → ".", "." → "..",
// "/rooms/lab/playthroughs" → "/rooms/lab".
fs::path ParentFolder(const fs::path& folder) {
    fs::path up = (folder / "..").lexically_normal();
    if (up.has_relative_path() && !up.has_filename())
        up = up.parent_path();
    return up.empty() ? fs::path(".") : up;
}

// A scene by path, or by logical name in the first of `folders` that has it.
fs::path Resolve(const std::string& scene, const std::vector<fs::path>& folders, const fs::path& near,
                 std::string& problem) {
    std::error_code ec;
    std::vector<fs::path> tried;
    auto isFile = [&](const fs::path& p) {
        tried.push_back(p);
        return fs::is_regular_file(p, ec);
    };
    if (scene.empty()) {
        problem = "no scene given";
        return {};
    }
    if (LooksLikePath(scene) || fs::is_regular_file(scene, ec)) {
        fs::path given(scene);
        if (isFile(given))
            return given;
        if (given.is_relative() && !near.empty() && isFile(In(near, given)))
            return In(near, given);
        problem = "no scene file " + Listed(tried);
        return {};
    }
    std::string nameError;
    SceneNamePath(".", scene, nameError);
    if (!nameError.empty()) {
        problem = nameError;
        return {};
    }
    const std::string file = scene + std::string(kSceneFileSuffix);
    // A scene found by name belongs to the folder it was found in: a link leading out of it
    // is not followed.
    fs::path outside;
    for (const fs::path& folder : folders) {
        fs::path candidate = In(folder, file);
        if (!isFile(candidate))
            continue;
        if (IsInsideFolder(candidate, folder.empty() ? fs::path(".") : folder))
            return candidate;
        if (outside.empty())
            outside = candidate;
    }
    if (!outside.empty()) {
        problem = "the scene file '" + outside.string() + "' is a link that leads outside its folder";
        return {};
    }
    problem = "no scene '" + scene + "': looked for " + Listed(tried) +
              "; give the scene file's path instead of a name, or point to another scenes folder with "
              "--scenes (or KEYHOLE_SCENES)";
    return {};
}

}  // namespace

fs::path FolderOf(const fs::path& file) {
    const fs::path parent = file.parent_path();
    return parent.empty() ? fs::path(".") : parent;
}

std::string SceneNameOf(const std::string& scene) {
    const std::string name = fs::path(scene).filename().string();
    if (name.size() > kSceneFileSuffix.size() && name.ends_with(kSceneFileSuffix))
        return name.substr(0, name.size() - kSceneFileSuffix.size());
    return LooksLikePath(scene) ? fs::path(scene).stem().string() : scene;
}

fs::path ResolveScene(const std::string& scene, const fs::path& scenesFolder, const fs::path& near,
                      std::string& problem) {
    std::vector<fs::path> folders;
    if (!near.empty()) {
        folders.push_back(near);
        folders.push_back(ParentFolder(near));
    }
    folders.push_back(scenesFolder);
    return Resolve(scene, folders, near, problem);
}

fs::path ResolveSceneArgument(const std::string& scene, const fs::path& scenesFolder, std::string& problem) {
    std::error_code ec;
    std::vector<fs::path> folders{"."};
    // The scenes folder, when it is the working folder, is looked at once.
    if (!fs::equivalent(scenesFolder, ".", ec))
        folders.push_back(scenesFolder);
    return Resolve(scene, folders, {}, problem);
}

fs::path ResolvePlaythrough(const std::string& given, const fs::path& scenesFolder) {
    std::error_code ec;
    fs::path p(given);
    if (fs::exists(p, ec) || p.is_absolute())
        return p;
    // Only inside a playthroughs folder: "../../x" or a link out of it is not looked for there.
    for (const fs::path& folder : {fs::path("playthroughs"), scenesFolder / "playthroughs"}) {
        for (const std::string& name : {given, given + ".json"}) {
            fs::path candidate = folder / name;
            if (fs::exists(candidate, ec) && IsInsideFolder(candidate, folder))
                return candidate;
        }
    }
    return p;
}

void AddProjectNote(const fs::path& sceneFolder, std::vector<std::string>& problems) {
    for (const std::string& p : problems) {
        if (!NeedsProjectFile(p))
            continue;
        const ProjectLookup lookup = FindSceneProject(sceneFolder);
        if (lookup.file.empty())
            problems.push_back(NoProjectFileNote(lookup));
        return;
    }
}

}  // namespace keyhole
