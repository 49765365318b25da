/*
 * Reads one controller's primary button and writes it to the owning object's active flag. The
 * device handle is kept between ticks and looked up again through the input system when it is no
 * longer valid.
 */
#include "game/player/HoldButtonEnableRay.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "xr/InputDevice.h"
#include "xr/InputSystem.h"
#include "xr/XRFeatures.h"
#include "xr/XRNode.h"

namespace keyhole {

void HoldButtonEnableRay::Describe(TypeBuilder<HoldButtonEnableRay>& type) {
    type.Purpose("Keeps its object (a ray) active only while a controller's primary button is held.");
    type.Field("controllerNode", &HoldButtonEnableRay::controllerNode).Enum(XRNodeNameList());
}

InputDevice HoldButtonEnableRay::FindDevice() const {
    InputSystem* input = GetEngine().GetSystem<InputSystem>();
    return input ? input->DeviceAtNode(controllerNode) : InputDevice();
}

void HoldButtonEnableRay::OnStarted() {
    device = FindDevice();
    Owner().SetActive(false);
}

void HoldButtonEnableRay::OnFrameTick() {
    if (!device.IsValid())
        device = FindDevice();
    bool held = false;
    // When this returns false the flag isn't written, so the object keeps its present state.
    if (device.TryGetFeatureValue(XRFeatures::kPrimaryButton, held))
        Owner().SetActive(held);
}

}  // namespace keyhole
