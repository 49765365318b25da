/*
 * Connects or disconnects the device at a tracked node, with no frame passing. When the devices
 * come from the hook, the step leaves the player's devices alone and just succeeds.
 */
#include "playthrough/RunContext.h"
#include "playthrough/StepKeys.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/input/InputSteps.h"

namespace keyhole {

// "node" names a tracked node ("LeftHand", ...), "connected" (true) what it becomes.
std::unique_ptr<Step> DeviceStep::Parse(StepParser& in) {
    auto s = std::make_unique<DeviceStep>();
    const int node = in.Node("node");
    // A negative number must not reach `deviceNode`: Text casts it to size_t and uses it as an
    // index, so -1 would point far outside the names. Returning here keeps the valid default.
    if (node < 0)
        return s;
    s->deviceNode = node;
    s->deviceConnected = in.Bool("connected", true);
    return s;
}

std::string DeviceStep::Text() const {
    return std::string(deviceConnected ? "connect" : "disconnect") + " the device at " +
           TrackedNodeNames()[static_cast<size_t>(deviceNode)];
}

bool DeviceStep::Run(RunContext& run) const {
    if (run.Options().devicesFromHook)
        return true;
    run.Player().SetDeviceConnected(static_cast<XRNode>(deviceNode), deviceConnected);
    return true;
}

const StepType& DeviceStepType() {
    // The kReplayedByDriver flag goes together with the `devicesFromHook` branch in Run, where the
    // step leaves the work to the driver; change the two together.
    static const StepType type{
        .word = "device",
        .family = StepFamily::Input,
        .keysText = "`node` (`LeftHand`, `RightHand`, `Head`, …), `connected` (true)",
        .help =
            "the device tracked at the node connects or disconnects; a reconnected device is a new one "
            "(components holding the old handle look it up again); no frame passes",
        .keys = {NodeKey("The tracked node whose device connects or disconnects"),
                 FlagKey("connected", "Whether the device is connected after the step (true)")},
        .needs = kDrivesDevices | kReplayedByDriver,
        .parse = &DeviceStep::Parse,
    };
    return type;
}

}  // namespace keyhole
