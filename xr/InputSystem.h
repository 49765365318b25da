#pragma once
// The input system: keyboard and mouse keys, named buttons, XR devices at tracked nodes, and
// input actions bound by path strings.
//
// Everything written into the input system (by a real backend or by the programmatic
// player) is latched once per frame in FrameStage::InputUpdate; reads during the frame see
// that latched state, and "down"/"up" edges compare it with the previous frame's.
#include <array>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Engine.h"
#include "engine/Signal.h"
#include "xr/Comfort.h"
#include "xr/HapticOutput.h"
#include "xr/InputDevice.h"
#include "xr/KeyCode.h"
#include "xr/XRDeviceState.h"
#include "xr/XRNode.h"

namespace keyhole {

class InputAction;
class RigComfort;

/// The input engine system: keyboard and mouse, named buttons, XR devices and enabled
/// actions, latched in FrameStage::InputUpdate.
class InputSystem : public EngineSystem {
public:
    explicit InputSystem(Engine& engine);
    ~InputSystem() override;
    void OnStage(FrameStage stage) override;
    /// The input system of an engine built by MakeRuntime; throws std::logic_error when the
    /// engine has none (components use Engine::FindSystemFor, which logs instead).
    static InputSystem& Of(Engine& engine);
    Engine& GetEngine() const { return engine_; }

    // Backend side: raw state, latched at the next InputUpdate.
    void SetKey(KeyCode key, bool down);
    XRDeviceState& RawDevice(XRNode node) { return raw_[static_cast<int>(node)]; }
    /// Connects or disconnects the device at a node; a reconnect makes a new device.
    void SetDeviceConnected(XRNode node, bool connected);
    /// Haptic impulses sent to hand devices also go here from now on (null: the trace only).
    /// Not owned; the owner clears it before it goes.
    void SetHapticOutput(HapticOutput* output) { haptics_ = output; }
    /// Comfort choices (the start menu's, a playthrough's) go to `control` from now on: a
    /// headset backend's own (null: the rig's, DefaultComfort). Not owned; the owner clears
    /// it before it goes.
    void SetComfortControl(ComfortControl* control) { comfort_ = control; }
    /// Where comfort choices go now.
    ComfortControl& Comfort();
    /// The comfort choices carried out on the scene's rig, where no backend took them over;
    /// the project file's choices are given to it when the engine is made.
    RigComfort& DefaultComfort() { return *rigComfort_; }

    // Game side: latched state of this frame.
    bool GetKey(KeyCode key) const;
    bool GetKeyDown(KeyCode key) const;
    bool GetKeyUp(KeyCode key) const;
    /// Named buttons from ProjectSettings::inputButtons ("Fire1=Mouse0,LeftControl"; a bare
    /// well-known name gets its conventional keys). Unknown names read as not pressed.
    bool GetButton(std::string_view name) const;
    bool GetButtonDown(std::string_view name) const;
    bool GetButtonUp(std::string_view name) const;
    /// Keys bound to a named button, in binding order; empty when the project has no such button.
    std::vector<KeyCode> KeysOfButton(std::string_view name) const { return ButtonKeys(name); }
    /// The device at a node; an invalid handle when nothing is connected there.
    InputDevice DeviceAtNode(XRNode node);
    const XRDeviceState& Device(XRNode node) const { return current_[static_cast<int>(node)]; }
    bool DeviceConnected(XRNode node) const { return current_[static_cast<int>(node)].connected; }

    /// Raised at the start of every InputUpdate, before the state is latched; drivers such
    /// as the programmatic player write their input here.
    Signal<> beforeUpdate;
    /// Raised after the state is latched and actions ran (controllers apply poses here).
    Signal<> afterUpdate;

    /// Latches raw state and evaluates the enabled actions (the frame loop calls this).
    void Update();

private:
    friend class InputAction;
    friend class InputDevice;
    std::vector<KeyCode> ButtonKeys(std::string_view name) const;
    /// ButtonKeys, kept per name while the project's button settings stay as they were.
    const std::vector<KeyCode>& CachedButtonKeys(std::string_view name) const;
    struct ButtonCache {
        std::vector<std::string> inputButtons;
        std::map<std::string, std::vector<std::string>, std::less<>> inputButtonKeys;
        std::deque<std::pair<std::string, std::vector<KeyCode>>> keys;
    };
    mutable ButtonCache buttonCache_;
    Engine& engine_;
    std::array<bool, static_cast<int>(KeyCode::Count)> rawKeys_{};
    std::array<bool, static_cast<int>(KeyCode::Count)> keys_{};
    std::array<bool, static_cast<int>(KeyCode::Count)> prevKeys_{};
    std::array<XRDeviceState, kXRNodeCount> raw_{};
    std::array<XRDeviceState, kXRNodeCount> current_{};
    std::array<uint64_t, kXRNodeCount> serial_{};
    uint64_t nextSerial_ = 1;
    std::vector<InputAction*> actions_;
    HapticOutput* haptics_ = nullptr;
    std::unique_ptr<RigComfort> rigComfort_;
    ComfortControl* comfort_ = nullptr;
};

}  // namespace keyhole
