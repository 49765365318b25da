/*
 * Turns raw key and device writes into state that holds still for a frame, and evaluates bound
 * actions against it. Setters write the raw arrays; Update copies them into the latched arrays,
 * which key queries, named buttons, device handles and binding paths read, and then evaluates the
 * enabled actions. A disconnect is the exception, as it reaches the latched state at once. An
 * enabled action and its system hold plain pointers to each other, so whichever is destroyed first
 * must unlink itself from the other.
 */
#include "xr/InputSystem.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <stdexcept>

#include "engine/Reflection.h"
#include "engine/SceneObject.h"

namespace keyhole {

namespace {

constexpr const char* kKeyNames[] = {
    "None",        "A",
    "B",           "C",
    "D",           "E",
    "F",           "G",
    "H",           "I",
    "J",           "K",
    "L",           "M",
    "N",           "O",
    "P",           "Q",
    "R",           "S",
    "T",           "U",
    "V",           "W",
    "X",           "Y",
    "Z",           "Alpha0",
    "Alpha1",      "Alpha2",
    "Alpha3",      "Alpha4",
    "Alpha5",      "Alpha6",
    "Alpha7",      "Alpha8",
    "Alpha9",      "Space",
    "Return",      "Escape",
    "Tab",         "Backspace",
    "LeftShift",   "RightShift",
    "LeftControl", "RightControl",
    "LeftAlt",     "RightAlt",
    "UpArrow",     "DownArrow",
    "LeftArrow",   "RightArrow",
    "Mouse0",      "Mouse1",
    "Mouse2",
};
// Names are found by using the KeyCode value as index. This check catches a missing or extra name
// but not two swapped ones, so a new key must go to the same position in the enum and in the
// table.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<size_t>(KeyCode::Count));

bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        // The casts matter: tolower is undefined for negative values, which a plain char outside
        // ASCII can have.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

// The result is a view into the caller's characters, so it must not outlive them.
std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// Keys that a bare, well-known button name stands for.
std::vector<KeyCode> DefaultButtonKeys(std::string_view name) {
    if (name == "Fire1")
        return {KeyCode::Mouse0, KeyCode::LeftControl};
    if (name == "Fire2")
        return {KeyCode::Mouse1, KeyCode::LeftAlt};
    if (name == "Fire3")
        return {KeyCode::Mouse2, KeyCode::LeftShift};
    if (name == "Jump")
        return {KeyCode::Space};
    if (name == "Submit")
        return {KeyCode::Return, KeyCode::Space};
    if (name == "Cancel")
        return {KeyCode::Escape};
    return {};
}

// Returns how far a control is actuated, with zero for a disconnected device or an unknown
// control. Only the stick writes `axis`; for other controls the caller's value stays, so callers
// set it to zero beforehand.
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
    // The button forms turn the analog value into 0 or 1 at the press point: a trigger at 0.5
    // gives 1, at 0.49 it gives 0, while the plain "trigger" control passes the value through.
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
        // The prefix is 9 characters long and the closing parenthesis is one more, hence size
        // minus 10. The prefix itself ends in an opening parenthesis, so a path that passes the
        // test has at least 10 characters and the subtraction cannot wrap.
        std::string_view inner = path.substr(9, path.size() - 10);
        float parts[4] = {0, 0, 0, 0};
        // Parts come in the order up, down, left, right, and each is read as a path of its own.
        // Missing parts stay zero. The split takes every comma, so a part cannot itself be a
        // 2DVector.
        for (int i = 0; i < 4 && !inner.empty(); ++i) {
            const size_t comma = inner.find(',');
            parts[i] = ReadPath(input, inner.substr(0, comma), nullptr);
            inner = comma == std::string_view::npos ? std::string_view{} : inner.substr(comma + 1);
        }
        // Opposite directions cancel out. With up and right held the vector is (1, 1), of length
        // 1.41, and is scaled to about (0.71, 0.71), so a diagonal is no stronger than a single
        // direction.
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
    // "<XRController>{LeftHand}/trigger" splits into device "XRController", usage "LeftHand" and
    // control "trigger". The usage may be left out; a missing slash or an unclosed brace makes the
    // path read as zero.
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
        // Without a usage both hands are read and the larger actuation wins, with the left hand
        // winning a tie. A usage that names neither hand skips both and gives zero. The axis is
        // taken from the winning hand, so value and axis belong together.
        for (XRNode n : {XRNode::LeftHand, XRNode::RightHand}) {
            if (!usage.empty() && !EqualsNoCase(usage, n == XRNode::LeftHand ? "LeftHand" : "RightHand"))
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

KeyCode KeyCodeFromName(std::string_view name) {
    name = Trim(name);
    // Starts at 1 so that the text "None" is not matched as a key; it still ends up as
    // KeyCode::None below.
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        if (EqualsNoCase(name, kKeyNames[i]))
            return static_cast<KeyCode>(i);
    }
    // A single digit stands for the number row: "7" becomes Alpha0 + 7, which is Alpha7. This
    // relies on Alpha0 to Alpha9 being consecutive in the enum.
    if (name.size() == 1 && std::isdigit(static_cast<unsigned char>(name[0])))
        return static_cast<KeyCode>(static_cast<int>(KeyCode::Alpha0) + (name[0] - '0'));
    if (EqualsNoCase(name, "Enter"))
        return KeyCode::Return;
    if (EqualsNoCase(name, "Esc"))
        return KeyCode::Escape;
    return KeyCode::None;
}

KeyCode KeyCodeFromExactName(std::string_view name) {
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        if (name == kKeyNames[i])
            return static_cast<KeyCode>(i);
    }
    return KeyCode::None;
}

const char* KeyCodeName(KeyCode key) {
    const int i = static_cast<int>(key);
    return i >= 0 && i < static_cast<int>(KeyCode::Count) ? kKeyNames[i] : "None";
}

// ---------------------------------------------------------------------------------------

const XRDeviceState* InputDevice::State() const {
    if (!system_)
        return nullptr;
    const int i = static_cast<int>(node_);
    // Each connection made through SetDeviceConnected gets a new serial, so a handle from before a
    // reconnect fails here even though a device is connected at the same node again.
    if (system_->serial_[i] != serial_ || !system_->current_[i].connected)
        return nullptr;
    return &system_->current_[i];
}

bool InputDevice::IsValid() const {
    return State() != nullptr;
}

// Feature names are compared case-sensitively, unlike control names in binding paths. When the
// result is false, `value` keeps what the caller had in it.
bool InputDevice::TryGetFeatureValue(std::string_view f, bool& value) const {
    const XRDeviceState* d = State();
    if (!d)
        return false;
    if (f == XRFeatures::kPrimaryButton)
        value = d->primaryButton;
    else if (f == XRFeatures::kSecondaryButton)
        value = d->secondaryButton;
    else if (f == XRFeatures::kMenuButton)
        value = d->menuButton;
    else if (f == XRFeatures::kPrimary2DAxisClick)
        value = d->primary2DAxisClick;
    else if (f == XRFeatures::kTriggerButton)
        value = d->trigger >= kPressPoint;
    else if (f == XRFeatures::kGripButton)
        value = d->grip >= kPressPoint;
    else if (f == "IsTracked")
        value = d->tracked;
    else
        return false;
    return true;
}

bool InputDevice::TryGetFeatureValue(std::string_view f, float& value) const {
    const XRDeviceState* d = State();
    if (!d)
        return false;
    if (f == XRFeatures::kTrigger)
        value = d->trigger;
    else if (f == XRFeatures::kGrip)
        value = d->grip;
    else
        return false;
    return true;
}

bool InputDevice::TryGetFeatureValue(std::string_view f, Vec2& value) const {
    const XRDeviceState* d = State();
    if (!d || f != XRFeatures::kPrimary2DAxis)
        return false;
    value = d->primary2DAxis;
    return true;
}

bool InputDevice::TryGetFeatureValue(std::string_view f, Vec3& value) const {
    const XRDeviceState* d = State();
    if (!d || f != "DevicePosition")
        return false;
    value = d->position;
    return true;
}

bool InputDevice::TryGetFeatureValue(std::string_view f, Quat& value) const {
    const XRDeviceState* d = State();
    if (!d || f != "DeviceRotation")
        return false;
    value = d->rotation;
    return true;
}

bool InputDevice::SendHapticImpulse(float amplitude, float durationSeconds) const {
    if (!IsValid())
        return false;
    char text[96];
    std::snprintf(text, sizeof text, "impulse amplitude %.2f duration %.2f", amplitude, durationSeconds);
    const char* who = node_ == XRNode::LeftHand    ? "LeftHand"
                      : node_ == XRNode::RightHand ? "RightHand"
                                                   : "Device";
    system_->engine_.trace.Record("haptic", who, text);
    return true;
}

// ---------------------------------------------------------------------------------------

InputAction::InputAction(std::string n, Type t, std::vector<std::string> b)
    : type(t), bindings(std::move(b)) {
    // The name is a member of the base class, so it cannot be set in the initializer list above.
    name = std::move(n);
}

// The system holds a plain pointer to an enabled action, so the action must take itself off the
// list before it goes. If it was actuated, this also raises `canceled`.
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
    // Enabling again on the same system does nothing; enabling on another one first leaves the old
    // system through Disable.
    if (system_ == system)
        return;
    Disable();
    system_ = system;
    system_->actions_.push_back(this);
    // Evaluating at once gives the action a current value without waiting for the next update, and
    // may raise `started` and `performed` from inside this call. Copying pressed_ afterwards keeps
    // a control that was already held from counting as pressed this frame.
    Evaluate(*system_);
    wasPressed_ = pressed_;
}

