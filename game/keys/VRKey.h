#pragma once
#include <string>

#include "engine/Component.h"

namespace keyhole {

/// The identifier a key carries; sits on the key's scene object beside its grab interactable.
/// A key fits a lock when `keyID` equals the lock's required identifier exactly
/// (case-sensitive, no trimming; an empty identifier fits only an empty one).
class VRKey : public Component {
    KEYHOLE_COMPONENT(VRKey)
public:
    /// The key's identifier.
    std::string keyID;
};

/// The key identifier rule shared by every lock: whole-string, case-sensitive equality.
inline bool KeyFits(const std::string& keyID, const std::string& requiredKeyID) {
    return keyID == requiredKeyID;
}

}  // namespace keyhole
