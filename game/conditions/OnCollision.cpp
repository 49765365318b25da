/*
 * Forwards the engine's collision callbacks straight to scene events, with the same record and no
 * state kept between begin and end.
 */
#include "game/conditions/OnCollision.h"

#include "engine/Reflection.h"
#include "engine/physics/Collider.h"
#include "engine/physics/Collision.h"

namespace keyhole {

void OnCollision::Describe(TypeBuilder<OnCollision>& type) {
    type.Purpose("Passes every solid collision of its object on, as OnEnter and OnExit.");
    type.Field("OnEnter", &OnCollision::OnEnter);
    type.Field("OnExit", &OnCollision::OnExit);
    type.OnEdited(&OnCollision::OnSettingsEdited);
}

void OnCollision::OnSettingsEdited() {
    // Only the collider this lookup returns is changed; an object without one is left as it is.
    if (Collider* collider = GetComponent<Collider>())
        collider->isTrigger = false;
}

void OnCollision::OnCollisionBegan(const Collision& collision) {
    OnEnter.Invoke(collision);
}

void OnCollision::OnCollisionEnded(const Collision& collision) {
    OnExit.Invoke(collision);
}

}  // namespace keyhole