void InputAction::Disable() {
    if (!system_)
        return;
    std::erase(system_->actions_, this);
    system_ = nullptr;
    // The state is cleared before `canceled` is raised, so handlers see an action that is already
    // disabled and reads zero. The user count and any simulation are left alone; a simulated
    // action reads its simulated value again once enabled.
    const bool wasActuated = actuated_;
    value_ = 0.0f;
    axis_ = Vec2{0.0f};
    actuated_ = pressed_ = wasPressed_ = false;
    if (wasActuated)
        canceled.Raise(InputActionContext{this, 0.0f, Vec2{0.0f}});
}

void InputAction::AddUser(InputSystem* system) {
    // The user is counted even when no system is found to enable the action on, so each AddUser
    // still pairs with one RemoveUser.
    ++users_;
    Enable(system);
}

void InputAction::RemoveUser() {
    // With two users the count goes 2, 1, 0 and the action is disabled at the second call. A call
    // with no users left changes nothing, so it neither drives the count negative nor disables an
    // action that was enabled directly.
    if (users_ > 0 && --users_ == 0)
        Disable();
}

bool InputAction::IsPressed() const {
    // The check on system_ is needed here and in the two readers below: a destroyed system clears
    // that pointer but leaves the last pressed state and values in the action.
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
    // A two-axis action ignores `value` and takes the length of the axis: (0.6, 0.8) gives 1.
    simulatedValue_ = type == Type::TwoAxis ? glm::length(axis) : value;
}

