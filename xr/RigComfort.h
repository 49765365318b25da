#pragma once
// Comfort choices without a headset (`keyhole play`, the simulator, tests): carried out on
// the scene's rig as a headset backend carries them out on its tracking space.
#include "engine/Engine.h"
#include "engine/Ref.h"
#include "engine/SceneObject.h"
#include "xr/Comfort.h"

namespace keyhole {

class RigOrigin;

/// Acts on the rig's tracking space, the parent of the first RigOrigin's camera (the head),
/// whose local pose when first acted on is its home; the tracked poses are the local poses
/// of its children, as a backend reads them from the runtime:
/// - seated: the space is raised from its home along its up so that the head stands the
///   rig's `cameraYOffset` above the rig's floor, as a seated headset's space is the
///   runtime's LOCAL one lowered by that height; standing puts it back at its home (the
///   tracking space's floor is the room's floor). Either drops a recentre, as the backend's
///   change of space does;
/// - recentre: the space is moved and turned about its up from where seated play put it, so
///   that it maps every tracked pose as the backend's Recentre maps them: the head stands
///   above the space's home origin facing its home forward; a second recentre replaces the first;
/// - the turn mode is kept for whoever turns (nothing here reads a thumbstick).
/// A scene without a rig with a camera, or a camera without a parent, is left as it is.
class RigComfort final : public ComfortControl {
public:
    explicit RigComfort(Engine& engine) : engine_(engine) {}

    /// The choices to start from (the project file's), taken as they are: nothing moves.
    void Start(const ComfortSettings& settings);

    const ComfortSettings& Settings() const override { return settings_; }
    void SetTurn(ComfortSettings::Turn turn) override { settings_.turn = turn; }
    void SetSeated(bool seated) override;
    void Recentre() override;

private:
    // The scene's rig and its tracking space (null when it has none), taking a new space's home.
    RigOrigin* Rig(Transform*& space);
    // The space's local pose: home, raised, recentred.
    void Place(Transform& space) const;

    Engine& engine_;
    ComfortSettings settings_;
    // The tracking space acted on, its home pose, and what seated play and recentring did.
    Ref<SceneObject> space_;
    Vec3 homePosition_{0.0f};
    Quat homeRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    float raise_ = 0.0f;
    keyhole::Recentre recentre_;
};

}  // namespace keyhole
