#pragma once
#include <string>
#include <vector>

#include "engine/Math.h"
#include "engine/Ref.h"

namespace keyhole {

class SceneObject;

/// Position, rotation and scale of a scene object relative to its parent, and the
/// parent/child links. Part of its scene object; never created on its own.
class Transform : public EngineObject {
public:
    static constexpr const char* kTypeName = "Transform";
    explicit Transform(SceneObject& owner) : owner_(owner) {}
    const char* TypeName() const override { return kTypeName; }
    const std::string& DisplayName() const override;

    SceneObject& Owner() const { return owner_; }

    // Local pose (relative to the parent).
    const Vec3& LocalPosition() const { return localPosition_; }
    const Quat& LocalRotation() const { return localRotation_; }
    const Vec3& LocalScale() const { return localScale_; }
    void SetLocalPosition(const Vec3& p);
    void SetLocalRotation(const Quat& q);
    void SetLocalScale(const Vec3& s);
    /// Local Euler degrees (z, x, y order), read back in [0, 360).
    Vec3 LocalEulerAngles() const { return QuatToEuler(localRotation_); }
    void SetLocalEulerAngles(const Vec3& e) { SetLocalRotation(EulerToQuat(e)); }

    // World pose.
    Vec3 Position() const;
    Quat Rotation() const;
    /// World scale, approximated per axis as the product of the scales up the chain.
    Vec3 LossyScale() const;
    void SetPosition(const Vec3& p);
    void SetRotation(const Quat& q);
    /// Sets world position and rotation in one operation.
    void SetPositionAndRotation(const Vec3& p, const Quat& q);
    Vec3 EulerAngles() const { return QuatToEuler(Rotation()); }
    void SetEulerAngles(const Vec3& e) { SetRotation(EulerToQuat(e)); }
    /// Rotates by Euler degrees about the local axes (z, then x, then y).
    void Rotate(const Vec3& eulerDegrees);
    /// Rotates by Euler degrees about the world axes.
    void RotateWorld(const Vec3& eulerDegrees);
    void Translate(const Vec3& delta, bool worldSpace = false);

    Vec3 Forward() const { return Rotation() * kVecForward; }
    Vec3 Right() const { return Rotation() * kVecRight; }
    Vec3 Up() const { return Rotation() * kVecUp; }
    /// Turns so that forward points along `forward` (world) with `up` as the up hint.
    void SetForward(const Vec3& forward, const Vec3& up = kVecUp) { SetRotation(LookRotation(forward, up)); }
    void LookAt(const Vec3& worldPoint, const Vec3& up = kVecUp);

    /// Local-to-world matrix (translation, rotation, scale).
    Mat4 LocalToWorld() const;
    Mat4 WorldToLocal() const;
    Vec3 TransformPoint(const Vec3& local) const;
    Vec3 InverseTransformPoint(const Vec3& world) const;
    /// Direction conversions ignore scale and position.
    Vec3 TransformDirection(const Vec3& local) const { return Rotation() * local; }
    Vec3 InverseTransformDirection(const Vec3& world) const { return glm::inverse(Rotation()) * world; }
    /// Vector conversions include scale but not position.
    Vec3 TransformVector(const Vec3& local) const;
    Vec3 InverseTransformVector(const Vec3& world) const;

    Transform* Parent() const { return parent_; }
    /// Re-parents; with keepWorldPose the world position, rotation and scale stay as they are.
    /// A null parent makes this a root. Parenting to a descendant (or self) is refused (returns false).
    bool SetParent(Transform* parent, bool keepWorldPose = true);
    const std::vector<Transform*>& Children() const { return children_; }
    size_t ChildCount() const { return children_.size(); }
    Transform* Child(size_t i) const { return children_[i]; }
    Transform* Root();
    bool IsChildOf(const Transform* ancestor) const;
    /// First direct or deeper child with this name, depth first; nullptr when none.
    Transform* Find(const std::string& name) const;
    /// Counts pose changes; physics uses it to notice moves made by code.
    uint64_t Version() const { return version_; }

private:
    void Touch();
    // World pose, recomputed when the version moved (own or an ancestor's change).
    struct WorldCache {
        uint64_t version = ~uint64_t{0};
        Mat4 matrix{1.0f};
        Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
        Vec3 lossyScale{1.0f};
    };
    const WorldCache& World() const;
    SceneObject& owner_;
    Vec3 localPosition_{0.0f};
    Quat localRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 localScale_{1.0f};
    Transform* parent_ = nullptr;
    std::vector<Transform*> children_;
    uint64_t version_ = 0;
    mutable WorldCache world_;
};

}  // namespace keyhole
