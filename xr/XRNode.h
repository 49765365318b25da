#pragma once
#include <array>
#include <string>
#include <vector>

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

/// The nodes' names in number order, as scene data, playthroughs, bindings ("{LeftHand}")
/// and the trace write them.
inline constexpr std::array<const char*, kXRNodeCount> kXRNodeNames = {
    "LeftEye",   "RightEye",       "CenterEye",         "Head",           "LeftHand",
    "RightHand", "GameController", "TrackingReference", "HardwareTracker"};

/// The node's name ("LeftHand"); "None" for a number outside the list.
inline const char* XRNodeName(XRNode node) {
    const int i = static_cast<int>(node);
    return i >= 0 && i < kXRNodeCount ? kXRNodeNames[static_cast<size_t>(i)] : "None";
}

/// The names in number order, as a described field's enum names take them.
inline std::vector<std::string> XRNodeNameList() {
    return {kXRNodeNames.begin(), kXRNodeNames.end()};
}

}  // namespace keyhole
