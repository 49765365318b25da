/*
 * Stores a local pose for each scene object and works out world poses through the parent chain on
 * demand. World setters convert their input into the parent's space, so the local pose is the only
 * one kept as truth. Changes to the pose or the parent end in Touch, which moves the version that
 * the cached world pose is checked against.
 */
#include "engine/Transform.h"

#include <algorithm>
#include <glm/gtc/matrix_transform.hpp>

#include "engine/ChangeCount.h"
#include "engine/SceneObject.h"

namespace keyhole {

const std::string& Transform::DisplayName() const {
    return owner_.Name();
}

// Descendants are bumped too because their world poses depend on this one. That lets World test
// its cache with a single comparison instead of walking up the parents, at the cost of visiting
// the whole subtree on each change.
void Transform::Touch() {
    ChangeCount::Note();
    ++version_;
    for (Transform* c : children_)
        c->Touch();
}

void Transform::SetLocalPosition(const Vec3& p) {
    localPosition_ = p;
    Touch();
}
void Transform::SetLocalRotation(const Quat& q) {
    localRotation_ = glm::normalize(q);
    Touch();
}
void Transform::SetLocalScale(const Vec3& s) {
    localScale_ = s;
    Touch();
}

const Transform::WorldCache& Transform::World() const {
    // The cached version starts at all ones and version_ at 0, so the first call computes the
    // pose.
    if (world_.version == version_)
        return world_;
    // Scale applies first, then rotation, then translation: with position (1, 0, 0), no rotation
    // and scale 2, the local point (1, 0, 0) lands at (3, 0, 0).
    const Mat4 local = glm::translate(Mat4(1.0f), localPosition_) * glm::mat4_cast(localRotation_) *
                       glm::scale(Mat4(1.0f), localScale_);
    if (parent_) {
        const WorldCache& p = parent_->World();
        world_.matrix = p.matrix * local;
        // Rotation and scale are carried beside the matrix because uneven scale under a rotated
        // child adds shear, after which neither can be read back from it exactly.
        world_.rotation = glm::normalize(p.rotation * localRotation_);
        world_.lossyScale = p.lossyScale * localScale_;
    } else {
        world_.matrix = local;
        world_.rotation = localRotation_;
        world_.lossyScale = localScale_;
    }
    world_.version = version_;
    return world_;
}

Mat4 Transform::LocalToWorld() const {
    return World().matrix;
}

Mat4 Transform::WorldToLocal() const {
    return glm::inverse(World().matrix);
}

Vec3 Transform::Position() const {
    return parent_ ? Vec3(parent_->World().matrix * Vec4(localPosition_, 1.0f)) : localPosition_;
}

Quat Transform::Rotation() const {
    return World().rotation;
}

Vec3 Transform::LossyScale() const {
    return World().lossyScale;
}

void Transform::SetPosition(const Vec3& p) {
    localPosition_ = parent_ ? Vec3(parent_->WorldToLocal() * Vec4(p, 1.0f)) : p;
    Touch();
}

void Transform::SetRotation(const Quat& q) {
    localRotation_ = parent_ ? glm::normalize(glm::inverse(parent_->Rotation()) * q) : glm::normalize(q);
    Touch();
}

void Transform::SetPositionAndRotation(const Vec3& p, const Quat& q) {
    if (parent_) {
        localPosition_ = Vec3(parent_->WorldToLocal() * Vec4(p, 1.0f));
        localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * q);
    } else {
        localPosition_ = p;
        localRotation_ = glm::normalize(q);
    }
    // One Touch for both parts, so the version moves once and the subtree is walked once.
    Touch();
}

void Transform::Rotate(const Vec3& e) {
    // The turn is multiplied on the right to act about local axes; RotateWorld multiplies on the
    // left to act about world axes.
    SetLocalRotation(localRotation_ * EulerToQuat(e));
}

void Transform::RotateWorld(const Vec3& e) {
    SetRotation(EulerToQuat(e) * Rotation());
}

void Transform::Translate(const Vec3& d, bool worldSpace) {
    SetPosition(Position() + (worldSpace ? d : TransformDirection(d)));
}

void Transform::LookAt(const Vec3& p, const Vec3& up) {
    SetRotation(LookRotation(p - Position(), up));
}

Vec3 Transform::TransformPoint(const Vec3& l) const {
    return Vec3(LocalToWorld() * Vec4(l, 1.0f));
}
Vec3 Transform::InverseTransformPoint(const Vec3& w) const {
    return Vec3(WorldToLocal() * Vec4(w, 1.0f));
}
Vec3 Transform::TransformVector(const Vec3& l) const {
    return Vec3(LocalToWorld() * Vec4(l, 0.0f));
}
Vec3 Transform::InverseTransformVector(const Vec3& w) const {
    return Vec3(WorldToLocal() * Vec4(w, 0.0f));
}

// A transform counts as its own child, which is how SetParent refuses self-parenting. A null
// ancestor gives false.
bool Transform::IsChildOf(const Transform* ancestor) const {
    for (const Transform* t = this; t; t = t->parent_) {
        if (t == ancestor)
            return true;
    }
    return false;
}

Transform* Transform::Root() {
    Transform* t = this;
    while (t->parent_)
        t = t->parent_;
    return t;
}

bool Transform::SetParent(Transform* parent, bool keepWorldPose) {
    if (parent == parent_)
        return true;
    if (parent && parent->IsChildOf(this))
        return false;
    // Read before relinking, because Position goes through parent_ and would then answer for the
    // new parent.
    const Vec3 wp = Position();
    const Quat wr = Rotation();
    const Vec3 ws = LossyScale();
    if (parent_) {
        auto& sib = parent_->children_;
        sib.erase(std::remove(sib.begin(), sib.end(), this), sib.end());
    }
    parent_ = parent;
    if (parent_)
        parent_->children_.push_back(this);
    if (keepWorldPose) {
        if (parent_) {
            localPosition_ = Vec3(parent_->WorldToLocal() * Vec4(wp, 1.0f));
            localRotation_ = glm::normalize(glm::inverse(parent_->Rotation()) * wr);
            const Vec3 ps = parent_->LossyScale();
            // A world scale of 3 under a parent scale of 2 becomes 1.5. A zero parent axis gives 0
            // instead of a division by zero.
            localScale_ =
                Vec3(ps.x != 0 ? ws.x / ps.x : 0, ps.y != 0 ? ws.y / ps.y : 0, ps.z != 0 ? ws.z / ps.z : 0);
        } else {
            localPosition_ = wp;
            localRotation_ = wr;
            localScale_ = ws;
        }
    }
    // Needed even when the local pose is untouched, since a new parent alone changes the world
    // pose. The owner is told last, when links and pose are final.
    Touch();
    owner_.OnParentChanged();
    return true;
}

Transform* Transform::Find(const std::string& name) const {
    // A match below the first child wins over a second direct child of the same name. This
    // transform itself is not tested.
    for (Transform* c : children_) {
        if (c->owner_.Name() == name)
            return c;
        if (Transform* t = c->Find(name))
            return t;
    }
    return nullptr;
}

}  // namespace keyhole
