#pragma once
// The authoring steps on live components, for the tools that edit scenes (the simulator's
// inspector, `keyhole check --fix`). Each reads the component's type description from the
// engine's registry (TypeInfo::authoring, declared in Describe with Requires, OnEdited,
// OnReset and Guide). The game and `keyhole play` never call these.
#include <string>
#include <string_view>
#include <vector>

#include "engine/AuthoringInfo.h"
#include "engine/Math.h"

namespace keyhole {

class Component;
class SceneObject;
struct TypeInfo;

/// Runs the component's edit-time step, as after an edit of one of its fields. Returns
/// false when the type has none or the step failed; a failure is logged against the
/// component like any call into it ("... in OnSettingsEdited").
bool RunEditStep(Component& component);
/// Whether the type of `component` has an edit-time step.
bool HasEditStep(const Component& component);

/// Whether the component may be removed from its scene object: false when another
/// component there needs its type and nothing else on the object provides it; `why` (when
/// given) then says so: "cannot remove RigidBody from 'Crate': OnVelocity needs it".
bool CanRemove(const Component& component, std::string* why = nullptr);

/// Resets the component as the inspector's Reset does: every described field but
/// `enabled` and the read-only state goes back to a new component's value (scene-event
/// wiring included), then the type's reset runs, then its edit-time step. Returns false
/// when a step failed (logged like RunEditStep).
bool Reset(Component& component);

/// A guide shape to draw while the component's object is selected, in world space.
struct GuideShape {
    GuideKind kind = GuideKind::WireSphere;
    Vec3 center{0.0f};
    float radius = 0.0f;
    /// The field the size comes from ("threshold").
    std::string field;
};
/// The component's guide shapes as it stands now (empty when its type declares none).
std::vector<GuideShape> GuideShapes(const Component& component);

/// "a RigidBody", "an Interactor": a type name with its article, for messages.
std::string WithArticle(std::string_view typeName);

/// The requirements of the component's type that nothing on its scene object satisfies.
std::vector<RequirementInfo> MissingRequirements(const Component& component);
/// Adds, with their defaults, the components that the component's type needs and its object
/// lacks (and what those need in turn), through Scene::AddComponent: their lifecycle runs at
/// once unless the scene's creation batch is open (a scene built for editing keeps it open).
/// Returns the added components in the order added.
std::vector<Component*> AddRequiredComponents(Component& component);

}  // namespace keyhole
