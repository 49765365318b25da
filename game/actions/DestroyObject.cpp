/*
 * The start callback hands the owning object and the delay to the scene, which keeps the
 * countdown; no timer is held here.
 */
#include "game/actions/DestroyObject.h"

#include "engine/Reflection.h"
#include "engine/Scene.h"

namespace keyhole {

void DestroyObject::Describe(TypeBuilder<DestroyObject>& type) {
    type.Purpose("Destroys its own object, children included, lifeTime seconds after it starts.");
    type.Field("lifeTime", &DestroyObject::lifeTime).Tooltip("Time before destroying in seconds");
}

void DestroyObject::OnStarted() {
    GetScene().Destroy(Owner(), lifeTime);
}

}  // namespace keyhole
