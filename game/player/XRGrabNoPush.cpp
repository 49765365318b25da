/*
 * Switches collisions between whole physics layers when the object is selected and released. One
 * side of each pair is the layer of a collider gathered in OnCreated, the other a layer from the
 * mask. Both select events go through SetIgnored, differing only in the flag.
 */
#include "game/player/XRGrabNoPush.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/player/GrabColliders.h"
#include "xr/GrabInteractable.h"

namespace keyhole {

void XRGrabNoPush::Describe(TypeBuilder<XRGrabNoPush>& type) {
    type.Purpose("While its object is held, its colliders pass through the layers of environmentLayer.");
    type.Field("environmentLayer", &XRGrabNoPush::environmentLayer);
    type.Field("grab", &XRGrabNoPush::grab).ReadOnly();
    type.Field("colliders", &XRGrabNoPush::colliders).ReadOnly();
    type.Requires<GrabInteractable>();
}

// Tests bits 0 to 31 in turn, so the count can't exceed the 32 entries of `scratch`. A mask of 9
// (bits 0 and 3) gives {0, 3}, and a mask of 0 gives an empty vector.
std::vector<int> XRGrabNoPush::GetLayersFromMask(LayerMask mask) {
    int scratch[32];
    int count = 0;
    for (int i = 0; i < 32; ++i) {
        if ((mask.bits >> i) & 1u)
            scratch[count++] = i;
    }
    return std::vector<int>(scratch, scratch + count);
}

void XRGrabNoPush::OnCreated() {
    grab = GetComponent<GrabInteractable>();
    colliders = ActiveCollidersInSubtree(Owner());
}

void XRGrabNoPush::OnEnabled() {
    GrabInteractable& g = *grab;
    entered_ =
        g.selectEntered.Connect([this](const SelectEnterEventArgs&) { OnGrabbed(); }, this, "OnGrabbed");
    exited_ =
        g.selectExited.Connect([this](const SelectExitEventArgs&) { OnReleased(); }, this, "OnReleased");
}

void XRGrabNoPush::OnDisabled() {
    entered_.Disconnect();
    exited_.Disconnect();
}

void XRGrabNoPush::OnGrabbed() {
    SetIgnored(true);
}

void XRGrabNoPush::OnReleased() {
    SetIgnored(false);
}

void XRGrabNoPush::SetIgnored(bool ignored) {
    PhysicsWorld* physics = GetEngine().GetSystem<PhysicsWorld>();
    if (!physics)
        return;
    for (const Ref<Collider>& ref : colliders) {
        Collider* c = ref.TryGet();
        if (!c)
            continue;
        // Colliders that share a layer repeat the same calls: two on layer 8 with a mask of 5 set
        // the pairs (8, 0) and (8, 2) twice.
        for (int layer : GetLayersFromMask(environmentLayer))
            physics->IgnoreLayerCollision(c->Owner().Layer(), layer, ignored);
    }
}

}  // namespace keyhole
