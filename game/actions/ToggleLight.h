#pragma once
#include "engine/Component.h"
#include "engine/Rendering.h"

namespace keyhole {

/// Turns the light on its own object on, off or over. `isOn` is the wanted state; a change
/// made to the light from elsewhere is not seen by it.
class ToggleLight : public Component {
    KEYHOLE_COMPONENT(ToggleLight)
public:
    /// The wanted state of the light; applied before the first frame tick.
    bool isOn = false;

    void TurnOn();
    void TurnOff();
    /// `isOn` <- not `isOn`, and the light follows.
    void Flip();

    /// Authoring-tool step when a setting is edited (never run in the game): the light (found
    /// at creation, else looked up) follows `isOn`.
    void OnSettingsEdited();

    void OnCreated() override;
    void OnStarted() override;

private:
    Ref<Light> currentLight;
};

}  // namespace keyhole
