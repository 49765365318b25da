#pragma once
#include <string_view>

namespace keyhole {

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

}  // namespace keyhole
