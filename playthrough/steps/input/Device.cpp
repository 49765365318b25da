#include "playthrough/RunContext.h"
#include "playthrough/StepParser.h"
#include "playthrough/StepText.h"
#include "playthrough/steps/input/InputSteps.h"

namespace keyhole {

// "node" names a tracked node ("LeftHand", ...), "connected" (true) what it becomes.
std::unique_ptr<Step> DeviceStep::Parse(StepParser& in) {
    auto s = std::make_unique<DeviceStep>();
    const int node = in.Node("node");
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
    run.Player().SetDeviceConnected(static_cast<XRNode>(deviceNode), deviceConnected);
    return true;
}

const StepType& DeviceStepType() {
    static const StepType type{
        .word = "device",
        .family = StepFamily::Input,
        .keys = {{"node", {}}, {"connected", {}}},
        .needs = kDrivesDevices,
        .parse = &DeviceStep::Parse,
    };
    return type;
}

}  // namespace keyhole
