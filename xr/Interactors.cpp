/*
 * Turns controller input, touch and raycasts into what the manager asks of an interactor: whether
 * it wants to select, and which targets it has. In the dynamic phase controller-driven interactors
 * sample their input into a stored decision, and rays also cast and store what they hit; later
 * queries answer from that state. Hands and empty sockets instead run their touch test whenever
 * targets are requested. Sockets use no input: they want to select while active, and limit
 * themselves through what they accept.
 */
#include "xr/Interactors.h"

#include <algorithm>
#include <cmath>

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "xr/GrabInteractable.h"
#include "xr/Input.h"

namespace keyhole {

namespace {

// Tolerance for treating a point as inside a collider, when comparing it with the closest point
// that collider reports.
constexpr float kInsideEpsilon = 1e-4f;

// Null means there is no usable trigger, which makes the touch test fall back to a sphere of the
// given radius.
Collider* OwnTrigger(const Component& c) {
    for (Collider* col : c.Owner().GetComponents<Collider>()) {
        if (col->isTrigger && col->IsActiveAndEnabled())
            return col;
    }
    return nullptr;
}

// Uses absolute values so that a negative scale cannot produce a negative radius: (-2, 1, 1) gives
// 2.
float MaxScale(const Transform& t) {
    const Vec3 s = glm::abs(t.LossyScale());
    return std::max(s.x, std::max(s.y, s.z));
}

// Whether an interactable's colliders reach into a volume: a trigger collider, or (without
// one) a sphere around `center`.
bool Touches(const Collider* volume, const Vec3& center, float radius, const Interactable& target) {
    // The cast of a null volume is null too, so the no-collider case shares the sphere path with
    // the centre and radius passed in.
    const auto* sphere = dynamic_cast<const SphereCollider*>(volume);
    Vec3 c = center;
    float r = radius;
    if (sphere) {
        c = sphere->GetTransform().TransformPoint(sphere->center);
        // A sphere stays a sphere under uneven scale by taking the largest axis: radius 0.1 at
        // scale (1, 2, 1) reaches 0.2.
        r = sphere->radius * MaxScale(sphere->GetTransform());
    }
    const Vec3 volumeCenter = volume && !sphere ? volume->WorldBounds().Center() : c;
    bool any = false;
    for (const Ref<Collider>& ref : target.colliders) {
        Collider* other = ref.TryGet();
        if (!other || other == volume || !other->IsActiveAndEnabled())
            continue;
        // Set only for usable colliders. One that misses settles the answer as "not touching"; the
        // target's position counts only when there are none.
        any = true;
        if (volume && !sphere) {
            // Finds the other collider's point nearest the volume's centre, then tests whether
            // that point lies inside the volume.
            const Vec3 q = other->ClosestPoint(volumeCenter);
            if (glm::length(volume->ClosestPoint(q) - q) <= kInsideEpsilon)
                return true;
        } else if (glm::length(other->ClosestPoint(c) - c) <= r) {
            return true;
        }
    }
    if (any)
        return false;
    const Vec3 p = target.GetTransform().Position();
    if (volume && !sphere)
        return glm::length(volume->ClosestPoint(p) - p) <= kInsideEpsilon;
    return glm::length(p - c) <= r;
}

// Declared ahead because CollectTouching calls it before its definition.
void SortNearest(std::vector<Interactable*>& out, const Vec3& from);

// The registered interactables (other than the interactor's own) that touch its volume, plus
// those it selects when `keepSelected`, nearest first.
void CollectTouching(const Interactor& self, InteractionManager& manager, const Vec3& center, float radius,
                     bool keepSelected, std::vector<Interactable*>& out) {
    const Collider* volume = OwnTrigger(self);
    for (Interactable* i : manager.Interactables()) {
        // Keeps an interactor from targeting an interactable on its own object.
        if (&i->Owner() == &self.Owner())
            continue;
        // A held interactable passes without a touch test when `keepSelected` is set.
        if ((keepSelected && self.IsSelecting(*i)) || Touches(volume, center, radius, *i))
            out.push_back(i);
    }
    SortNearest(out, center);
}

void SortNearest(std::vector<Interactable*>& out, const Vec3& from) {
    std::vector<std::pair<float, Interactable*>> d;
    d.reserve(out.size());
    for (Interactable* i : out)
        d.emplace_back(i->DistanceTo(from), i);
    // Stable, so interactables at equal distance stay in registration order and the first choice
    // does not flicker between them.
    std::stable_sort(d.begin(), d.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t k = 0; k < d.size(); ++k)
        out[k] = d[k].second;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// ControllerInteractor

void ControllerInteractor::Describe(TypeBuilder<ControllerInteractor>& type) {
    type.Base<Interactor>();
    // The labels are listed in the order of the SelectActionTrigger enumerators.
    type.Field("selectActionTrigger", &ControllerInteractor::selectActionTrigger)
        .Group("Selection")
        .Enum({"State", "StateChange", "Toggle", "Sticky"})
        .Tooltip("How the select input turns into selections");
    type.Field("controller", &ControllerInteractor::controller)
        .Group("Selection")
        .Tooltip("The hand controller; empty means the first one on this object or a parent");
}

void ControllerInteractor::OnCreated() {
    Interactor::OnCreated();
    // Searches only when no controller was assigned, so an explicit choice wins.
    if (!controller)
        controller = Owner().GetComponentInParent<XRController>();
}

void ControllerInteractor::OnDisabled() {
    Interactor::OnDisabled();
    // Reset after the base call, because unregistering ends selections and runs OnSelectExited,
    // which can still depend on the input state.
    decision_ = Decision::Off;
    stickyArmed_ = false;
}

bool ControllerInteractor::IsSelectActive() const {
    switch (decision_) {
        case Decision::On:
            return true;
        case Decision::Off:
            return false;
        case Decision::KeepCurrent:
            // Keeps an existing selection going but cannot start one.
            return HasSelection();
    }
    return false;
}

// Derives press and release edges by comparing with the previous call, so it must run once per
// frame; a second call in the same frame would see no edge.
void ControllerInteractor::UpdateInput() {
    XRController* c = controller.TryGet();
    const bool was = pressed_;
    // A missing controller reads as not pressed, so losing it mid-grip counts as a release.
    pressed_ = c && c->SelectPressed();
    const bool down = pressed_ && !was;
    const bool up = !pressed_ && was;
    if (!pressed_)
        blockedUntilRelease_ = false;
    // If the selection ended some other way between the second press and its release, a leftover
    // flag would make the release of a later first press drop the new object.
    if (!HasSelection())
        stickyArmed_ = false;
    switch (selectActionTrigger) {
        case SelectActionTrigger::State:
            // Wants to select for as long as the input is held, so an object reached after the
            // press can still be picked up.
            decision_ = pressed_ && !blockedUntilRelease_ ? Decision::On : Decision::Off;
            break;
        case SelectActionTrigger::StateChange:
            // On lasts only for the update that sees the press. If nothing was selected then,
            // KeepCurrent yields false afterwards, and holding the input does not pick up objects
            // reached later.
            decision_ = down ? Decision::On : up ? Decision::Off : Decision::KeepCurrent;
            break;
        case SelectActionTrigger::Toggle:
            // Releases are ignored; only a press changes anything, and its direction depends on
            // whether something is held.
            decision_ = down ? (HasSelection() ? Decision::Off : Decision::On) : Decision::KeepCurrent;
            break;
        case SelectActionTrigger::Sticky:
            // The first press selects and its release finds stickyArmed_ false, so the object
            // stays. The second press arms, and the release of that press gives Off.
            if (down && !HasSelection()) {
                decision_ = Decision::On;
            } else if (down) {
                stickyArmed_ = true;
                decision_ = Decision::KeepCurrent;
            } else if (up && stickyArmed_) {
                stickyArmed_ = false;
                decision_ = Decision::Off;
            } else {
                decision_ = Decision::KeepCurrent;
            }
            break;
    }

    const bool activeWas = activatePressed_;
    activatePressed_ = c && c->ActivatePressed();
    // Reports changes only, and only while something is held: holding the input does not repeat
    // the activation.
    if (activatePressed_ != activeWas && HasSelection()) {
        InteractionManager& m = Manager();
        // Iterates over a copy, since a listener of the activation may change the selection and
        // with it the original vector.
        const std::vector<Interactable*> selected = InteractablesSelected();
        for (Interactable* i : selected) {
            if (activatePressed_) {
                m.Activate(*this, *i);
            } else {
                m.Deactivate(*this, *i);
            }
        }
    }
}

void ControllerInteractor::ProcessInteractor(UpdatePhase phase) {
    Interactor::ProcessInteractor(phase);
    // The other phases are skipped because fixed steps may run several times or not at all in a
    // frame, which would use up press edges at the wrong moment.
    if (phase == UpdatePhase::Dynamic)
        UpdateInput();
}

// After an ordinary release pressed_ is already false when this runs, so only a selection ended
// during the grip blocks the next one.
void ControllerInteractor::OnSelectExited(const SelectExitEventArgs& args) {
    Interactor::OnSelectExited(args);
    // Taken away (or ended by code) while the hand still grips: wait for a fresh press.
    if (selectActionTrigger == SelectActionTrigger::State && pressed_)
        blockedUntilRelease_ = true;
}

// ---------------------------------------------------------------------------------------
// DirectInteractor

void DirectInteractor::Describe(TypeBuilder<DirectInteractor>& type) {
    type.Base<ControllerInteractor>();
    type.Field("touchRadius", &DirectInteractor::touchRadius)
        .Group("Touch")
        .Range(0.0, 10.0)
        .Tooltip("Reach around the attach point when the hand has no trigger collider (m)");
}

void DirectInteractor::GetValidTargets(std::vector<Interactable*>& out) {
    out.clear();
    if (!IsRegistered())
        return;
    // Passing false lists a held object only while it is touched; whether it stays selected after
    // that is governed by keepSelectedTargetValid.
    CollectTouching(*this, Manager(), GetAttachTransform().Position(), touchRadius, false, out);
}

// ---------------------------------------------------------------------------------------
// RayInteractor

void RayInteractor::Describe(TypeBuilder<RayInteractor>& type) {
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
}

// Clears the previous results first, so a cast that meets nothing leaves no stale hit, button or
// interactable.
void RayInteractor::UpdateRay() {
    hit_.reset();
    hoveredButton_.Reset();
    hitInteractable_.Reset();
    Transform& a = GetAttachTransform();
    const Vec3 origin = a.Position();
    // Unit length makes the plane distances below comparable with the physics hit distance.
    const Vec3 dir = glm::normalize(a.Forward());
    if (auto* physics = GetEngine().GetSystem<PhysicsWorld>()) {
        hit_ = physics->Raycast(origin, dir, maxRaycastDistance, raycastMask.bits, hitTriggers);
    }
    if (enableUIInteraction) {
        // Starting from the physics hit lets nearer geometry hide the buttons behind it.
        float best = hit_ ? hit_->distance : maxRaycastDistance;
        Scene& scene = GetScene();
        // The scene is compared as well as the version, since two scenes could have equal version
        // numbers. Visibility is not cached; IsShown is asked on every cast.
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
            // The ray runs almost parallel to the button's plane, and dividing by this value would
            // give a huge or undefined distance.
            if (std::abs(denom) < 1e-6f)
                continue;
            // Distance along the ray to the button's plane. With the plane 2 m ahead, a normal
            // along the ray gives 2 / 1 and an opposite one -2 / -1, so both faces can be hit.
            const float d = glm::dot(t.Position() - origin, n) / denom;
            // Rejects planes behind the origin or beyond the nearest hit so far. An equal distance
            // passes, so a button flush with a wall wins over the wall.
            if (d < 0.0f || d > best)
                continue;
            const Vec3 p = origin + dir * d;
            // In the button's own space its rotation and scale drop out: a width of 0.2 accepts x
            // from -0.1 to 0.1.
            const Vec3 local = t.InverseTransformPoint(p);
            if (std::abs(local.x) > b->size.x * 0.5f || std::abs(local.y) > b->size.y * 0.5f)
                continue;
            best = d;
            hoveredButton_.Reset(b);
            // The null collider marks an interface hit, and the normal is flipped when needed so
            // that it faces the ray's origin.
            hit_ = RaycastHit{nullptr, p, denom < 0.0f ? n : -n, d};
        }
    }
    // A button in front takes the ray, so the object behind it is not offered as a target.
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
    // Casts before the press is handled, so a click goes to the button under the ray now and not
    // to last frame's.
    UpdateRay();
    XRController* c = controller.TryGet();
    const bool press = c && (c->UIPressPressed() || c->SelectPressed());
    // Only the start of a press clicks: holding the input while sweeping onto a button does
    // nothing.
    const bool down = press && !uiPressHeld_;
    uiPressHeld_ = press;
    if (down) {
        if (Button* b = hoveredButton_.TryGet())
            b->Click();
    }
}

void RayInteractor::OnDisabled() {
    // The stored hits are cleared after the base has unregistered, so a disabled ray reports no
    // target.
    ControllerInteractor::OnDisabled();
    hit_.reset();
    hoveredButton_.Reset();
    hitInteractable_.Reset();
    uiPressHeld_ = false;
}

// ---------------------------------------------------------------------------------------
// SocketInteractor

void SocketInteractor::Describe(TypeBuilder<SocketInteractor>& type) {
    type.Base<Interactor>();
    type.Field("startingSelectedInteractable", &SocketInteractor::startingSelectedInteractable)
        .Group("Socket")
        .Tooltip("Held from the start");
    type.Field("socketActive", &SocketInteractor::socketActive)
        .Group("Socket")
        .Tooltip("Whether the socket takes objects");
    type.Field("recycleDelayTime", &SocketInteractor::recycleDelayTime)
        .Group("Socket")
        .Range(0.0, 60.0)
        .Tooltip("Seconds an object just taken out is refused");
    type.Field("socketRadius", &SocketInteractor::socketRadius)
        .Group("Socket")
        .Range(0.0, 10.0)
        .Tooltip("Reach of the socket when it has no trigger collider (m)");
}

bool SocketInteractor::IsSelectActive() const {
    return socketActive && IsActiveAndEnabled();
}

bool SocketInteractor::IsRefusing(const Interactable& i) const {
    // Only the object removed last is remembered. With a delay of 1 s and a removal at 10.0, it is
    // refused at 10.9 and accepted again at 11.0; a delay of 0 refuses nothing.
    return lastRemoved_.TryGet() == &i &&
           GetTime().time - lastRemoveTime_ < static_cast<double>(recycleDelayTime);
}

bool SocketInteractor::CanSelect(const Interactable& i) const {
    if (!Interactor::CanSelect(i))
        return false;
    // Must come before the checks below, which the held object would fail: it makes HasSelection()
    // and its own IsSelected() true.
    if (IsSelecting(i))
        return true;
    // An object in someone's hand is not taken from it; the socket can select it once the hand
    // lets go.
    return !HasSelection() && !i.IsSelected() && !IsRefusing(i);
}

bool SocketInteractor::CanHover(const Interactable& i) const {
    if (!Interactor::CanHover(i))
        return false;
    if (IsSelecting(i))
        return true;
    if (HasSelection() || IsRefusing(i) || !socketActive)
        return false;
    // Hover announces an object that is being brought to the socket, so at least one holder must
    // be something other than a socket. A free object, or one held only by sockets, is not
    // hovered.
    for (const Interactor* holder : i.InteractorsSelecting()) {
        if (!dynamic_cast<const SocketInteractor*>(holder))
            return true;
    }
    return false;
}

void SocketInteractor::GetValidTargets(std::vector<Interactable*>& out) {
    out.clear();
    if (!IsRegistered())
        return;
    if (HasSelection()) {
        // A full socket neither hovers nor takes anything else: only what it holds is valid.
        for (Interactable* i : InteractablesSelected())
            out.push_back(i);
        return;
    }
    CollectTouching(*this, Manager(), GetAttachTransform().Position(), socketRadius, true, out);
}

void SocketInteractor::OnSelectExited(const SelectExitEventArgs& args) {
    Interactor::OnSelectExited(args);
    // Starts the refusal period on every exit, without which an active socket could take the
    // object back while the hand is still pulling it out.
    lastRemoved_.Reset(args.interactableObject);
    lastRemoveTime_ = GetTime().time;
}

void SocketInteractor::OnStarted() {
    Interactor::OnStarted();
    GrabInteractable* g = startingSelectedInteractable.TryGet();
    // Both sides must be registered by now, as SelectEnter ignores unregistered ones. If the
    // object is single-select and held elsewhere, it is handed over to this socket.
    if (g && IsRegistered() && g->IsRegistered())
        Manager().SelectEnter(*this, *g);
}

}  // namespace keyhole