void InputAction::Evaluate(const InputSystem& input) {
    float best = 0.0f;
    Vec2 bestAxis{0.0f};
    for (const std::string& b : bindings) {
        Vec2 a{0.0f};
        const float v = ReadPath(input, b, &a);
        // The strongest binding supplies both value and axis; on a tie the earlier one in the list
        // stays. Simulated input below must likewise be strictly larger to replace a real control.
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
    // A button snaps to 1 from the press point on but keeps smaller values: 0.7 reads as 1, 0.3
    // stays 0.3.
    value_ = type == Type::Button ? (best >= kPressPoint ? 1.0f : best) : best;
    axis_ = bestAxis;
    actuated_ = best > 0.0f;
    pressed_ = best >= kPressPoint;
    const InputActionContext ctx{this, value_, axis_};
    // For trigger readings 0.2, 0.6, 0.8, 0 a button raises `started` at 0.2, `performed` at 0.6,
    // nothing at 0.8 and `canceled` at 0. A value action raises `performed` at 0.2, 0.6 and 0.8,
    // since each is a change. The return to zero raises only `canceled`.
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

// ---------------------------------------------------------------------------------------

InputSystem::InputSystem(Engine& engine) : engine_(engine) {}

InputSystem::~InputSystem() {
    // Clears the back pointers so that an action outliving the system does not reach into it from
    // Disable or its destructor. No `canceled` is raised here.
    for (InputAction* a : actions_)
        a->system_ = nullptr;
}

InputSystem& InputSystem::Of(Engine& engine) {
    if (auto* s = engine.GetSystem<InputSystem>())
        return *s;
    throw std::logic_error("the engine has no InputSystem (engines get their systems from MakeRuntime)");
}

void InputSystem::OnStage(FrameStage stage) {
    if (stage == FrameStage::InputUpdate)
        Update();
}

void InputSystem::Update() {
    beforeUpdate.Raise();
    // The previous keys must be saved before the new ones are copied, or no edge would ever show.
    // A key pressed and released between two updates leaves no trace, because only the raw state
    // at this moment is taken.
    prevKeys_ = keys_;
    keys_ = rawKeys_;
    current_ = raw_;
    // Callbacks may enable, disable or destroy actions, which changes actions_ during the loop, so
    // it runs over a copy. The search compares pointers without following them, so an action that
    // has gone is skipped. One enabled meanwhile was already evaluated by Enable.
    std::vector<InputAction*> snapshot = actions_;
    for (InputAction* a : snapshot) {
        if (std::find(actions_.begin(), actions_.end(), a) != actions_.end())
            a->Evaluate(*this);
    }
    afterUpdate.Raise();
}

void InputSystem::SetKey(KeyCode key, bool down) {
    const int i = static_cast<int>(key);
    if (i > 0 && i < static_cast<int>(KeyCode::Count))
        rawKeys_[i] = down;
}

void InputSystem::SetDeviceConnected(XRNode node, bool connected) {
    const int i = static_cast<int>(node);
    // The serial changes only when going from disconnected to connected, so repeated connect calls
    // keep existing handles valid. A connect shows in the latched state after the next update.
    if (connected && !raw_[i].connected)
        serial_[i] = nextSerial_++;
    raw_[i].connected = connected;
    // Disconnecting does not wait for the update, so handles to the device become invalid
    // immediately.
    if (!connected)
        current_[i].connected = false;
}

bool InputSystem::GetKey(KeyCode key) const {
    const int i = static_cast<int>(key);
    // Index 0 is KeyCode::None, which therefore never reads as held.
    return i > 0 && i < static_cast<int>(KeyCode::Count) && keys_[i];
}
bool InputSystem::GetKeyDown(KeyCode key) const {
    const int i = static_cast<int>(key);
    return i > 0 && i < static_cast<int>(KeyCode::Count) && keys_[i] && !prevKeys_[i];
}
bool InputSystem::GetKeyUp(KeyCode key) const {
    const int i = static_cast<int>(key);
    return i > 0 && i < static_cast<int>(KeyCode::Count) && !keys_[i] && prevKeys_[i];
}

const std::vector<KeyCode>& InputSystem::CachedButtonKeys(std::string_view name) const {
    // The bindings are read again only when the project's button settings changed.
    if (buttonCache_.inputButtons != engine_.settings.inputButtons ||
        buttonCache_.inputButtonKeys != engine_.settings.inputButtonKeys) {
        buttonCache_.inputButtons = engine_.settings.inputButtons;
        buttonCache_.inputButtonKeys = engine_.settings.inputButtonKeys;
        buttonCache_.keys.clear();
    }
    for (const auto& [n, keys] : buttonCache_.keys) {
        if (n == name)
            return keys;
    }
    // Unknown names are stored too, with an empty list, so they are not looked up again. The deque
    // keeps references to its elements valid when it grows, so a returned list stays usable until
    // changed settings clear the cache.
    buttonCache_.keys.emplace_back(std::string(name), ButtonKeys(name));
    return buttonCache_.keys.back().second;
}

std::vector<KeyCode> InputSystem::ButtonKeys(std::string_view name) const {
    for (const std::string& entry : engine_.settings.inputButtons) {
        const size_t eq = entry.find('=');
        // Without an equals sign `eq` is npos and the whole entry is the name. Spaces around the
        // name in the entry are ignored, and the first matching entry decides.
        if (Trim(std::string_view(entry).substr(0, eq)) != name)
            continue;
        if (eq == std::string::npos) {
            const auto bound = engine_.settings.inputButtonKeys.find(name);
            // A binding list in the settings replaces the default keys even when it is empty or
            // none of its key names are known.
            if (bound == engine_.settings.inputButtonKeys.end())
                return DefaultButtonKeys(name);
            std::vector<KeyCode> keys;
            for (const std::string& keyName : bound->second) {
                const KeyCode k = KeyCodeFromName(keyName);
                if (k != KeyCode::None)
                    keys.push_back(k);
            }
            return keys;
        }
        std::vector<KeyCode> keys;
        // For "Fire1=Mouse0,LeftControl" this leaves "Mouse0,LeftControl", which gives two keys.
        // Unknown key names are dropped, and nothing after the equals sign means no keys rather
        // than the defaults.
        std::string_view list = std::string_view(entry).substr(eq + 1);
        while (!list.empty()) {
            const size_t comma = list.find(',');
            const KeyCode k = KeyCodeFromName(list.substr(0, comma));
            if (k != KeyCode::None)
                keys.push_back(k);
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        }
        return keys;
    }
    return {};
}

bool InputSystem::GetButton(std::string_view name) const {
    for (KeyCode k : CachedButtonKeys(name)) {
        if (GetKey(k))
            return true;
    }
    return false;
}
// The edge belongs to the button as a whole: with Mouse0 already held, pressing LeftControl is not
// a new press of Fire1. Cached lists never hold KeyCode::None or a value out of range, so
// prevKeys_ is indexed directly.
bool InputSystem::GetButtonDown(std::string_view name) const {
    const auto& keys = CachedButtonKeys(name);
    bool now = false, before = false;
    for (KeyCode k : keys) {
        now = now || GetKey(k);
        before = before || prevKeys_[static_cast<int>(k)];
    }
    return now && !before;
}
// Releasing one of two held keys does not count; the last one has to go up.
bool InputSystem::GetButtonUp(std::string_view name) const {
    const auto& keys = CachedButtonKeys(name);
    bool now = false, before = false;
    for (KeyCode k : keys) {
        now = now || GetKey(k);
        before = before || prevKeys_[static_cast<int>(k)];
    }
    return !now && before;
}

InputDevice InputSystem::DeviceAtNode(XRNode node) {
    const int i = static_cast<int>(node);
    if (i < 0 || i >= kXRNodeCount || !current_[i].connected)
        return {};
    // The handle carries the serial of the present connection, which State compares on each later
    // read.
    return InputDevice(this, node, serial_[i]);
}

}  // namespace keyhole
