#pragma once
#include "engine/Component.h"
#include "engine/Rendering.h"

namespace keyhole {

/// Sets the intensity of the light on its own object.
class SetLightIntensity : public Component {
    KEYHOLE_COMPONENT(SetLightIntensity)
public:
    /// The light's intensity <- `value`, unbounded (a negative one goes to the light as it is).
    void SetIntensity(float value);

    void OnCreated() override;

private:
    Ref<Light> currentLight;
};

}  // namespace keyhole
