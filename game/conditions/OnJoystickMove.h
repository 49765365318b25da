#pragma once
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/SceneEvent.h"
#include "xr/InputActionProperty.h"

namespace keyhole {

/// Turns a two-axis input action (a thumbstick) into two value events, x first, on every
/// performed and canceled callback. Listens from creation to destruction; the action is
/// enabled only while the component is, and nothing is delivered while it is disabled or
/// inactive, even when another owner keeps a shared action enabled.
class OnJoystickMove : public Component {
    KEYHOLE_COMPONENT(OnJoystickMove)
public:
    /// A scene event carrying one axis of the action's value.
    using ValueChangeEvent = SceneEvent<float>;

    /// A two-axis action; its bindings come from the scene data.
    InputActionProperty action;
    /// Fired with the x component of the action's value.
    ValueChangeEvent OnXValueChange;
    /// Fired with the y component.
    ValueChangeEvent OnYValueChange;

    /// Reads the action's value now and fires both events (x, then y).
    void OnValueChange();

    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;

private:
    /// True from enabling to disabling: the callbacks deliver only then.
    bool delivering_ = false;
    ScopedConnection performed_;
    ScopedConnection canceled_;
};

}  // namespace keyhole
