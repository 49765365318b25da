#pragma once
#include "engine/Component.h"

namespace keyhole {

/// Marks a fuse as working or broken; sits on the fuse's scene object beside its interactable.
class FuseID : public Component {
    KEYHOLE_COMPONENT(FuseID)
public:
    /// True for a working fuse; a fuse left at the default is broken.
    bool isWorkingFuse = false;
};

}  // namespace keyhole
