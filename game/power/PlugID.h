#pragma once
#include <string>

#include "engine/Component.h"

namespace keyhole {

/// The identifier a plug carries; sits on the plug's scene object beside its interactable.
/// A plug is right for a socket when `plugID` equals the slot's expected identifier exactly.
class PlugID : public Component {
    KEYHOLE_COMPONENT(PlugID)
public:
    /// The plug's identifier.
    std::string plugID;
};

}  // namespace keyhole
