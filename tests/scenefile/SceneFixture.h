/*
 * Gives the scene file tests path and text helpers and a gtest fixture that builds scenes from
 * JSON text. The fixture's engine works on the fixture's own registry, so SetUp registers the
 * types before it loads and applies the project settings. It then makes the scratch folder and
 * empties the lifecycle log, which outlives a single test. Build passes text to BuildScene with
 * that engine, and Problems joins the reported problems into one string.
 */
#pragma once
// Shared set-up of the scene file tests: a registry with the test types, an engine with the
// bundled project settings, and a temporary scenes folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "scenefile/SceneFile.h"
#include "tests/scenefile/TestTypes.h"
#include "tests/support/Files.h"

namespace keyhole::test {

inline std::filesystem::path SourceDir() {
    return KEYHOLE_SOURCE_DIR;
}
inline std::filesystem::path DataDir() {
    return SourceDir() / "tests/scenefile/data";
}

inline std::string ReadText(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::filesystem::path& p, const std::string& text) {
    std::ofstream out(p, std::ios::binary);
    out << text;
}

/// The scene object at `path` ("Room/Door"), or nullptr.
inline SceneObject* FindPath(Scene& scene, const std::string& path) {
    // Climbs from each object to its root, putting parent names in front: Door under Room becomes
    // "Room/Door". With equal paths the first object in scene order is returned.
    for (const auto& o : scene.Objects()) {
        std::string p = o->Name();
        for (SceneObject* a = o->Parent(); a; a = a->Parent())
            p = a->Name() + "/" + p;
        if (p == path)
            return o.get();
    }
    return nullptr;
}

/// Every problem of a build, one a line.
inline std::string Problems(const SceneBuild& b) {
    std::string s;
    for (const auto& p : b.problems)
        s += FormatProblem(p) + "\n";
    return s;
}

class SceneFileTest : public ::testing::Test {
protected:
    SceneFileTest() : engine(&registry) {}

    void SetUp() override {
        RegisterTestTypes(registry);
        ProjectFile project;
        std::vector<SceneProblem> problems;
        ASSERT_TRUE(LoadProjectFile(SourceDir() / "scenes/project.json", project, problems))
            << (problems.empty() ? "" : FormatProblem(problems[0]));
        ApplyProjectFile(engine, project);
        scenes = testing::MakeScratchFolder("keyhole-scenefile-");
        LifecycleLog().clear();
    }
    void TearDown() override {
        std::error_code ec;
        std::filesystem::remove_all(scenes, ec);
    }

    SceneBuild Build(const std::string& text, const std::string& file = "test.scene.json") {
        return BuildScene(engine, text, file);
    }

    // Declared before the engine, which is given its address, so it is built first and destroyed
    // last.
    TypeRegistry registry;
    Engine engine;
    std::filesystem::path scenes;
};

}  // namespace keyhole::test
