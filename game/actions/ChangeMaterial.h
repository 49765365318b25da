#pragma once
#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Rendering.h"

namespace keyhole {

/// Switches the renderer of its own object between its own first material (as it was when
/// the component was created) and `otherMaterial`. Only this renderer changes.
class ChangeMaterial : public Component {
    KEYHOLE_COMPONENT(ChangeMaterial)
public:
    /// The material switched to.
    MaterialRef otherMaterial;

    /// Shows `otherMaterial`.
    void SetOtherMaterial();
    /// Shows the original material.
    void SetOriginalMaterial();
    /// Flips between the two: a new component shows `otherMaterial` first.
    void ToggleMaterial();

    void OnCreated() override;

private:
    bool usingOther = false;
    Ref<Renderer> meshRenderer;
    MaterialRef originalMaterial;
};

}  // namespace keyhole
