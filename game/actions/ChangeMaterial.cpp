/*
 * Swaps one renderer between two materials. OnCreated captures the renderer and its first
 * material, and the three operations then set the material and keep the usingOther flag in step
 * with it.
 */
#include "game/actions/ChangeMaterial.h"

#include "engine/Reflection.h"

namespace keyhole {

void ChangeMaterial::Describe(TypeBuilder<ChangeMaterial>& type) {
    type.Purpose("Switches the renderer of its object between its first material and otherMaterial.");
    type.Field("otherMaterial", &ChangeMaterial::otherMaterial).Tooltip("The material that's switched to.");
    type.Field("usingOther", &ChangeMaterial::usingOther).ReadOnly();
    type.Field("meshRenderer", &ChangeMaterial::meshRenderer).ReadOnly();
    type.Field("originalMaterial", &ChangeMaterial::originalMaterial).ReadOnly();
    type.Operation("SetOtherMaterial", &ChangeMaterial::SetOtherMaterial);
    type.Operation("SetOriginalMaterial", &ChangeMaterial::SetOriginalMaterial);
    type.Operation("ToggleMaterial", &ChangeMaterial::ToggleMaterial);
}

// Without a Renderer both references stay unset, and the switching operations need one.
void ChangeMaterial::OnCreated() {
    if (Renderer* r = GetComponent<Renderer>()) {
        meshRenderer = r;
        originalMaterial = r->Material();
    }
}

void ChangeMaterial::SetOtherMaterial() {
    usingOther = true;
    meshRenderer->SetMaterial(otherMaterial);
}

void ChangeMaterial::SetOriginalMaterial() {
    usingOther = false;
    meshRenderer->SetMaterial(originalMaterial);
}

void ChangeMaterial::ToggleMaterial() {
    // The old flag picks the material: false before the call means otherMaterial is shown next.
    // The choice follows the flag, not what the renderer shows now.
    const bool was = usingOther;
    usingOther = !usingOther;
    meshRenderer->SetMaterial(was ? originalMaterial : otherMaterial);
}

}  // namespace keyhole
