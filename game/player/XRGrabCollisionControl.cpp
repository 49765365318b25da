/*
 * Moves a grabbed object to another physics layer and back. OnCreated finds the grab interactable
 * and records the object's layer, OnEnabled connects the select events that lead to OnGrabbed and
 * OnReleased, and OnDisabled drops them. OnCreated has to come first, because OnEnabled
 * dereferences grab.
 */
#include "game/player/XRGrabCollisionControl.h"

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "xr/GrabInteractable.h"

namespace keyhole {

void XRGrabCollisionControl::Describe(TypeBuilder<XRGrabCollisionControl>& type) {
    type.Purpose("While its object is held, puts it on the physics layer \"HeldObject\".");
    type.Field("grab", &XRGrabCollisionControl::grab).ReadOnly();
    type.Field("originalLayer", &XRGrabCollisionControl::originalLayer).ReadOnly();
    type.Requires<GrabInteractable>();
}

void XRGrabCollisionControl::OnCreated() {
    grab = GetComponent<GrabInteractable>();
    // Read once here and not at each grab: with layer 0 now and 8 for "HeldObject", a second
    // select-enter during a hold would otherwise record 8, and the release would leave the object
    // there.
    originalLayer = Owner().Layer();
}

void XRGrabCollisionControl::OnEnabled() {
    GrabInteractable& g = *grab;
    entered_ =
        g.selectEntered.Connect([this](const SelectEnterEventArgs&) { OnGrabbed(); }, this, "OnGrabbed");
    exited_ =
        g.selectExited.Connect([this](const SelectExitEventArgs&) { OnReleased(); }, this, "OnReleased");
}

void XRGrabCollisionControl::OnDisabled() {
    entered_.Disconnect();
    exited_.Disconnect();
}

void XRGrabCollisionControl::OnGrabbed() {
    // Looked up by name at each grab; a negative result means that no such layer exists.
    const int held = GetEngine().settings.LayerByName("HeldObject");
    if (held < 0) {
        // Without the layer the object keeps its own; say so once rather than on every grab.
        if (!reportedMissingLayer_)
            LogError(
                "XRGrabCollisionControl on '" + Owner().Name() +
                "': the project has no physics layer named \"HeldObject\"; the held object keeps its layer");
        reportedMissingLayer_ = true;
        return;
    }
    Owner().SetLayer(held);
}

void XRGrabCollisionControl::OnReleased() {
    Owner().SetLayer(originalLayer);
}

}  // namespace keyhole
