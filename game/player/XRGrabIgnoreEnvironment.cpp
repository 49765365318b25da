/*
 * Turns collisions between two fixed sets of colliders off when the object is selected and on
 * again when it is released. OnCreated gathers both sets once, the object's own and the tagged
 * environment's, and the select events then run SetIgnored over each pair. Colliders added or
 * activated after creation are therefore in neither set.
 */
#include "game/player/XRGrabIgnoreEnvironment.h"

#include "engine/Engine.h"
#include "engine/FieldHints.h"
#include "engine/ProjectSettings.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Signal.h"
#include "engine/physics/Collider.h"
#include "engine/physics/PhysicsWorld.h"
#include "game/player/GrabColliders.h"
#include "xr/GrabInteractable.h"
#include "xr/InteractionEvents.h"
#include "xr/SocketInteractor.h"

namespace keyhole {

void XRGrabIgnoreEnvironment::Describe(TypeBuilder<XRGrabIgnoreEnvironment>& type) {
    type.Purpose("While its object is held, its colliders pass through objects tagged \"Environment\".");
    type.Field("grab", &XRGrabIgnoreEnvironment::grab).ReadOnly();
    type.Field("grabColliders", &XRGrabIgnoreEnvironment::grabColliders).ReadOnly();
    type.Field("environmentColliders", &XRGrabIgnoreEnvironment::environmentColliders).ReadOnly();
    type.Requires<GrabInteractable>();
}

void XRGrabIgnoreEnvironment::OnCreated() {
    grab = GetComponent<GrabInteractable>();
    grabColliders = ActiveCollidersInSubtree(Owner());
    if (!GetEngine().settings.HasTag("Environment")) {
        LogError(
            "XRGrabIgnoreEnvironment on '" + Owner().Name() +
            "': the project defines no tag \"Environment\"; held objects keep colliding with everything");
        // Leaves `environmentColliders` empty, so later grabs have no pairs to loop over and
        // change nothing.
        return;
    }
    for (SceneObject* tagged : GetScene().FindObjectsWithTag("Environment")) {
        for (const Ref<Collider>& c : ActiveCollidersInSubtree(*tagged)) {
            // A socket's collider is left out so that holding the object doesn't switch off
            // contact with the socket. The check looks at the collider's own scene object.
            if (!c->Owner().GetComponent<SocketInteractor>())
                environmentColliders.push_back(c);
        }
    }
}

void XRGrabIgnoreEnvironment::OnEnabled() {
    // Relies on OnCreated having filled `grab`; Describe declares that component as required.
    GrabInteractable& g = *grab;
    entered_ =
        g.selectEntered.Connect([this](const SelectEnterEventArgs&) { OnGrabbed(); }, this, "OnGrabbed");
    exited_ =
        g.selectExited.Connect([this](const SelectExitEventArgs&) { OnReleased(); }, this, "OnReleased");
}

void XRGrabIgnoreEnvironment::OnDisabled() {
    entered_.Disconnect();
    exited_.Disconnect();
}

void XRGrabIgnoreEnvironment::OnGrabbed() {
    SetIgnored(true);
}

void XRGrabIgnoreEnvironment::OnReleased() {
    SetIgnored(false);
}

void XRGrabIgnoreEnvironment::SetIgnored(bool ignored) {
    PhysicsWorld* physics = GetEngine().GetSystem<PhysicsWorld>();
    if (!physics)
        return;
    for (const Ref<Collider>& mine : grabColliders) {
        for (const Ref<Collider>& wall : environmentColliders) {
            // Either collider may have gone since the lists were built, so both are resolved for
            // each pair. Two own colliders and three environment ones give six calls.
            Collider* a = mine.TryGet();
            Collider* b = wall.TryGet();
            if (a && b)
                physics->IgnoreCollision(*a, *b, ignored);
        }
    }
}

}  // namespace keyhole
