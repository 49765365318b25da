#pragma once

namespace keyhole {

/// Feature names a hand device reports. Boolean: "PrimaryButton", "SecondaryButton",
/// "TriggerButton", "GripButton", "MenuButton", "Primary2DAxisClick", "IsTracked".
/// Axis: "Trigger", "Grip" (0..1). Two-axis: "Primary2DAxis". Pose: "DevicePosition",
/// "DeviceRotation" (tracking space).
struct XRFeatures {
    static constexpr const char* kPrimaryButton = "PrimaryButton";
    static constexpr const char* kSecondaryButton = "SecondaryButton";
    static constexpr const char* kTriggerButton = "TriggerButton";
    static constexpr const char* kGripButton = "GripButton";
    static constexpr const char* kMenuButton = "MenuButton";
    static constexpr const char* kPrimary2DAxisClick = "Primary2DAxisClick";
    static constexpr const char* kTrigger = "Trigger";
    static constexpr const char* kGrip = "Grip";
    static constexpr const char* kPrimary2DAxis = "Primary2DAxis";
};

}  // namespace keyhole
