// Loading scene files: building, installing, names and the scenes folder.
#include <algorithm>

#include "engine/FileRead.h"
#include "engine/TextEscape.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "scenefile/SceneBuilder.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

using scenebuild::Builder;

std::string FormatProblem(const SceneProblem& p) {
    // File names, messages (which quote the file's text) and pointers come from outside.
    std::string out = EscapeText(p.file);
    if (p.line > 0)
        out += ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
    out += ": " + EscapeText(p.message);
    if (!p.pointer.empty())
        out += " (at " + EscapeText(p.pointer) + ")";
    return out;
}

// Searches from the front, so the first entry with the id wins. The caller gets shared ownership
// of the asset, or null when no id matches.
std::shared_ptr<Asset> LoadedScene::FindAsset(std::string_view id) const {
    for (const auto& [key, asset] : assets) {
        if (key == id)
            return asset;
    }
    return nullptr;
}

namespace {

// The parsed tree and the build's scratch are freed by now, but the allocator keeps their
// pages: hand them back, so that a big scene's load leaves only the scene resident.
void ReturnFreedMemory() {
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}

}  // namespace

SceneBuild BuildScene(Engine& engine, std::string_view text, const std::string& fileName,
                      SceneBuildOptions options) {
    // Without a registry no Builder can run, so the build comes back with this one problem and no
    // position.
    const TypeRegistry* registry = engine.Registry();
    if (!registry) {
        SceneBuild out;
        out.problems.push_back({fileName, 0, 0, "", "the engine has no type registry"});
        return out;
    }
    // The Builder is a temporary that dies at the end of this statement. The trim must stay a
    // separate, later step, or the Builder's own memory would still be in use when it runs.
    SceneBuild out = Builder(engine, *registry, text, fileName, options).Run();
    ReturnFreedMemory();
    return out;
}

// Adds at most one problem to the list and returns the read in every case, so the caller has to
// test Ok() before using the text.
FileReadResult ReadSceneFile(const std::filesystem::path& path, std::vector<SceneProblem>& problems) {
    const std::string file = path.string();
    FileReadResult read = ReadFileBounded(path, {.maxBytes = kMaxSceneFileBytes});
    switch (read.error) {
        case FileReadError::None:
            break;
        case FileReadError::Missing:
        case FileReadError::NotRegular:
            problems.push_back(
                {file, 0, 0, "", "cannot read the file: it does not exist or is not a regular file"});
            break;
        case FileReadError::TooLarge:
            problems.push_back({file, 0, 0, "",
                                "file is " + std::to_string(read.size) + " bytes, more than the limit of " +
                                    std::to_string(kMaxSceneFileBytes) + " bytes"});
            break;
        case FileReadError::Unreadable:
            problems.push_back({file, 0, 0, "", "cannot open the file: " + read.problem});
            break;
    }
    return read;
}

SceneBuild BuildSceneFile(Engine& engine, const std::filesystem::path& path, SceneBuildOptions options) {
    SceneBuild out;
    const FileReadResult read = ReadSceneFile(path, out.problems);
    if (!read.Ok())
        return out;
    // The text is passed on without a copy, so `read` has to stay alive until the build is done.
    return BuildScene(engine, read.text, path.string(), options);
}

// Ends the batch that the build left open, for a scene that is used without InstallScene. A build
// with no scene is left alone.
void FinishScene(SceneBuild& build) {
    if (build.scene)
        build.scene->EndBatch();
}

// Takes the scene and its data out of `build`, so call it only for a build that is Ok and don't
// use those two members afterwards. The file state already holds the new data when ReplaceScene
// runs.
Scene& InstallScene(Engine& engine, SceneBuild& build) {
    // The batch stays open: the engine ends it once the old scene is torn down. The data
    // moves rather than copies: a big scene's places are a good part of its memory.
    GetSceneFileState(engine).scene = std::move(build.data);
    return engine.ReplaceScene(std::move(build.scene));
}

// The ranges are spelled out so that the result doesn't depend on the locale. With '.', '/' and
// '\' refused, a name can't climb out of a folder or name a subfolder: "level-1" passes,
// "../level" and "a/b" don't.
bool IsValidSceneName(std::string_view name) {
    if (name.empty() || name.size() > kMaxSceneNameLength)
        return false;
    return std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
               c == '-';
    });
}

std::filesystem::path SceneNamePath(const std::filesystem::path& scenesFolder, std::string_view name,
                                    std::string& error) {
    if (!IsValidSceneName(name)) {
        // Only the first 80 bytes are quoted, which keeps the message short however long the name
        // is.
        std::string shown(name.substr(0, 80));
        if (name.empty()) {
            error = "scene name is empty";
        } else if (name.size() > kMaxSceneNameLength) {
            error = "scene name '" + shown + "...' is longer than " + std::to_string(kMaxSceneNameLength) +
                    " characters";
        } else {
            error = "scene name '" + shown +
                    "' is not a scene name: use only letters, digits, '_' and '-' (scenes are found by name "
                    "in the scenes "
                    "folder, not by path)";
        }
        return {};
    }
    // An empty error is the sign of success that LoadSceneByName tests, so text left from an
    // earlier call must go.
    error.clear();
    return scenesFolder / (std::string(name) + std::string(kSceneFileSuffix));
}

// An empty list means that the scene is installed. Each failure returns before InstallScene, so
// the engine's scene is replaced only after the name, the folder check and the build have all
// passed.
std::vector<SceneProblem> LoadSceneByName(Engine& engine, const std::filesystem::path& scenesFolder,
                                          std::string_view name) {
    std::string error;
    const std::filesystem::path path = SceneNamePath(scenesFolder, name, error);
    if (!error.empty())
        return {SceneProblem{std::string(name), 0, 0, "", error}};
    // A scene found by name is one of the folder's own: a link that leads out of it is refused.
    if (!IsInsideFolder(path, scenesFolder))
        return {SceneProblem{
            path.string(), 0, 0, "",
            "the scene file is a link that leads outside the scenes folder '" + scenesFolder.string() + "'"}};
    SceneBuild build = BuildSceneFile(engine, path);
    if (!build.Ok())
        return build.problems;
    InstallScene(engine, build);
    return {};
}

void InstallSceneLoader(Engine& engine, const std::filesystem::path& scenesFolder) {
    // Creates the state now if the engine has none yet; the returned reference isn't needed here.
    GetSceneFileState(engine);
    // The folder is captured by copy because the loader outlives this call. Its result is empty on
    // success, otherwise one line per problem.
    engine.sceneLoader = [scenesFolder](Engine& e, const std::string& name) -> std::string {
        const std::vector<SceneProblem> problems = LoadSceneByName(e, scenesFolder, name);
        std::string text;
        for (const SceneProblem& p : problems) {
            if (!text.empty())
                text += "\n";
            text += FormatProblem(p);
        }
        return text;
    };
}

// Adds the state on first use, so later calls for the same engine share one state.
SceneFileState& GetSceneFileState(Engine& engine) {
    if (auto* s = engine.GetSystem<SceneFileState>())
        return *s;
    return engine.AddSystem<SceneFileState>();
}

}  // namespace keyhole
