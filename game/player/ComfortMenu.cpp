/*
 * Turns clicks on three menu buttons into calls on the input system's comfort control, and writes
 * the settings in force onto two labels. No choice is stored here: the two toggles read the
 * current setting, ask for a different one and repaint the labels, and each frame tick repaints
 * them from the same source. The click connections are made in OnEnabled and dropped in
 * OnDisabled, but the public operations don't depend on them.
 */
#include "game/player/ComfortMenu.h"

#include <string>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "xr/Comfort.h"
#include "xr/InputSystem.h"

namespace keyhole {

void ComfortMenu::Describe(TypeBuilder<ComfortMenu>& type) {
    type.Purpose(
        "The start menu's comfort choices: snap or smooth turning, seated or standing play, and recentring "
        "the view.");
    type.Field("turnButton", &ComfortMenu::turnButton)
        .Group("Turning")
        .Tooltip("Switches snap and smooth turning");
    type.Field("turnLabel", &ComfortMenu::turnLabel).Group("Turning").Tooltip("Shows the turn mode");
    type.Field("seatedButton", &ComfortMenu::seatedButton)
        .Group("Play Height")
        .Tooltip("Switches standing and seated play");
    type.Field("seatedLabel", &ComfortMenu::seatedLabel).Group("Play Height").Tooltip("Shows the play mode");
    type.Field("recentreButton", &ComfortMenu::recentreButton)
        .Group("Recentre")
        .Tooltip("Recentres the view on the player's head");
    type.Operation("ToggleTurn", &ComfortMenu::ToggleTurn);
    type.Operation("ToggleSeated", &ComfortMenu::ToggleSeated);
    type.Operation("Recentre", &ComfortMenu::Recentre);
}

// Looks the control up afresh on each call, so the menu keeps no pointer into the input system
// between operations. Null means there is no input system, and the callers then do nothing.
ComfortControl* ComfortMenu::Comfort() {
    InputSystem* input = GetEngine().FindSystemFor<InputSystem>(*this, "InputSystem");
    return input ? &input->Comfort() : nullptr;
}

void ComfortMenu::ShowChoices() {
    // Every frame: an engine without an input system was reported by the operations.
    InputSystem* input = GetEngine().GetSystem<InputSystem>();
    // Without an input system the labels keep the text they already have.
    if (!input)
        return;
    const ComfortSettings& now = input->Comfort().Settings();
    if (auto* label = turnLabel.TryGet())
        label->SetText(std::string("Turn: ") + TurnName(now.turn));
    if (auto* label = seatedLabel.TryGet())
        label->SetText(now.seated ? "Play: seated" : "Play: standing");
}

void ComfortMenu::ToggleTurn() {
    if (ComfortControl* comfort = Comfort()) {
        const bool snap = comfort->Settings().turn == ComfortSettings::Turn::Snap;
        comfort->SetTurn(snap ? ComfortSettings::Turn::Smooth : ComfortSettings::Turn::Snap);
        // Repaints now rather than at the next frame tick, reading the settings back so that the
        // labels show what the control holds, not what was asked for.
        ShowChoices();
    }
}

void ComfortMenu::ToggleSeated() {
    if (ComfortControl* comfort = Comfort()) {
        comfort->SetSeated(!comfort->Settings().seated);
        ShowChoices();
    }
}

void ComfortMenu::Recentre() {
    if (ComfortControl* comfort = Comfort())
        comfort->Recentre();
}

void ComfortMenu::OnEnabled() {
    // A button that isn't set is skipped, and the other two are still connected.
    if (auto* b = turnButton.TryGet())
        turnClicked_ = b->onClick.Connect([this] { ToggleTurn(); }, this, "ToggleTurn");
    if (auto* b = seatedButton.TryGet())
        seatedClicked_ = b->onClick.Connect([this] { ToggleSeated(); }, this, "ToggleSeated");
    if (auto* b = recentreButton.TryGet())
        recentreClicked_ = b->onClick.Connect([this] { Recentre(); }, this, "Recentre");
}

void ComfortMenu::OnDisabled() {
    turnClicked_.Disconnect();
    seatedClicked_.Disconnect();
    recentreClicked_.Disconnect();
}

void ComfortMenu::OnFrameTick() {
    ShowChoices();
}

}  // namespace keyhole
