#pragma once
// Keyboard keys named by scene data, shared by the flashlight's components.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Component.h"
#include "xr/KeyCode.h"

namespace keyhole {

/// The key named exactly `name` ("F", "Alpha1"; case-sensitive), or KeyCode::None, which
/// never goes down. With `report` set, an unknown name writes one error line naming the
/// component's object, the field and the name (with the key it may have meant).
KeyCode ReadKeyName(const Component& who, std::string_view field, const std::string& name, bool report);

/// Every key name, in key-code order ("None" first), for describing key-code fields.
std::vector<std::string> KeyCodeNames();

}  // namespace keyhole
