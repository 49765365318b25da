#pragma once
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "xr/InputActionProperty.h"

namespace keyhole {

/// Turns an input action's start and cancel (a button's press and release) into scene events.
/// Listens from creation to destruction; the action is enabled only while the component is,
/// and nothing is delivered while it is disabled or inactive, even when another owner keeps a
/// shared action enabled.
class OnButtonPress : public Component {
    KEYHOLE_COMPONENT(OnButtonPress)
public:
    /// The action watched; its bindings come from the scene data.
    InputActionProperty action;
    /// Fired when the action starts.
    SceneEvent<> OnPress;
    /// Fired when the action is canceled.
    SceneEvent<> OnRelease;

    /// Fires `OnPress` (the action's started callback; its context is not used).
    void Pressed();
    /// Fires `OnRelease` (the action's canceled callback).
    void Released();

    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    /// True from enabling to disabling: the callbacks deliver only then.
    bool delivering_ = false;
    ScopedConnection started_;
    ScopedConnection canceled_;
};

}  // namespace keyhole
