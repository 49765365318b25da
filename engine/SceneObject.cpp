/*
 * Holds an object's own state and passes whatever affects component lifecycle or the hierarchy to
 * its scene, which does the cascading.
 */
#include "engine/SceneObject.h"

#include <algorithm>

#include "engine/ChangeCount.h"
#include "engine/Engine.h"
#include "engine/Scene.h"

namespace keyhole {

SceneObject::SceneObject(Scene& scene, std::string name)
    : scene_(scene), name_(std::move(name)), transform_(*this) {}

SceneObject::~SceneObject() = default;

void SceneObject::SetLayer(int layer) {
    // For example, 40 is stored as 31 and -3 as 0.
    layer_ = std::clamp(layer, 0, 31);
    ChangeCount::Note();
}

SceneObject* SceneObject::Parent() const {
    return transform_.Parent() ? &transform_.Parent()->Owner() : nullptr;
}

void SceneObject::AttachComponent(Component* c, uint8_t ticks, ComponentCasts& casts) {
    c->owner_ = this;
    c->casts_ = &casts;
    c->tickMask_ = ticks;
    scene_.NoteComponentSetChanged();
}

void SceneObject::SetActive(bool active) {
    if (template_ && active)
        return;
    // Compares the object's own flag, not its state in the hierarchy, so the flag can still change
    // under an inactive parent.
    if (activeSelf_ == active)
        return;
    scene_.SetObjectActive(*this, active);
}

void SceneObject::OnParentChanged() {
    scene_.RefreshHierarchy(*this);
}

}  // namespace keyhole
