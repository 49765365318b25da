/*
 * Moves its object in two different spaces: the Translate operations add to the world position
 * along the object's current axes, while the SetLocal operations overwrite one coordinate relative
 * to the parent. The start step stores the world pose that a reset writes back, so it has to run
 * before the first reset.
 */
#include "game/actions/TranslateObject.h"

#include "engine/FieldHints.h"
#include "engine/Reflection.h"
#include "engine/Transform.h"

namespace keyhole {

void TranslateObject::Describe(TypeBuilder<TranslateObject>& type) {
    type.Purpose(
        "Shifts its object along its own axes, sets single local coordinates, and returns it to where it "
        "started.");
    type.Field("startPos", &TranslateObject::startPos)
        .Units("world position at the start, metres")
        .ReadOnly();
    type.Field("startRot", &TranslateObject::startRot).Units("world rotation at the start").ReadOnly();
    type.Operation("TranslateX", &TranslateObject::TranslateX);
    type.Operation("TranslateY", &TranslateObject::TranslateY);
    type.Operation("TranslateZ", &TranslateObject::TranslateZ);
    type.Operation("SetLocalXPosition", &TranslateObject::SetLocalXPosition);
    type.Operation("SetLocalYPosition", &TranslateObject::SetLocalYPosition);
    type.Operation("SetLocalZPosition", &TranslateObject::SetLocalZPosition);
    type.Operation("ResetToStartingPosition", &TranslateObject::ResetToStartingPosition);
}

void TranslateObject::OnStarted() {
    // World values are stored, so a reset leads back to the same place even if a parent has moved
    // since.
    startPos = GetTransform().Position();
    startRot = GetTransform().Rotation();
}

void TranslateObject::TranslateX(float amount) {
    Transform& t = GetTransform();
    // The step follows the object's rotation: with Right at (0, 0, -1), an amount of 2 takes (1,
    // 0, 5) to (1, 0, 3).
    t.SetPosition(t.Position() + t.Right() * amount);
}

void TranslateObject::TranslateY(float amount) {
    Transform& t = GetTransform();
    t.SetPosition(t.Position() + t.Up() * amount);
}

void TranslateObject::TranslateZ(float amount) {
    Transform& t = GetTransform();
    t.SetPosition(t.Position() + t.Forward() * amount);
}

void TranslateObject::SetLocalXPosition(float newPosition) {
    Transform& t = GetTransform();
    // The old position supplies the two coordinates that stay: (1, 2, 3) with newPosition 5
    // becomes (5, 2, 3).
    const Vec3 p = t.LocalPosition();
    t.SetLocalPosition(Vec3(newPosition, p.y, p.z));
}

void TranslateObject::SetLocalYPosition(float newPosition) {
    Transform& t = GetTransform();
    const Vec3 p = t.LocalPosition();
    t.SetLocalPosition(Vec3(p.x, newPosition, p.z));
}

void TranslateObject::SetLocalZPosition(float newPosition) {
    Transform& t = GetTransform();
    const Vec3 p = t.LocalPosition();
    t.SetLocalPosition(Vec3(p.x, p.y, newPosition));
}

// The stored pose is not cleared, so this can be called repeatedly.
void TranslateObject::ResetToStartingPosition() {
    GetTransform().SetPositionAndRotation(startPos, startRot);
}

}  // namespace keyhole
