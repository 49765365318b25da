#pragma once
// The touch test hands and sockets share: which interactables reach into an interactor's volume.
#include <vector>

#include "engine/Math.h"

namespace keyhole {

class Interactor;
class Interactable;
class InteractionManager;

/// The interactables registered with `manager` (other than those on the interactor's own
/// object) that reach into its volume, plus those it selects when `keepSelected`, nearest
/// first. The volume is the interactor's first active trigger collider, or without one a
/// sphere of `radius` metres around `center` (world space).
void CollectTouching(const Interactor& self, InteractionManager& manager, const Vec3& center, float radius,
                     bool keepSelected, std::vector<Interactable*>& out);

}  // namespace keyhole
