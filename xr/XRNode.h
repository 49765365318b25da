#pragma once

namespace keyhole {

/// Tracked parts of the player, numbered as scene data gives them.
enum class XRNode {
    LeftEye = 0,
    RightEye = 1,
    CenterEye = 2,
    Head = 3,
    LeftHand = 4,
    RightHand = 5,
    GameController = 6,
    TrackingReference = 7,
    HardwareTracker = 8,
};
constexpr int kXRNodeCount = 9;

}  // namespace keyhole
