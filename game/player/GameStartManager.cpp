/*
 * Runs the start menu, from wiring its buttons to placing the player. The toggle listener flips
 * rayDesiredState and the checkmark only; the hand objects stay as they are until the start
 * listener applies the choice. References are looked up at each use, and an empty one just skips
 * the step that needs it.
 */
#include "game/player/GameStartManager.h"

#include "engine/Reflection.h"

namespace keyhole {

void GameStartManager::Describe(TypeBuilder<GameStartManager>& type) {
    type.Purpose(
        "The start menu: chooses the pointing mode and places the player at the start point when play "
        "begins.");
    type.Field("leftHandRayInteractor", &GameStartManager::leftHandRayInteractor).Group("Ray Teleport");
    type.Field("rayCheckmark", &GameStartManager::rayCheckmark).Group("Ray Teleport");
    type.Field("rayToggleButton", &GameStartManager::rayToggleButton).Group("Ray Teleport");
    type.Field("leftHandDirectInteractor", &GameStartManager::leftHandDirectInteractor)
        .Group("Direct Interactor");
    type.Field("startTeleportPoint", &GameStartManager::startTeleportPoint).Group("Player Teleport");
    type.Field("xrOrigin", &GameStartManager::xrOrigin).Group("Player Teleport");
    type.Field("startGameButton", &GameStartManager::startGameButton).Group("Start Game UI");
    type.Field("menuCanvas", &GameStartManager::menuCanvas).Group("Start Game UI");
    type.Field("rayDesiredState", &GameStartManager::rayDesiredState).Group("State").ReadOnly();
}

void GameStartManager::OnStarted() {
    // Switched on whatever rayDesiredState says, since the choice takes effect only in StartGame.
    if (auto* ray = leftHandRayInteractor.TryGet())
        ray->SetActive(true);
    if (auto* check = rayCheckmark.TryGet())
        check->SetActive(rayDesiredState);
    // The buttons' click events hold these listeners for the rest of the scene; they
    // are skipped once this component is destroyed.
    Ref<GameStartManager> self(this);
    if (auto* toggle = rayToggleButton.TryGet()) {
        // The listener outlives this call, so it captures the Ref by value and looks the component
        // up at each click.
        toggle->onClick.AddListener([self] {
            if (auto* me = self.TryGet())
                me->ToggleRayDesiredState();
        });
    }
    if (auto* start = startGameButton.TryGet()) {
        start->onClick.AddListener([self] {
            if (auto* me = self.TryGet())
                me->StartGame();
        });
    }
}

void GameStartManager::ToggleRayDesiredState() {
    rayDesiredState = !rayDesiredState;
    if (auto* check = rayCheckmark.TryGet())
        check->SetActive(rayDesiredState);
}

void GameStartManager::StartGame() {
    RigOrigin* rig = xrOrigin.TryGet();
    Transform* point = startTeleportPoint.TryGet();
    // Both are needed to place the player; if either is missing, the pointing mode is still
    // applied and the menu still hidden.
    if (rig && point) {
        rig->MoveCameraToWorldLocation(point->Position());
        rig->MatchOriginUpCameraForward(kVecUp, point->Forward());
    }
    // The two hand objects get opposite states: without a toggle the ray is on and the direct hand
    // off, after one toggle the reverse.
    if (auto* ray = leftHandRayInteractor.TryGet())
        ray->SetActive(rayDesiredState);
    if (auto* direct = leftHandDirectInteractor.TryGet())
        direct->SetActive(!rayDesiredState);
    if (auto* menu = menuCanvas.TryGet())
        menu->SetActive(false);
}

}  // namespace keyhole
