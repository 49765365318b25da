// Loading scene files: building, installing, names and the scenes folder.
#include <algorithm>
#include <fstream>
#include <sstream>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#include "scenefile/SceneBuilder.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

using scenebuild::Builder;

std::string FormatProblem(const SceneProblem& p) {
    std::string out = p.file;
    if (p.line > 0)
        out += ":" + std::to_string(p.line) + ":" + std::to_string(p.column);
    out += ": " + p.message;
    if (!p.pointer.empty())
        out += " (at " + p.pointer + ")";
    return out;
}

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

SceneBuild BuildScene(Engine& engine, std::string_view text, const std::string& fileName) {
    const TypeRegistry* registry = engine.Registry();
    if (!registry) {
        SceneBuild out;
        out.problems.push_back({fileName, 0, 0, "", "the engine has no type registry"});
        return out;
    }
    SceneBuild out = Builder(engine, *registry, text, fileName).Run();
    ReturnFreedMemory();
    return out;
}

SceneBuild BuildSceneFile(Engine& engine, const std::filesystem::path& path) {
    SceneBuild out;
    const std::string file = path.string();
    std::error_code ec;
    const auto size = std::filesystem::file_size(path, ec);
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        out.problems.push_back(
            {file, 0, 0, "", "cannot read the file: it does not exist or is not a regular file"});
        return out;
    }
    if (size > kMaxSceneFileBytes) {
        out.problems.push_back({file, 0, 0, "",
                                "file is " + std::to_string(size) + " bytes, more than the limit of " +
                                    std::to_string(kMaxSceneFileBytes) + " bytes"});
        return out;
    }
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        out.problems.push_back({file, 0, 0, "", "cannot open the file"});
        return out;
    }
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return BuildScene(engine, text, file);
}

void FinishScene(SceneBuild& build) {
    if (build.scene)
        build.scene->EndBatch();
}

Scene& InstallScene(Engine& engine, SceneBuild& build) {
    // The batch stays open: the engine ends it once the old scene is torn down.
    GetSceneFileState(engine).scene = build.data;
    return engine.ReplaceScene(std::move(build.scene));
}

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
    error.clear();
    return scenesFolder / (std::string(name) + std::string(kSceneFileSuffix));
}

std::vector<SceneProblem> LoadSceneByName(Engine& engine, const std::filesystem::path& scenesFolder,
                                          std::string_view name) {
    std::string error;
    const std::filesystem::path path = SceneNamePath(scenesFolder, name, error);
    if (!error.empty())
        return {SceneProblem{std::string(name), 0, 0, "", error}};
    SceneBuild build = BuildSceneFile(engine, path);
    if (!build.Ok())
        return build.problems;
    InstallScene(engine, build);
    return {};
}

void InstallSceneLoader(Engine& engine, const std::filesystem::path& scenesFolder) {
    GetSceneFileState(engine);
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

SceneFileState& GetSceneFileState(Engine& engine) {
    if (auto* s = engine.GetSystem<SceneFileState>())
        return *s;
    return engine.AddSystem<SceneFileState>();
}

}  // namespace keyhole
