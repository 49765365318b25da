#include "xr/RigComfort.h"

#include "engine/Scene.h"
#include "xr/RigOrigin.h"

namespace keyhole {

void RigComfort::Start(const ComfortSettings& settings) {
    settings_ = settings;
    space_ = {};
}

RigOrigin* RigComfort::Rig(Transform*& space) {
    RigOrigin* rig = engine_.GetScene().FindFirstComponent<RigOrigin>();
    SceneObject* camera = rig ? rig->camera.TryGet() : nullptr;
    space = camera ? camera->GetTransform().Parent() : nullptr;
    if (!space)
        return nullptr;
    if (space_.TryGet() != &space->Owner()) {
        // Another scene, or another rig: its space is at home as the scene placed it.
        space_ = Ref<SceneObject>(&space->Owner());
        homePosition_ = space->LocalPosition();
        homeRotation_ = space->LocalRotation();
        raise_ = 0.0f;
        recentre_.Clear();
    }
    return rig;
}

void RigComfort::Place(Transform& space) const {
    // The recentre's map applied to the space's own origin is the move and turn that, put
    // into the space's pose, maps every child's pose as the backend's recentre maps it.
    Vec3 shift{0.0f};
    Quat turn{1.0f, 0.0f, 0.0f, 0.0f};
    recentre_.Apply(shift, turn);
    space.SetLocalPosition(homePosition_ + homeRotation_ * (Vec3(0.0f, raise_, 0.0f) + shift));
    space.SetLocalRotation(glm::normalize(homeRotation_ * turn));
}

void RigComfort::SetSeated(bool seated) {
    if (seated == settings_.seated)
        return;
    settings_.seated = seated;
    Transform* space = nullptr;
    RigOrigin* rig = Rig(space);
    if (!rig)
        return;
    raise_ = 0.0f;
    recentre_.Clear();
    Place(*space);
    if (seated) {
        raise_ = rig->cameraYOffset - rig->CameraHeight();
        Place(*space);
    }
}

void RigComfort::Recentre() {
    Transform* space = nullptr;
    RigOrigin* rig = Rig(space);
    if (!rig)
        return;
    const Transform& head = rig->camera->GetTransform();
    recentre_.At(head.LocalPosition(), head.LocalRotation());
    Place(*space);
}

}  // namespace keyhole
