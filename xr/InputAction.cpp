/*
 * Turns binding strings into a flat list of parsed paths, then reads that list against keyboard,
 * mouse and hand-controller state to produce one value, one axis and the started, performed and
 * canceled signals. Enable registers the action with an input system and evaluates it at once;
 * Disable takes it out and zeroes its state. The strongest binding wins, and a simulated value
 * competes with the bound ones. Parsing and reading must agree on the layout: a composite entry is
 * followed directly by its parts, and ReadPath consumes them in that order.
 */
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

// The controls a controller path may name, in the order of the names below.
enum Control : uint8_t {
    kNoControl,
    kPrimaryButton,
    kSecondaryButton,
    kMenuButton,
    kAxisClick,
    kTrigger,
    kGrip,
    kTriggerButton,
    kGripButton,
    kAxis
};

uint8_t ControlFromName(std::string_view control) {
    if (EqualsNoCase(control, "primaryButton"))
        return kPrimaryButton;
    if (EqualsNoCase(control, "secondaryButton"))
        return kSecondaryButton;
    if (EqualsNoCase(control, "menuButton"))
        return kMenuButton;
    if (EqualsNoCase(control, "primary2DAxisClick") || EqualsNoCase(control, "thumbstickClicked"))
        return kAxisClick;
    if (EqualsNoCase(control, "trigger"))
        return kTrigger;
    if (EqualsNoCase(control, "grip"))
        return kGrip;
    if (EqualsNoCase(control, "triggerButton") || EqualsNoCase(control, "triggerPressed"))
        return kTriggerButton;
    if (EqualsNoCase(control, "gripButton") || EqualsNoCase(control, "gripPressed"))
        return kGripButton;
    if (EqualsNoCase(control, "primary2DAxis") || EqualsNoCase(control, "thumbstick"))
        return kAxis;
    return kNoControl;
}

// Only kAxis writes the axis, so the caller must initialise it; a button bound to a two-axis
// action gives a magnitude with a zero axis.
float Actuation(const XRDeviceState& d, uint8_t control, Vec2* axis) {
    if (!d.connected)
        return 0.0f;
    switch (control) {
        case kPrimaryButton:
            return d.primaryButton ? 1.0f : 0.0f;
        case kSecondaryButton:
            return d.secondaryButton ? 1.0f : 0.0f;
        case kMenuButton:
            return d.menuButton ? 1.0f : 0.0f;
        case kAxisClick:
            return d.primary2DAxisClick ? 1.0f : 0.0f;
        case kTrigger:
            return d.trigger;
        case kGrip:
            return d.grip;
        case kTriggerButton:
            // The button form turns the analog pull into 0 or 1 at the press point, whereas
            // kTrigger passes it through.
            return d.trigger >= kPressPoint ? 1.0f : 0.0f;
        case kGripButton:
            return d.grip >= kPressPoint ? 1.0f : 0.0f;
        case kAxis:
            if (axis)
                *axis = d.primary2DAxis;
            return glm::length(d.primary2DAxis);
        default:
            return 0.0f;
    }
}

}  // namespace

void InputAction::ParsePath(std::string_view path, std::vector<Path>& out) {
    path = Trim(path);
    if (path.rfind("2DVector(", 0) == 0 && path.back() == ')') {
        // Kept as an index, not a reference: the recursive calls append to the same vector and may
        // reallocate it.
        const size_t self = out.size();
        out.push_back(Path{Path::Kind::Composite});
        // Drops the nine characters of the prefix and the closing bracket.
        std::string_view inner = path.substr(9, path.size() - 10);
        for (int i = 0; i < 4 && !inner.empty(); ++i) {
            const size_t comma = inner.find(',');
            ParsePath(inner.substr(0, comma), out);
            ++out[self].parts;
            inner = comma == std::string_view::npos ? std::string_view{} : inner.substr(comma + 1);
        }
        return;
    }
    const size_t close = path.empty() || path.front() != '<' ? std::string_view::npos : path.find('>');
    if (close == std::string_view::npos) {
        // A path that cannot be parsed still takes up an entry. Inside a composite this keeps the
        // later parts in their up, down, left, right places.
        out.push_back(Path{});
        return;
    }
    const std::string_view device = path.substr(1, close - 1);
    std::string_view rest = path.substr(close + 1);
    std::string_view usage;
    if (!rest.empty() && rest.front() == '{') {
        const size_t end = rest.find('}');
        if (end == std::string_view::npos) {
            out.push_back(Path{});
            return;
        }
        usage = rest.substr(1, end - 1);
        rest = rest.substr(end + 1);
    }
    if (rest.empty() || rest.front() != '/') {
        out.push_back(Path{});
        return;
    }
    const std::string_view control = rest.substr(1);
    Path p;
    if (EqualsNoCase(device, "Keyboard") || EqualsNoCase(device, "Mouse")) {
        KeyCode k = KeyCode::None;
        if (EqualsNoCase(device, "Keyboard")) {
            k = KeyCodeFromName(control);
        } else if (EqualsNoCase(control, "leftButton")) {
            k = KeyCode::Mouse0;
        } else if (EqualsNoCase(control, "rightButton")) {
            k = KeyCode::Mouse1;
        } else if (EqualsNoCase(control, "middleButton")) {
            k = KeyCode::Mouse2;
        }
        if (k != KeyCode::None) {
            p.kind = Path::Kind::Key;
            p.key = static_cast<int>(k);
        }
    } else if (EqualsNoCase(device, "XRController")) {
        p.kind = Path::Kind::Controller;
        p.control = ControlFromName(control);
        // No usage sets both bits, giving 3 for either hand; a usage that names neither hand
        // leaves 0, which reads as zero.
        if (usage.empty() || EqualsNoCase(usage, XRNodeName(XRNode::LeftHand)))
            p.hands |= 1u;
        if (usage.empty() || EqualsNoCase(usage, XRNodeName(XRNode::RightHand)))
            p.hands |= 2u;
    }
    out.push_back(p);
}

