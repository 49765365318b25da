/*
 * Latches keys and device states once per update and answers queries from the latched copy.
 * Backends and beforeUpdate listeners write raw state; Update copies it, evaluates the listed
 * actions and then raises afterUpdate. Key edges come from comparing the latched keys with the
 * previous latch, and named buttons reduce to key lists resolved from the engine's settings and
 * cached by name. A device gets a new serial on each connect, which ties an InputDevice handle to
 * one connection.
 */
#include "xr/InputSystem.h"

#include <algorithm>
#include <stdexcept>

#include "xr/InputAction.h"
#include "xr/InputText.h"
#include "xr/RigComfort.h"

namespace keyhole {

namespace {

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

}  // namespace

InputSystem::InputSystem(Engine& engine)
    : engine_(engine), rigComfort_(std::make_unique<RigComfort>(engine)) {}

InputSystem::~InputSystem() {
    // An action that outlives the system would otherwise keep a dangling pointer to it.
    for (InputAction* a : actions_)
        a->system_ = nullptr;
}

InputSystem& InputSystem::Of(Engine& engine) {
    if (auto* s = engine.GetSystem<InputSystem>())
        return *s;
    throw std::logic_error("the engine has no InputSystem (engines get their systems from MakeRuntime)");
}

ComfortControl& InputSystem::Comfort() {
    return comfort_ ? *comfort_ : static_cast<ComfortControl&>(*rigComfort_);
}

void InputSystem::OnStage(FrameStage stage) {
    if (stage == FrameStage::InputUpdate)
        Update();
}

void InputSystem::Update() {
    // Raised before the copies below, so what a listener writes here is latched in this same
    // update.
    beforeUpdate.Raise();
    // The old latch must be saved before it is overwritten, or no down or up edge could be found.
    prevKeys_ = keys_;
    keys_ = rawKeys_;
    current_ = raw_;
    // Evaluating an action can change actions_. The copy keeps the loop valid, and the lookup
    // before each call skips pointers that are no longer listed and may already be destroyed.
    // Actions added meanwhile wait for the next update.
    std::vector<InputAction*> snapshot = actions_;
    for (InputAction* a : snapshot) {
        if (std::find(actions_.begin(), actions_.end(), a) != actions_.end())
            a->Evaluate(*this);
    }
    afterUpdate.Raise();
}

void InputSystem::SetKey(KeyCode key, bool down) {
    const int i = static_cast<int>(key);
    // Index 0 and anything outside the key range are ignored; the key getters use the same bounds.
    if (i > 0 && i < static_cast<int>(KeyCode::Count))
        rawKeys_[i] = down;
}

void InputSystem::SetDeviceConnected(XRNode node, bool connected) {
    const int i = static_cast<int>(node);
    // Only the step from disconnected to connected takes a new serial, so repeating the call with
    // true keeps existing handles valid.
    if (connected && !raw_[i].connected)
        serial_[i] = nextSerial_++;
    raw_[i].connected = connected;
    // A disconnect shows at once, while a connect reaches current_ only with the next Update.
    if (!connected)
        current_[i].connected = false;
}

bool InputSystem::GetKey(KeyCode key) const {
    const int i = static_cast<int>(key);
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

// The returned reference survives lookups of other names, because emplace_back on a deque does not
// move existing elements; a settings change clears them. Names without a button are cached too,
// with an empty list.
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
    buttonCache_.keys.emplace_back(std::string(name), ButtonKeys(name));
    return buttonCache_.keys.back().second;
}

std::vector<KeyCode> InputSystem::ButtonKeys(std::string_view name) const {
    for (const std::string& entry : engine_.settings.inputButtons) {
        const size_t eq = entry.find('=');
        if (Trim(std::string_view(entry).substr(0, eq)) != name)
            continue;
        // A bare name takes its keys from inputButtonKeys. The default keys apply only when there
        // is no entry at all, so an entry with an empty list means no keys.
        if (eq == std::string::npos) {
            const auto bound = engine_.settings.inputButtonKeys.find(name);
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
        // For "Fire1=Mouse0,LeftControl" the first pass cuts at the comma and reads Mouse0; the
        // second finds no comma, reads LeftControl and empties the list. Names that map to
        // KeyCode::None are dropped.
        std::vector<KeyCode> keys;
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
// The edge belongs to the button as a whole: while Mouse0 is held, pressing LeftControl gives no
// second down for a button bound to both. Swapping one key for the other within one update gives
// neither down nor up.
bool InputSystem::GetButtonDown(std::string_view name) const {
    const auto& keys = CachedButtonKeys(name);
    bool now = false, before = false;
    for (KeyCode k : keys) {
        now = now || GetKey(k);
        before = before || prevKeys_[static_cast<int>(k)];
    }
    return now && !before;
}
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
    return InputDevice(this, node, serial_[i]);
}

}  // namespace keyhole
