/*
 * Turns an interactor's distance from a stored start point into events. BeginCheck records the
 * interactor and the point, frame ticks compare against them, and EndCheck clears both;
 * withinThreshold carries the last result from tick to tick.
 */
#include "game/conditions/OnPull.h"

#include "engine/Reflection.h"
#include "engine/Transform.h"

namespace keyhole {

void OnPull::Describe(TypeBuilder<OnPull>& type) {
    type.Purpose(
        "Reports when a watched interactor moves further than threshold from where the check began, and when "
        "it comes back.");
    type.Field("threshold", &OnPull::threshold).Tooltip("Distance threshold the interactor must break");
    type.Field("OnBegin", &OnPull::OnBegin);
    type.Field("OnEnd", &OnPull::OnEnd);
    type.Field("pullInteractor", &OnPull::pullInteractor).ReadOnly();
    type.Field("startPosition", &OnPull::startPosition)
        .Units("world position of the hand when it took the object, metres")
        .ReadOnly();
    type.Field("withinThreshold", &OnPull::withinThreshold).ReadOnly();
    type.Operation("BeginCheck", &OnPull::BeginCheck);
    type.Operation("EndCheck", &OnPull::EndCheck);
    type.Operation("CheckPull", &OnPull::CheckPull);
    type.Guide(GuideKind::WireSphere, "threshold");
}

void OnPull::BeginCheck(Interactor* interactor) {
    pullInteractor = Ref<Interactor>(interactor);
    // A null interactor stores the origin, which goes unused because CheckPull returns on an empty
    // reference.
    startPosition = interactor ? interactor->GetTransform().Position() : Vec3(0.0f);
}

void OnPull::EndCheck(Interactor*) {
    pullInteractor = Ref<Interactor>();
    startPosition = Vec3(0.0f);
    OnEnd.Invoke();
}

void OnPull::OnFrameTick() {
    CheckPull();
}

void OnPull::CheckPull() {
    // Guards CheckThreshold, which dereferences the interactor without a test.
    if (!pullInteractor)
        return;
    const bool beyond = CheckThreshold();
    if (beyond == withinThreshold)
        return;
    // True here means beyond the threshold. With threshold 1, distances 0.8, 1.2, 1.5 and 1.0 from
    // a false flag fire nothing, OnBegin, nothing and OnEnd.
    withinThreshold = beyond;
    if (beyond)
        OnBegin.Invoke();
    else
        OnEnd.Invoke();
}

bool OnPull::CheckThreshold() const {
    return glm::distance(pullInteractor->GetTransform().Position(), startPosition) > threshold;
}

}  // namespace keyhole
