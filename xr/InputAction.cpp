#include "xr/InputAction.h"

#include <utility>

#include "engine/Engine.h"
#include "xr/InputSystem.h"
#include "xr/InputText.h"
#include "xr/KeyCode.h"
#include "xr/XRDeviceState.h"
#include "xr/XRNode.h"

namespace keyhole {

namespace {

float Actuation(const XRDeviceState& d, std::string_view control, Vec2* axis) {
    if (!d.connected)
        return 0.0f;
    if (EqualsNoCase(control, "primaryButton"))
        return d.primaryButton ? 1.0f : 0.0f;
    if (EqualsNoCase(control, "secondaryButton"))
        return d.secondaryButton ? 1.0f : 0.0f;
    if (EqualsNoCase(control, "menuButton"))
        return d.menuButton ? 1.0f : 0.0f;
    if (EqualsNoCase(control, "primary2DAxisClick") || EqualsNoCase(control, "thumbstickClicked"))
        return d.primary2DAxisClick ? 1.0f : 0.0f;
    if (EqualsNoCase(control, "trigger"))
        return d.trigger;
    if (EqualsNoCase(control, "grip"))
        return d.grip;
    if (EqualsNoCase(control, "triggerButton") || EqualsNoCase(control, "triggerPressed"))
        return d.trigger >= kPressPoint ? 1.0f : 0.0f;
    if (EqualsNoCase(control, "gripButton") || EqualsNoCase(control, "gripPressed"))
        return d.grip >= kPressPoint ? 1.0f : 0.0f;
    if (EqualsNoCase(control, "primary2DAxis") || EqualsNoCase(control, "thumbstick")) {
        if (axis)
            *axis = d.primary2DAxis;
        return glm::length(d.primary2DAxis);
    }
    return 0.0f;
}

// Value of one control path; `axis` receives a two-axis value when the control has one.
float ReadPath(const InputSystem& input, std::string_view path, Vec2* axis) {
    path = Trim(path);
    if (path.rfind("2DVector(", 0) == 0 && path.back() == ')') {
        std::string_view inner = path.substr(9, path.size() - 10);
        float parts[4] = {0, 0, 0, 0};
        for (int i = 0; i < 4 && !inner.empty(); ++i) {
            const size_t comma = inner.find(',');
            parts[i] = ReadPath(input, inner.substr(0, comma), nullptr);
            inner = comma == std::string_view::npos ? std::string_view{} : inner.substr(comma + 1);
        }
        Vec2 v{parts[3] - parts[2], parts[0] - parts[1]};
        if (glm::length(v) > 1.0f)
            v = glm::normalize(v);
        if (axis)
            *axis = v;
        return glm::length(v);
    }
    if (path.empty() || path.front() != '<')
        return 0.0f;
    const size_t close = path.find('>');
    if (close == std::string_view::npos)
        return 0.0f;
    const std::string_view device = path.substr(1, close - 1);
    std::string_view rest = path.substr(close + 1);
    std::string_view usage;
    if (!rest.empty() && rest.front() == '{') {
        const size_t end = rest.find('}');
        if (end == std::string_view::npos)
            return 0.0f;
        usage = rest.substr(1, end - 1);
        rest = rest.substr(end + 1);
    }
    if (rest.empty() || rest.front() != '/')
        return 0.0f;
    const std::string_view control = rest.substr(1);
    if (EqualsNoCase(device, "Keyboard")) {
        const KeyCode k = KeyCodeFromName(control);
        return k != KeyCode::None && input.GetKey(k) ? 1.0f : 0.0f;
    }
    if (EqualsNoCase(device, "Mouse")) {
        KeyCode k = KeyCode::None;
        if (EqualsNoCase(control, "leftButton"))
            k = KeyCode::Mouse0;
        if (EqualsNoCase(control, "rightButton"))
            k = KeyCode::Mouse1;
        if (EqualsNoCase(control, "middleButton"))
            k = KeyCode::Mouse2;
        return k != KeyCode::None && input.GetKey(k) ? 1.0f : 0.0f;
    }
    if (EqualsNoCase(device, "XRController")) {
        float best = 0.0f;
        for (XRNode n : {XRNode::LeftHand, XRNode::RightHand}) {
            if (!usage.empty() && !EqualsNoCase(usage, XRNodeName(n)))
                continue;
            Vec2 a{0.0f};
            const float v = Actuation(input.Device(n), control, &a);
            if (v > best) {
                best = v;
                if (axis)
                    *axis = a;
            }
        }
        return best;
    }
    return 0.0f;
}

}  // namespace

InputAction::InputAction(std::string n, Type t, std::vector<std::string> b)
    : type(t), bindings(std::move(b)) {
    name = std::move(n);
}

InputAction::~InputAction() {
    Disable();
}

InputActionRef MakeInputAction(std::string name, InputAction::Type type, std::vector<std::string> bindings) {
    return std::make_shared<InputAction>(std::move(name), type, std::move(bindings));
}

void InputAction::Enable(InputSystem* system) {
    if (!system) {
        Engine* e = Engine::Current();
        system = e ? e->GetSystem<InputSystem>() : nullptr;
        if (!system)
            return;
    }
    if (system_ == system)
        return;
    Disable();
    system_ = system;
    system_->actions_.push_back(this);
    Evaluate(*system_);
    wasPressed_ = pressed_;
}

void InputAction::Disable() {
    if (!system_)
        return;
    std::erase(system_->actions_, this);
    system_ = nullptr;
    const bool wasActuated = actuated_;
    value_ = 0.0f;
    axis_ = Vec2{0.0f};
    actuated_ = pressed_ = wasPressed_ = false;
    if (wasActuated)
        canceled.Raise(InputActionContext{this, 0.0f, Vec2{0.0f}});
}

void InputAction::AddUser(InputSystem* system) {
    ++users_;
    Enable(system);
}

void InputAction::RemoveUser() {
    if (users_ > 0 && --users_ == 0)
        Disable();
}

bool InputAction::IsPressed() const {
    return system_ && pressed_;
}
float InputAction::ReadValue() const {
    return system_ ? value_ : 0.0f;
}
Vec2 InputAction::ReadAxis() const {
    return system_ ? axis_ : Vec2{0.0f};
}

void InputAction::Simulate(float value, Vec2 axis) {
    simulated_ = true;
    simulatedAxis_ = axis;
    simulatedValue_ = type == Type::TwoAxis ? glm::length(axis) : value;
}

void InputAction::Evaluate(const InputSystem& input) {
    float best = 0.0f;
    Vec2 bestAxis{0.0f};
    for (const std::string& b : bindings) {
        Vec2 a{0.0f};
        const float v = ReadPath(input, b, &a);
        if (v > best) {
            best = v;
            bestAxis = a;
        }
    }
    if (simulated_ && simulatedValue_ > best) {
        best = simulatedValue_;
        bestAxis = simulatedAxis_;
    }
    const float oldValue = value_;
    const Vec2 oldAxis = axis_;
    const bool wasActuated = actuated_;
    wasPressed_ = pressed_;
    value_ = type == Type::Button ? (best >= kPressPoint ? 1.0f : best) : best;
    axis_ = bestAxis;
    actuated_ = best > 0.0f;
    pressed_ = best >= kPressPoint;
    const InputActionContext ctx{this, value_, axis_};
    if (actuated_ && !wasActuated)
        started.Raise(ctx);
    if (type == Type::Button) {
        if (pressed_ && !wasPressed_)
            performed.Raise(ctx);
    } else if (actuated_ && (value_ != oldValue || axis_ != oldAxis)) {
        performed.Raise(ctx);
    }
    if (!actuated_ && wasActuated)
        canceled.Raise(ctx);
}

}  // namespace keyhole
