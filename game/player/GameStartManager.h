#pragma once
#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/SceneObject.h"
#include "xr/RigOrigin.h"

namespace keyhole {

/// The start menu: keeps the left hand's ray on while the menu shows, flips the pointing
/// mode chosen for play with the toggle button (showing a checkmark while the ray is
/// chosen), and on start places the player at the start point, applies the mode and hides
/// the menu. It wires its two handlers to the buttons itself, before its first frame tick;
/// the listeners are never removed.
class GameStartManager : public Component {
    KEYHOLE_COMPONENT(GameStartManager)
public:
    /// Scene object carrying the left hand's ray interactor.
    Ref<SceneObject> leftHandRayInteractor;
    /// Checkmark on the ray toggle button; shown while the ray is chosen.
    Ref<SceneObject> rayCheckmark;
    /// Button that flips the chosen pointing mode.
    Ref<Button> rayToggleButton;
    /// Scene object carrying the left hand's direct interactor.
    Ref<SceneObject> leftHandDirectInteractor;
    /// The start point: its world position and forward direction.
    Ref<Transform> startTeleportPoint;
    /// The player's rig, moved and turned at the start.
    Ref<RigOrigin> xrOrigin;
    /// Button that starts the game.
    Ref<Button> startGameButton;
    /// The start menu's scene object, hidden at the start.
    Ref<SceneObject> menuCanvas;

    /// The pointing mode chosen for play: true for the ray, false for the direct hand.
    bool RayDesiredState() const { return rayDesiredState; }

    /// Click handler of the ray toggle button: flips the choice and the checkmark.
    void ToggleRayDesiredState();
    /// Click handler of the start button: move, turn, apply the pointing mode, hide the menu.
    void StartGame();

    void OnStarted() override;

private:
    // Not scene data: every run begins with the ray chosen.
    bool rayDesiredState = true;
};

}  // namespace keyhole
