/*
 * Gives a component access to its object, scene and engine, and hands enabling and routines on to
 * the scene. The getters go through owner_, which is still null during construction, so a derived
 * constructor must not call them.
 */
#include "engine/Component.h"

#include "engine/ChangeCount.h"
#include "engine/Engine.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"

namespace keyhole {

Component::~Component() = default;

const std::string& Component::DisplayName() const {
    return owner_->Name();
}
Transform& Component::GetTransform() const {
    return owner_->GetTransform();
}
Scene& Component::GetScene() const {
    return owner_->GetScene();
}
Engine& Component::GetEngine() const {
    return owner_->GetScene().GetEngine();
}
const Time& Component::GetTime() const {
    return GetEngine().time;
}
Random& Component::GetRandom() const {
    return GetEngine().random;
}
Log& Component::GetLog() const {
    return GetEngine().log;
}
void Component::LogInfo(std::string_view text) const {
    GetEngine().log.Info(text);
}
void Component::LogWarning(std::string_view text) const {
    GetEngine().log.Warning(text);
}

void Component::LogError(std::string_view text) const {
    GetEngine().log.Error(text);
}

void Component::SetEnabled(bool enabled) {
    // Setting the same value again neither runs hooks nor makes caches stale.
    if (enabled_ == enabled)
        return;
    // The flag and the change count are updated before the scene is told, so hooks it runs already
    // see the new state.
    enabled_ = enabled;
    ChangeCount::Note();
    GetScene().SetComponentEnabled(this, enabled);
}

bool Component::IsActiveAndEnabled() const {
    // A component being destroyed counts as inactive even while its enabled flag is still set.
    return enabled_ && owner_->ActiveInHierarchy() && !destroying_;
}

RoutineHandle Component::StartRoutine(std::string name, Routine routine) {
    return GetScene().Routines().Start(this, std::move(name), std::move(routine));
}

void Component::StopRoutine(const RoutineHandle& handle) {
    GetScene().Routines().Stop(handle.State());
}

void Component::StopAllRoutines() {
    GetScene().Routines().StopAll(this);
}

}  // namespace keyhole
