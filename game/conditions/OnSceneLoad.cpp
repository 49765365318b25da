/*
 * Connects to the engine's sceneLoaded signal at creation and fires OnLoad for each load reported
 * until the component is destroyed.
 */
#include "game/conditions/OnSceneLoad.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

void OnSceneLoad::Describe(TypeBuilder<OnSceneLoad>& type) {
    type.Purpose("Fires OnLoad on every scene load while the component exists.");
    type.Field("OnLoad", &OnSceneLoad::OnLoad);
}

void OnSceneLoad::OnCreated() {
    // Without this return a template would fire OnLoad alongside the copies made from it.
    if (Owner().IsTemplate())
        return;
    subscription_ =
        GetEngine().sceneLoaded.Connect([this](Scene& scene) { PlayEvent(scene); }, this, "PlayEvent");
}

void OnSceneLoad::OnDestroyed() {
    subscription_.Disconnect();
}

void OnSceneLoad::PlayEvent(Scene&) {
    OnLoad.Invoke();
}

}  // namespace keyhole
