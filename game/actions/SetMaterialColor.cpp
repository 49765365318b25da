/*
 * Writes the main colour of a material asset, either outright or by changing its hue alone.
 * Nothing is cached: each call resolves `material` again, so a newly assigned material is used
 * from the next call on.
 */
#include "game/actions/SetMaterialColor.h"

#include "engine/Reflection.h"
#include "engine/Rendering.h"
#include "game/actions/HueColor.h"

namespace keyhole {

void SetMaterialColor::Describe(TypeBuilder<SetMaterialColor>& type) {
    type.Purpose("Sets the main colour of a material, or only its hue.");
    type.Usage(
        "`SetColor` replaces the colour; `SetHue` (0 to 1) keeps the colour's saturation and brightness, so "
        "a white or grey material stays as it is, and sets alpha to 1. The material asset is shared: every "
        "renderer that uses it changes.");
    type.Field("material", &SetMaterialColor::material)
        .Tooltip("The material that's used for the color change")
        .Required();
    type.Operation("SetColor", &SetMaterialColor::SetColor);
    type.Operation("SetHue", &SetMaterialColor::SetHue);
    // Neither operation touches a renderer, so the component also works on an object that has
    // none.
    type.RequiresQuietly<Renderer>("works all the same (it changes its material, not the renderer)");
}

void SetMaterialColor::SetColor(Color color) {
    RequiredAsset(material).SetColor(Material::kMainColor, color);
}

void SetMaterialColor::SetHue(float value) {
    // One reference serves both the read and the write, so the new hue is built from the same
    // material's current colour, including changes made elsewhere.
    Material& m = RequiredAsset(material);
    m.SetColor(Material::kMainColor, WithHue(m.GetColor(Material::kMainColor), value));
}

}  // namespace keyhole
