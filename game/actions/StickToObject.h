#pragma once
#include "engine/Component.h"

namespace keyhole {

struct Collision;

/// Stands its object on the surface of a collision: its up direction becomes the surface's
/// outward normal at the first contact. The collision is the record of the object that
/// touched the surface (its normal points out of the surface, towards that object), as an
/// `OnCollision` on the sticking object passes it.
class StickToObject : public Component {
    KEYHOLE_COMPONENT(StickToObject)
public:
    /// World rotation ← the shortest rotation that turns world up onto the first contact's
    /// normal (the surface's outward normal); any earlier turn about up is lost. A collision without contact
    /// points is an error and turns nothing; a zero normal gives no direction and turns nothing either.
    void AlignWithSurface(const Collision& collision);
};

}  // namespace keyhole
