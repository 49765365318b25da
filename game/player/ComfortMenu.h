#pragma once
#include "engine/Button.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/TextLabel.h"

namespace keyhole {

class ComfortControl;

/// The start menu's comfort choices: how the right thumbstick turns the rig (snap or smooth),
/// seated or standing play, and recentring the view. Each button changes the engine's comfort
/// choices (InputSystem::Comfort: the ones the project file's "vr" object sets, carried out by
/// the headset, or by the rig without one); the labels show the choices in force, also when
/// something else changed them. Its button listeners are scoped connections, made while it is
/// enabled.
class ComfortMenu : public Component {
    KEYHOLE_COMPONENT(ComfortMenu)
public:
    /// Button that switches between snap and smooth turning (from "off", to snap).
    Ref<Button> turnButton;
    /// Shows the turn mode: "Turn: snap", "Turn: smooth" or "Turn: off".
    Ref<TextLabel> turnLabel;
    /// Button that switches between standing and seated play.
    Ref<Button> seatedButton;
    /// Shows the play mode: "Play: standing" or "Play: seated".
    Ref<TextLabel> seatedLabel;
    /// Button that recentres the view on where the player's head is.
    Ref<Button> recentreButton;

    /// Snap turning becomes smooth turning; smooth (or no) turning becomes snap turning.
    void ToggleTurn();
    /// Standing play becomes seated play and back.
    void ToggleSeated();
    /// Recentres the view: the head's place and heading become the rig's origin and forward.
    void Recentre();

    void OnEnabled() override;
    void OnDisabled() override;
    /// The labels follow the choices in force (a label whose text is already right is left alone).
    void OnFrameTick() override;

private:
    ComfortControl* Comfort();
    void ShowChoices();

    ScopedConnection turnClicked_;
    ScopedConnection seatedClicked_;
    ScopedConnection recentreClicked_;
};

}  // namespace keyhole
