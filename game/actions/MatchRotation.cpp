/*
 * Rebuilds the object's world rotation on request, taking each Euler angle either from the target
 * or from the angles recorded at creation. It runs only when FollowRotation is called, so the
 * object does not track the target in between.
 */
#include "game/actions/MatchRotation.h"

#include "engine/FieldHints.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"

namespace keyhole {

void MatchRotation::Describe(TypeBuilder<MatchRotation>& type) {
    type.Purpose("Copies chosen Euler axes of another transform's world rotation when asked.");
    type.Field("matchX", &MatchRotation::matchX).Tooltip("Match x rotation");
    type.Field("matchY", &MatchRotation::matchY).Tooltip("Match y rotation");
    type.Field("matchZ", &MatchRotation::matchZ).Tooltip("Match z rotation");
    type.Field("targetTransform", &MatchRotation::targetTransform)
        .Tooltip("The transform this object will match")
        .Required();
    type.Field("originalRotation", &MatchRotation::originalRotation)
        .Units("world Euler degrees at the start")
        .ReadOnly();
    type.Operation("FollowRotation", &MatchRotation::FollowRotation);
}

void MatchRotation::OnCreated() {
    originalRotation = GetTransform().EulerAngles();
}

void MatchRotation::FollowRotation() {
    const Vec3 e = targetTransform->EulerAngles();
    // With only matchY set, target angles (15, 80, 5) and recorded angles (0, 30, 0) give (0, 80,
    // 0); turns made since creation on unmatched axes are lost.
    const Vec3 angles(matchX ? e.x : originalRotation.x, matchY ? e.y : originalRotation.y,
                      matchZ ? e.z : originalRotation.z);
    GetTransform().SetRotation(EulerToQuat(angles));
}

}  // namespace keyhole
