#pragma once
#include "engine/Component.h"

namespace keyhole {

struct Collision;

/// Stands its object on the surface of a collision: its up direction becomes the opposite
/// of the first contact's normal.
class StickToObject : public Component {
    KEYHOLE_COMPONENT(StickToObject)
public:
    /// World rotation ← the shortest rotation that turns world up onto −(first contact
    /// normal); any earlier turn about up is lost. A collision without contact points is an
    /// error and turns nothing; a zero normal gives no direction and turns nothing either.
    void AlignWithSurface(const Collision& collision);
};

}  // namespace keyhole
