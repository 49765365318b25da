#pragma once
#include <string>

#include "engine/Component.h"

namespace keyhole {

/// Destroys every active scene object that carries a tag, when asked.
class RemoveObjectsWithTag : public Component {
    KEYHOLE_COMPONENT(RemoveObjectsWithTag)
public:
    /// Destroys (at the end of the frame) every active object tagged `tag`, in creation
    /// order. A tag the project does not define is an error and destroys nothing.
    void RemoveObjects(const std::string& tag);
};

}  // namespace keyhole
