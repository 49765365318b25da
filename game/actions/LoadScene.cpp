/*
 * Both operations look up the scene manager on each call and hand the request to it; when there is
 * none, the call ends with a logged error.
 */
#include "game/actions/LoadScene.h"

#include "engine/Reflection.h"
#include "engine/SceneManager.h"
#include "engine/SceneObject.h"

namespace keyhole {

namespace {

// Returns nullptr after logging, so callers must test the result. `c` supplies both the engine to
// search and the object name in the message.
SceneManager* ManagerFor(const Component& c) {
    SceneManager* manager = SceneManager::Find(c.GetEngine());
    if (!manager)
        c.LogError("LoadScene on '" + c.Owner().Name() + "': this runtime has no scene manager");
    return manager;
}

}  // namespace

void LoadScene::Describe(TypeBuilder<LoadScene>& type) {
    type.Purpose("Loads a scene by its logical name, or the active scene again, at the end of the frame.");
    type.Operation("LoadSceneUsingName", &LoadScene::LoadSceneUsingName);
    type.Operation("ReloadCurrentScene", &LoadScene::ReloadCurrentScene);
}

void LoadScene::LoadSceneUsingName(std::string sceneName) {
    if (SceneManager* manager = ManagerFor(*this))
        manager->LoadScene(std::move(sceneName));
}

void LoadScene::ReloadCurrentScene() {
    if (SceneManager* manager = ManagerFor(*this))
        manager->ReloadActiveScene();
}

}  // namespace keyhole
