#pragma once
#include <array>

namespace keyhole {

/// Feature names a hand device reports (InputDevice::TryGetFeatureValue); kXRFeatureList
/// gives each its kind of value.
struct XRFeatures {
    static constexpr const char* kPrimaryButton = "PrimaryButton";
    static constexpr const char* kSecondaryButton = "SecondaryButton";
    static constexpr const char* kTriggerButton = "TriggerButton";
    static constexpr const char* kGripButton = "GripButton";
    static constexpr const char* kMenuButton = "MenuButton";
    static constexpr const char* kPrimary2DAxisClick = "Primary2DAxisClick";
    static constexpr const char* kIsTracked = "IsTracked";
    static constexpr const char* kTrigger = "Trigger";
    static constexpr const char* kGrip = "Grip";
    static constexpr const char* kPrimary2DAxis = "Primary2DAxis";
    static constexpr const char* kDevicePosition = "DevicePosition";
    static constexpr const char* kDeviceRotation = "DeviceRotation";
};

/// What a feature reads as: a button, an axis from 0 to 1, the thumbstick's two axes, or a
/// pose part in tracking space.
enum class XRFeatureKind { Boolean, Axis, TwoAxis, Position, Rotation };

struct XRFeatureInfo {
    const char* name;
    XRFeatureKind kind;
};

/// Every feature a hand device reports, with its kind.
inline constexpr std::array<XRFeatureInfo, 12> kXRFeatureList = {{
    {XRFeatures::kPrimaryButton, XRFeatureKind::Boolean},
    {XRFeatures::kSecondaryButton, XRFeatureKind::Boolean},
    {XRFeatures::kTriggerButton, XRFeatureKind::Boolean},
    {XRFeatures::kGripButton, XRFeatureKind::Boolean},
    {XRFeatures::kMenuButton, XRFeatureKind::Boolean},
    {XRFeatures::kPrimary2DAxisClick, XRFeatureKind::Boolean},
    {XRFeatures::kIsTracked, XRFeatureKind::Boolean},
    {XRFeatures::kTrigger, XRFeatureKind::Axis},
    {XRFeatures::kGrip, XRFeatureKind::Axis},
    {XRFeatures::kPrimary2DAxis, XRFeatureKind::TwoAxis},
    {XRFeatures::kDevicePosition, XRFeatureKind::Position},
    {XRFeatures::kDeviceRotation, XRFeatureKind::Rotation},
}};

}  // namespace keyhole
