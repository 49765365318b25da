#pragma once
#include <string>

#include "engine/Component.h"

namespace keyhole {

/// Free text that the scene's authors keep on a scene object; it has no behaviour.
class Notes : public Component {
    KEYHOLE_COMPONENT(Notes)
public:
    /// The authors' text (an authoring tool shows it as a text area of 20 to 1000 lines).
    std::string notes = "- Add notes here";
};

}  // namespace keyhole