float InputAction::ReadPath(const InputSystem& input, const std::vector<Path>& paths, size_t& at,
                            Vec2* axis) {
    // Moves past this entry before anything can return, so the loop in Evaluate advances whatever
    // the kind.
    const Path& p = paths[at++];
    switch (p.kind) {
        case Path::Kind::None:
            return 0.0f;
        case Path::Kind::Key:
            return input.GetKey(static_cast<KeyCode>(p.key)) ? 1.0f : 0.0f;
        case Path::Kind::Controller: {
            float best = 0.0f;
            const XRNode hands[] = {XRNode::LeftHand, XRNode::RightHand};
            for (int i = 0; i < 2; ++i) {
                if (!((p.hands >> i) & 1u))
                    continue;
                Vec2 a{0.0f};
                const float v = Actuation(input.Device(hands[i]), p.control, &a);
                // The stronger hand supplies both value and axis: sticks at 0.3 left and 0.8 right
                // give 0.8 with the right stick's axis. On a tie the left hand stays.
                if (v > best) {
                    best = v;
                    if (axis)
                        *axis = a;
                }
            }
            return best;
        }
        case Path::Kind::Composite: {
            float parts[4] = {0, 0, 0, 0};
            for (int i = 0; i < p.parts; ++i)
                parts[i] = ReadPath(input, paths, at, nullptr);
            // Up and right held give (1, 1), of length 1.41, which is scaled to about (0.71, 0.71)
            // so diagonals are no stronger than straight directions. Opposite keys cancel out.
            Vec2 v{parts[3] - parts[2], parts[0] - parts[1]};
            if (glm::length(v) > 1.0f)
                v = glm::normalize(v);
            if (axis)
                *axis = v;
            return glm::length(v);
        }
    }
    return 0.0f;
}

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
    // Repeated calls for the same system do nothing, so AddUser can call this for every user
    // without registering the action twice.
    if (system_ == system)
        return;
    Disable();
    system_ = system;
    system_->actions_.push_back(this);
    Evaluate(*system_);
    // A control already held when the action is enabled does not count as pressed this frame,
    // although the evaluation above may have raised started and performed for it.
    wasPressed_ = pressed_;
}

void InputAction::Disable() {
    if (!system_)
        return;
    std::erase(system_->actions_, this);
    system_ = nullptr;
    // The state is cleared before canceled is raised, so handlers already see a disabled action
    // reading zero. An action at rest raises nothing.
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
    // Extra calls at zero users are ignored, so the count never goes negative.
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
    // Two-axis actions ignore `value` and use the length of the axis, the same measure a bound
    // thumbstick gives.
    simulatedValue_ = type == Type::TwoAxis ? glm::length(axis) : value;
}

void InputAction::Evaluate(const InputSystem& input) {
    float best = 0.0f;
    Vec2 bestAxis{0.0f};
    // The bindings are public: they are parsed again whenever they differ from the last parse.
    if (bindings != parsedBindings_) {
        // Entries do not match bindings one to one, as a composite adds its parts too, so the
        // whole list is rebuilt.
        paths_.clear();
        for (const std::string& b : bindings)
            ParsePath(b, paths_);
        parsedBindings_ = bindings;
    }
    for (size_t at = 0; at < paths_.size();) {
        Vec2 a{0.0f};
        const float v = ReadPath(input, paths_, at, &a);
        // Strictly greater, so the earlier binding wins a tie and an unactuated one never supplies
        // the axis.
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
    // Saved on every evaluation, which limits WasPressedThisFrame and WasReleasedThisFrame to a
    // single update.
    wasPressed_ = pressed_;
    // A button at or past the press point reads exactly 1; below it the partial actuation shows
    // through.
    value_ = type == Type::Button ? (best >= kPressPoint ? 1.0f : best) : best;
    axis_ = bestAxis;
    actuated_ = best > 0.0f;
    pressed_ = best >= kPressPoint;
    const InputActionContext ctx{this, value_, axis_};
    if (actuated_ && !wasActuated)
        started.Raise(ctx);
    if (type == Type::Button) {
        // Buttons perform once per crossing of the press point, so a light pull can raise started
        // and canceled with no performed between them.
        if (pressed_ && !wasPressed_)
            performed.Raise(ctx);
    } else if (actuated_ && (value_ != oldValue || axis_ != oldAxis)) {
        performed.Raise(ctx);
    }
    if (!actuated_ && wasActuated)
        canceled.Raise(ctx);
}

}  // namespace keyhole
