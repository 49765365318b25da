/*
 * Keeps one requested scene load and carries it out at the end-of-frame stage through the engine's
 * scene loader. After a successful load it records the name together with the resulting scene,
 * which is how a reload finds the name to ask for again. Unloading that scene breaks the pairing.
 */
#include "engine/SceneManager.h"

#include "engine/Scene.h"

namespace keyhole {

const char* LoadSceneModeName(LoadSceneMode mode) {
    switch (mode) {
        case LoadSceneMode::Single:
            return "Single";
    }
    return "Single";
}

namespace {

/// Text as it may be shown in one log line: control characters escaped, long texts cut.
std::string Shown(std::string_view text, size_t limit = 80) {
    std::string out;
    for (char c : text.substr(0, limit)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            // The two digits are the high and low half of the byte: a newline, 0x0a, gives 0 and
            // 10 and is written as \x0a. The limit counts input characters, so escaped text can
            // come out longer.
            static const char* kHex = "0123456789abcdef";
            out += "\\x";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    if (text.size() > limit)
        out += "...";
    return out;
}

}  // namespace

void SceneManager::LoadScene(std::string name, LoadSceneMode mode) {
    pending_ = std::move(name);
    pendingMode_ = mode;
}

void SceneManager::ReloadActiveScene() {
    LoadScene(ActiveSceneName());
}

std::string SceneManager::ActiveSceneName() const {
    const Scene& scene = engine_.GetScene();
    // The recorded name counts only while the scene it was loaded for is still the engine's
    // current one.
    if (loadedScene_ == &scene && !loadedName_.empty())
        return loadedName_;
    return scene.Name();
}

bool SceneManager::ProcessPendingLoad() {
    if (!pending_)
        return false;
    const std::string name = std::move(*pending_);
    const LoadSceneMode mode = pendingMode_;
    // Cleared before the loader runs, so a refused name is not tried again next frame and a
    // request made during the load stays pending.
    pending_.reset();
    for (char c : name) {
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
            engine_.log.Error("Scene '" + Shown(name) +
                              "' cannot be loaded: a scene name holds no control characters");
            return false;
        }
    }
    if (!engine_.sceneLoader) {
        engine_.log.Error("Scene '" + Shown(name) + "' cannot be loaded: no scene loader is installed");
        return false;
    }
    // The loader raises the engine's scene-loaded notification; the mode is readable meanwhile.
    const LoadSceneMode before = lastMode_;
    lastMode_ = mode;
    const std::string error = engine_.sceneLoader(engine_, name);
    if (!error.empty()) {
        lastMode_ = before;
        // The loader names the scene in front of its problem; the line names it once.
        std::string_view first(error);
        const size_t end = first.find('\n');
        first = first.substr(0, end);
        // With name "Hall" and error "Hall: not found", the first 6 characters match "Hall: " and
        // are cut, leaving "not found".
        if (first.substr(0, name.size() + 2) == name + ": ")
            first.remove_prefix(name.size() + 2);
        engine_.log.Error("Scene '" + Shown(name) + "' cannot be loaded: " + Shown(first, 400) +
                          (end == std::string::npos ? "" : " (and more problems)"));
        return false;
    }
    loadedName_ = name;
    loadedScene_ = &engine_.GetScene();
    ++loads_;
    return true;
}

void SceneManager::OnSceneUnloading(Scene& scene) {
    // Forgetting the pointer keeps a later scene that happens to get the same address from being
    // taken for this one.
    if (&scene == loadedScene_)
        loadedScene_ = nullptr;
}

void SceneManager::OnStage(FrameStage stage) {
    if (stage == FrameStage::EndOfFrame)
        ProcessPendingLoad();
}

}  // namespace keyhole
