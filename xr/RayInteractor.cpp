/*
 * Casts a ray once per Dynamic update and keeps what it found for later queries. The nearest
 * physics hit comes first, then interface buttons are tested as flat rectangles and may replace it
 * when they are no farther away. GetValidTargets reports the stored interactable without casting
 * again, and a new press clicks the hovered button. A hovered button rules out an interactable, so
 * one ray never offers both.
 */
#include "xr/RayInteractor.h"

#include <algorithm>
#include <cmath>

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/RaycastHit.h"
#include "xr/InputSystem.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole {

void RayInteractor::Describe(TypeBuilder<RayInteractor>& type) {
    type.Purpose(
        "Casts a pointing ray from its attach point that hovers interactables and clicks interface buttons.");
    type.Base<ControllerInteractor>();
    type.Field("maxRaycastDistance", &RayInteractor::maxRaycastDistance)
        .Group("Raycast")
        .Range(0.0, 1000.0)
        .Tooltip("Length of the ray (m)");
    type.Field("raycastMask", &RayInteractor::raycastMask)
        .Group("Raycast")
        .Tooltip("Physics layers the ray hits");
    type.Field("hitTriggers", &RayInteractor::hitTriggers).Group("Raycast");
    type.Field("enableUIInteraction", &RayInteractor::enableUIInteraction)
        .Group("Raycast")
        .Tooltip("Point at and press interface buttons");
    type.Field("followAimPose", &RayInteractor::followAimPose)
        .Group("Raycast")
        .Tooltip("Cast along the hand's pointing pose where a headset reports one");
}

void RayInteractor::RayPose(Vec3& origin, Vec3& direction) {
    // The aim pose is used only while the device is connected and reports it as valid; otherwise
    // the ray follows the attach transform.
    if (XRController* c = followAimPose ? controller.TryGet() : nullptr) {
        const InputSystem* input = GetEngine().GetSystem<InputSystem>();
        const XRDeviceState* d = input ? &input->Device(c->trackedNode) : nullptr;
        if (d && d->connected && d->aimValid) {
            // The pointing pose is in the hand's tracking space: the controller's parent.
            const Transform* space = c->GetTransform().Parent();
            origin = space ? space->TransformPoint(d->aimPosition) : d->aimPosition;
            const Quat rotation = space ? space->Rotation() * d->aimRotation : d->aimRotation;
            direction = glm::normalize(rotation * kVecForward);
            return;
        }
    }
    const Transform& a = GetAttachTransform();
    origin = a.Position();
    direction = glm::normalize(a.Forward());
}

void RayInteractor::UpdateRay() {
    // Cleared first, so a ray that now hits nothing does not keep the previous results.
    hit_.reset();
    hoveredButton_.Reset();
    hitInteractable_.Reset();
    Vec3 origin{0.0f}, dir{0.0f};
    RayPose(origin, dir);
    if (auto* physics = GetEngine().GetSystem<PhysicsWorld>()) {
        hit_ = physics->Raycast(origin, dir, maxRaycastDistance, raycastMask.bits, hitTriggers);
    }
    if (enableUIInteraction) {
        // Starting from the physics hit keeps a button behind a wall from being hovered. Each
        // accepted button lowers the limit for the rest.
        float best = hit_ ? hit_->distance : maxRaycastDistance;
        Scene& scene = GetScene();
        // Finding buttons walks the scene, so the list is rebuilt only for another scene or a
        // changed component set. Whether a button is shown is still checked on each cast.
        if (buttonsScene_ != &scene || buttonsVersion_ != scene.ComponentSetVersion()) {
            buttons_.clear();
            for (Button* b : scene.FindComponents<Button>(true))
                buttons_.emplace_back(b);
            buttonsScene_ = &scene;
            buttonsVersion_ = scene.ComponentSetVersion();
        }
        for (const Ref<Button>& ref : buttons_) {
            Button* b = ref.TryGet();
            if (!b || !b->IsShown())
                continue;
            const Transform& t = b->GetTransform();
            const Vec3 n = t.Forward();
            const float denom = glm::dot(dir, n);
            // The ray runs parallel to the button's plane, and the division below would blow up.
            if (std::abs(denom) < 1e-6f)
                continue;
            // Distance along the ray to the plane. For a button 2 m straight ahead that faces the
            // ray, this is -2 / -1 = 2; a negative result lies behind the origin.
            const float d = glm::dot(t.Position() - origin, n) / denom;
            if (d < 0.0f || d > best)
                continue;
            const Vec3 p = origin + dir * d;
            const Vec3 local = t.InverseTransformPoint(p);
            // Tested in the button's local space, so its rotation and scale are already accounted
            // for. A width of 0.4 accepts local x from -0.2 to 0.2.
            if (std::abs(local.x) > b->size.x * 0.5f || std::abs(local.y) > b->size.y * 0.5f)
                continue;
            best = d;
            hoveredButton_.Reset(b);
            // A button hit has no collider, and its normal is flipped where needed to face back
            // along the ray.
            hit_ = RaycastHit{nullptr, p, denom < 0.0f ? n : -n, d};
        }
    }
    if (hit_ && hit_->collider && !hoveredButton_) {
        hitInteractable_.Reset(Manager().InteractableForCollider(*hit_->collider));
    }
}

void RayInteractor::GetValidTargets(std::vector<Interactable*>& out) {
    out.clear();
    // The interactable may have been destroyed or unregistered since the cast, hence both checks.
    if (Interactable* i = hitInteractable_.TryGet(); i && i->IsRegistered())
        out.push_back(i);
}

void RayInteractor::ProcessInteractor(UpdatePhase phase) {
    ControllerInteractor::ProcessInteractor(phase);
    if (phase != UpdatePhase::Dynamic)
        return;
    UpdateRay();
    XRController* c = controller.TryGet();
    const bool press = c && (c->UIPressPressed() || c->SelectPressed());
    // Only the change from released to pressed clicks, so sweeping a held press across buttons
    // does nothing. Losing the controller counts as a release.
    const bool down = press && !uiPressHeld_;
    // Stored before Click, so if the click disables this interactor, the reset in OnDisabled is
    // not overwritten.
    uiPressHeld_ = press;
    if (down) {
        if (Button* b = hoveredButton_.TryGet())
            b->Click();
    }
}

void RayInteractor::OnDisabled() {
    ControllerInteractor::OnDisabled();
    hit_.reset();
    hoveredButton_.Reset();
    hitInteractable_.Reset();
    // A press still held when the interactor is enabled again counts as a new one.
    uiPressHeld_ = false;
}

}  // namespace keyhole
