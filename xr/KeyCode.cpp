/*
 * Converts between KeyCode values and their names through one table indexed by the enum value. The
 * forgiving lookup trims, ignores case and knows a few aliases, while the exact lookup accepts
 * only the name as written in the table.
 */
#include "xr/KeyCode.h"

#include <cctype>
#include <cstddef>
#include <string_view>

#include "xr/InputText.h"

namespace keyhole {

namespace {

// Views, so that a lookup compares lengths before it reads a name (names are read every frame).
constexpr std::string_view kKeyNames[] = {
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
// This catches a missing or extra name but not a swapped pair, so the table must also follow the
// order of the enum.
static_assert(sizeof(kKeyNames) / sizeof(kKeyNames[0]) == static_cast<size_t>(KeyCode::Count));

}  // namespace

KeyCode KeyCodeFromName(std::string_view name) {
    name = Trim(name);
    for (int i = 1; i < static_cast<int>(KeyCode::Count); ++i) {
        if (EqualsNoCase(name, kKeyNames[i]))
            return static_cast<KeyCode>(i);
    }
    // A lone digit stands for the number key: "7" gives Alpha0 + 7, which is Alpha7. This relies
    // on Alpha0 to Alpha9 being consecutive. The cast is needed because isdigit is undefined for
    // negative char values.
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
    // data() can serve as a C string because each view covers a whole string literal. Values out
    // of range, Count included, read as "None".
    return i >= 0 && i < static_cast<int>(KeyCode::Count) ? kKeyNames[i].data() : "None";
}

}  // namespace keyhole
