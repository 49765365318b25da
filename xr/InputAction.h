#pragma once
// Input actions: named controls bound by path strings, evaluated by the input system
// every InputUpdate while enabled.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/Assets.h"
#include "engine/Math.h"
#include "engine/Signal.h"

namespace keyhole {

class InputSystem;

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
    /// One binding path as parsed; a two-axis composite is followed by its parts.
    struct Path {
        enum class Kind : uint8_t { None, Key, Controller, Composite };
        Kind kind = Kind::None;
        uint8_t hands = 0;    ///< controllers: bit 0 the left hand, bit 1 the right
        uint8_t control = 0;  ///< controllers: which control
        uint8_t parts = 0;    ///< composites: how many parts follow
        int key = 0;          ///< keys: the KeyCode
    };
    /// Appends the parsed form of one path.
    static void ParsePath(std::string_view path, std::vector<Path>& out);
    /// Value of the path at `at`, which moves past it (and its parts).
    static float ReadPath(const InputSystem& input, const std::vector<Path>& paths, size_t& at, Vec2* axis);
    std::vector<std::string> parsedBindings_;
    std::vector<Path> paths_;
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

}  // namespace keyhole
