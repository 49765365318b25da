// libFuzzer target: load a scene from arbitrary bytes with the game's own types and, when it
// loads, run it for a few frames with physics, input and interaction, the player's hands
// moving through it. Nothing may crash, and no position may become non-finite without the
// physics world taking the body out.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "game/AllTypes.h"
#include "playthrough/PlayerDriver.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"

namespace {

const keyhole::TypeRegistry& Registry() {
    static keyhole::TypeRegistry* registry = [] {
        auto* r = new keyhole::TypeRegistry;
        keyhole::RegisterAllTypes(*r);
        return r;
    }();
    return *registry;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    std::unique_ptr<keyhole::Engine> engine = keyhole::MakeRuntime({.registry = &Registry()});
    keyhole::ProjectFile project;
    std::vector<keyhole::SceneProblem> problems;
    if (keyhole::LoadProjectFile(KEYHOLE_SOURCE_DIR "/scenes/project.json", project, problems))
        keyhole::ApplyProjectFile(*engine, project);
    engine->assetFolder = KEYHOLE_SOURCE_DIR "/scenes";
    keyhole::SceneBuild build = keyhole::BuildScene(*engine, text, "fuzz.scene.json");
    if (!build.Ok()) {
        if (build.problems.empty())
            __builtin_trap();  // refused without saying why
        return 0;
    }
    keyhole::InstallScene(*engine, build);
    keyhole::PlayerDriver player(*engine);
    for (int frame = 0; frame < 20; ++frame) {
        const float t = static_cast<float>(frame) * 0.05f;
        player.SetHandPosition(keyhole::PlayerHand::Left, {std::sin(t) * 0.3f, 1.0f, 0.4f});
        player.SetInput(keyhole::PlayerHand::Left, keyhole::ControllerInput::Grip, frame % 6 < 3);
        player.SetInput(keyhole::PlayerHand::Right, keyhole::ControllerInput::Trigger, frame % 4 < 2);
        player.BeforeFrame();
        engine->Step(1.0f / 60.0f);
    }
    return 0;
}
