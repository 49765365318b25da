/*
 * Polls the fire button each frame tick and, on the tick it goes down, pushes the bullet's rigid
 * body and lets it fall.
 */
#include "game/props/monitor/ExampleBullet.h"

#include "engine/Math.h"
#include "engine/Reflection.h"
#include "engine/SceneObject.h"
#include "engine/physics/RigidBody.h"
#include "xr/InputSystem.h"

namespace keyhole {

void ExampleBullet::Describe(TypeBuilder<ExampleBullet>& type) {
    type.Purpose("A test gun: pushes its bullet forward each time the input button \"Fire1\" goes down.");
    type.Field("bullet", &ExampleBullet::bullet).Required();
}

void ExampleBullet::OnStarted() {
    // Checked once at start, because an unbound button would otherwise just never report a press.
    if (InputSystem::Of(GetEngine()).KeysOfButton(kFireButton).empty())
        LogError(Owner().Name() +
                 ": the project defines no input button \"Fire1\" (or binds no key to it), so "
                 "this bullet never fires");
}

void ExampleBullet::OnFrameTick() {
    if (!InputSystem::Of(GetEngine()).GetButtonDown(kFireButton))
        return;
    const Ref<RigidBody> body(bullet->GetComponent<RigidBody>());
    // An impulse ignores frame time: a body of mass 0.5 gains a speed of 4. Repeated presses add
    // up.
    body->AddRelativeForce(Vec3(0.0f, 0.0f, 2.0f), ForceMode::Impulse);
    body->SetUseGravity(true);
}

}  // namespace keyhole
