/*
 * Draws trails by hanging a template copy under the component's own object, so that it moves
 * along, and detaching it when the trail ends. currentTrail marks the one attached trail, and
 * width and colour are kept here and applied only when a trail starts.
 */
#include "game/actions/CreateTrail.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/TrailRenderer.h"

namespace keyhole {

void CreateTrail::Describe(TypeBuilder<CreateTrail>& type) {
    type.Purpose("Draws a trail from a template while a trail is on, then leaves it behind in the world.");
    type.Field("trailTemplate", &CreateTrail::trailTemplate).Required();
    type.Field("width", &CreateTrail::width).ReadOnly();
    type.Field("color", &CreateTrail::color).ReadOnly();
    type.Field("currentTrail", &CreateTrail::currentTrail).ReadOnly();
    type.Operation("StartTrail", &CreateTrail::StartTrail);
    type.Operation("EndTrail", &CreateTrail::EndTrail);
    type.Operation("SetWidth", &CreateTrail::SetWidth);
    type.Operation("SetColor", &CreateTrail::SetColor);
}

void CreateTrail::StartTrail() {
    if (currentTrail)
        return;
    Transform& own = GetTransform();
    // The copy starts at this object's pose and becomes its child.
    SceneObject& copy = GetScene().CopyTemplate(*trailTemplate, own.Position(), own.Rotation(), &own);
    currentTrail = &copy;
    ApplySettings(copy);
}

void CreateTrail::ApplySettings(SceneObject& trail) {
    TrailRenderer& renderer = *Ref<TrailRenderer>(trail.GetComponent<TrailRenderer>());
    renderer.SetWidthMultiplier(width);
    renderer.SetStartColor(color);
    renderer.SetEndColor(color);
}

void CreateTrail::EndTrail() {
    // The trail may be gone by now, so it is looked up first. Passing true keeps its world pose
    // when the parent is removed.
    if (SceneObject* trail = currentTrail.TryGet())
        trail->GetTransform().SetParent(nullptr, true);
    // Cleared in either case, so that the next StartTrail can make a new copy.
    currentTrail = nullptr;
}

void CreateTrail::SetWidth(float value) {
    // A trail already attached keeps its old width.
    width = value;
}

void CreateTrail::SetColor(const Color& value) {
    color = value;
}

}  // namespace keyhole
