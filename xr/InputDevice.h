#pragma once
#include <cstdint>
#include <string_view>

#include "engine/Math.h"
#include "xr/XRNode.h"

namespace keyhole {

class InputSystem;
struct XRDeviceState;

/// A handle to the device tracked at a node, as found by InputSystem::DeviceAtNode. It stays
/// valid while that device stays connected; a device that disconnects and connects again is
/// a new device, and old handles become invalid.
class InputDevice {
public:
    InputDevice() = default;
    bool IsValid() const;
    XRNode Node() const { return node_; }
    /// Reads a boolean feature; false when the handle is invalid or the feature is unknown.
    bool TryGetFeatureValue(std::string_view feature, bool& value) const;
    bool TryGetFeatureValue(std::string_view feature, float& value) const;
    bool TryGetFeatureValue(std::string_view feature, Vec2& value) const;
    bool TryGetFeatureValue(std::string_view feature, Vec3& value) const;
    bool TryGetFeatureValue(std::string_view feature, Quat& value) const;
    /// Sends a haptic impulse; records a "haptic" trace entry and returns true when valid.
    bool SendHapticImpulse(float amplitude, float durationSeconds) const;
    /// Hands an impulse to the input system's haptic output without a trace entry (a
    /// controller that records its own entry under its object's name); true when valid.
    bool DeliverHapticImpulse(float amplitude, float durationSeconds) const;

private:
    friend class InputSystem;
    InputDevice(InputSystem* s, XRNode n, uint64_t serial) : system_(s), node_(n), serial_(serial) {}
    const XRDeviceState* State() const;
    InputSystem* system_ = nullptr;
    XRNode node_ = XRNode::LeftHand;
    uint64_t serial_ = 0;
};

}  // namespace keyhole
