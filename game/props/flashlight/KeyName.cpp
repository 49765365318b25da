/*
 * Turns key names from scene data into key codes by exact match, optionally logging a name that
 * matches nothing, and lists the names for describing fields.
 */
#include "game/props/flashlight/KeyName.h"

#include "engine/ClosestName.h"
#include "engine/SceneObject.h"

namespace keyhole {

KeyCode ReadKeyName(const Component& who, std::string_view field, const std::string& name, bool report) {
    const KeyCode key = KeyCodeFromExactName(name);
    if (key == KeyCode::None && report) {
        std::string line = who.Owner().Name() + ": " + std::string(field) + " \"" + name +
                           "\" names no key code, so the key does nothing";
        // This second lookup only feeds the hint in the message; the function still returns None.
        const KeyCode near = KeyCodeFromName(name);
        if (near != KeyCode::None)
            line += DidYouMeanName(KeyCodeName(near)) + " (key names are case-sensitive)";
        who.LogError(line);
    }
    return key;
}

std::vector<std::string> KeyCodeNames() {
    std::vector<std::string> names;
    names.reserve(static_cast<size_t>(KeyCode::Count));
    // A name's position in the list equals its key code's number.
    for (int i = 0; i < static_cast<int>(KeyCode::Count); ++i)
        names.emplace_back(KeyCodeName(static_cast<KeyCode>(i)));
    return names;
}

}  // namespace keyhole
