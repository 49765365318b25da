#pragma once
// The owner rule of sounds and particle systems that several components may start: one
// owner at a time holds the slot; it frees the slot by stopping with the same owner, or by
// being destroyed. An empty owner and a destroyed one both count as empty, and two empty
// owners are equal.
#include "engine/Component.h"
#include "engine/Ref.h"

namespace keyhole {

/// Claims a free slot (empty, or its owner destroyed) for `owner` and returns true; returns
/// false and leaves the slot alone while another owner holds it. Claiming with a null owner
/// leaves the slot free.
bool ClaimOwner(Ref<Component>& slot, Component* owner);
/// Frees the slot and returns true when `owner` is the one holding it (a null owner matches
/// a free slot); otherwise returns false.
bool ReleaseOwner(Ref<Component>& slot, Component* owner);

}  // namespace keyhole
