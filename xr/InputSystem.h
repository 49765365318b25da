#pragma once
// The input system: keyboard and mouse keys, named buttons, XR devices at tracked nodes, and
// input actions bound by path strings.
//
// Everything written into the input system (by a real backend or by the programmatic
// player) is latched once per frame in FrameStage::InputUpdate; reads during the frame see
// that latched state, and "down"/"up" edges compare it with the previous frame's.
#include <array>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/Assets.h"
#include "engine/CallInto.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Engine.h"
#include "engine/Math.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole {

class InputSystem;

/// Keyboard keys and mouse buttons. Names are the enumerator names ("F", "Space", "Alpha1",
/// "Mouse0"), looked up case-insensitively.
enum class KeyCode {
    None,
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Alpha0,
    Alpha1,
    Alpha2,
    Alpha3,
    Alpha4,
    Alpha5,
    Alpha6,
    Alpha7,
    Alpha8,
    Alpha9,
    Space,
    Return,
    Escape,
    Tab,
    Backspace,
    LeftShift,
    RightShift,
    LeftControl,
    RightControl,
    LeftAlt,
    RightAlt,
    UpArrow,
    DownArrow,
    LeftArrow,
    RightArrow,
    Mouse0,
    Mouse1,
    Mouse2,
    Count
};
/// The key with this name (case-insensitive), or KeyCode::None.
KeyCode KeyCodeFromName(std::string_view name);
/// The key's name as written in bindings and settings ("F", "Mouse0").
const char* KeyCodeName(KeyCode key);
/// The key whose name is exactly `name` (case-sensitive, no aliases, no trimming: "F",
/// "Alpha1"), or KeyCode::None.
KeyCode KeyCodeFromExactName(std::string_view name);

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

/// Analog values at or above this count as pressed (trigger and grip buttons, actions).
inline constexpr float kPressPoint = 0.5f;

/// State of one tracked device as the backend reports it. Trigger/grip buttons are derived
/// from the analog values when the state is latched.
struct XRDeviceState {
    bool connected = false;
    bool tracked = true;
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    float trigger = 0.0f;
    float grip = 0.0f;
    Vec2 primary2DAxis{0.0f};
    bool primaryButton = false;
    bool secondaryButton = false;
    bool menuButton = false;
    bool primary2DAxisClick = false;
};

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

private:
    friend class InputSystem;
    InputDevice(InputSystem* s, XRNode n, uint64_t serial) : system_(s), node_(n), serial_(serial) {}
    const XRDeviceState* State() const;
    InputSystem* system_ = nullptr;
    XRNode node_ = XRNode::LeftHand;
    uint64_t serial_ = 0;
};

/// What an action reports to its callbacks.
struct InputActionContext {
    const class InputAction* action = nullptr;
    /// The action's value: 0/1 for buttons, 0..1 for values, magnitude for two-axis actions.
    float value = 0.0f;
    Vec2 axis{0.0f};
};

/// An input action bound to controls by path strings:
///   "<XRController>{LeftHand}/primaryButton"   (also secondaryButton, menuButton,
///        triggerButton, gripButton, trigger, grip, primary2DAxis / thumbstick,
///        primary2DAxisClick; usages {LeftHand}, {RightHand}, or none for either hand)
///   "<Keyboard>/f", "<Keyboard>/space"          (key names as KeyCodeFromName)
///   "<Mouse>/leftButton" (rightButton, middleButton)
///   "2DVector(<Keyboard>/w,<Keyboard>/s,<Keyboard>/a,<Keyboard>/d)"  (up, down, left, right)
/// Unknown paths are kept and read as zero. Actions are assets so that components may share
/// one (the same shared_ptr) or own one each.
class InputAction : public Asset {
public:
    static constexpr const char* kTypeName = "InputAction";
    const char* TypeName() const override { return kTypeName; }
    enum class Type { Button, Value, TwoAxis };

    InputAction() = default;
    InputAction(std::string name, Type type, std::vector<std::string> bindings);
    ~InputAction() override;
    InputAction(const InputAction&) = delete;
    InputAction& operator=(const InputAction&) = delete;

    Type type = Type::Button;
    std::vector<std::string> bindings;

    /// Starts reporting: the action is evaluated every InputUpdate of the given system (the
    /// current engine's when none is given) and its callbacks fire.
    void Enable(InputSystem* system = nullptr);
    void Disable();
    bool IsEnabled() const { return system_ != nullptr; }
    /// Enables the action for one more user (a component sharing it); RemoveUser disables it
    /// when the last user goes, so users of a shared action never disable it for each other.
    void AddUser(InputSystem* system = nullptr);
    void RemoveUser();
    /// Actuated at or above the press point this frame (false while disabled).
    bool IsPressed() const;
    /// Went pressed / released in this frame's update.
    bool WasPressedThisFrame() const { return pressed_ && !wasPressed_; }
    bool WasReleasedThisFrame() const { return !pressed_ && wasPressed_; }
    /// Value of a button or value action (0 while disabled).
    float ReadValue() const;
    /// Value of a two-axis action (zero while disabled).
    Vec2 ReadAxis() const;
    /// From the next update on, the action reads as if a control bound to it were actuated
    /// at `value` (two-axis actions: at `axis`, value its length) until StopSimulating;
    /// bound controls still count, the larger actuation wins. Playthroughs drive actions so.
    void Simulate(float value, Vec2 axis = Vec2{0.0f});
    void StopSimulating() { simulated_ = false; }
    bool IsSimulated() const { return simulated_; }

    /// Actuation left zero; performed: reached the press point (buttons) or changed (values);
    /// canceled: back to zero.
    Signal<const InputActionContext&> started;
    Signal<const InputActionContext&> performed;
    Signal<const InputActionContext&> canceled;

private:
    friend class InputSystem;
    void Evaluate(const InputSystem& input);
    InputSystem* system_ = nullptr;
    float value_ = 0.0f;
    Vec2 axis_{0.0f};
    bool actuated_ = false;
    bool pressed_ = false;
    bool wasPressed_ = false;
    int users_ = 0;
    bool simulated_ = false;
    float simulatedValue_ = 0.0f;
    Vec2 simulatedAxis_{0.0f};
};
using InputActionRef = std::shared_ptr<InputAction>;

/// Makes a shared action.
InputActionRef MakeInputAction(std::string name, InputAction::Type type, std::vector<std::string> bindings);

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
};

}  // namespace keyhole
