/*
 * Makes the torch glass glow by writing a scaled copy of its start colour to the material's
 * emission property. OnStarted must run before the operations, since it finds the renderer and
 * stores the start colour. Each frame tick copies the torch's intensity, and the torch calls one
 * of the three operations, all of which write through SetEmission.
 */
#include "game/props/flashlight/EmissionMaterialGlassTorchFadeOut.h"

#include <cstdio>
#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Rendering.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "engine/Time.h"
#include "game/props/flashlight/ElectricTorchOnOff.h"

namespace keyhole {

namespace {

MaterialRef GlassMaterial(const Ref<Renderer>& renderer) {
    MaterialRef m = renderer->Material();
    if (!m)
        throw std::runtime_error("the glass renderer on '" + renderer->Owner().Name() + "' has no material");
    return m;
}

// Alpha is scaled too: (1, 0.5, 0, 1) times 2.5 gives (2.5, 1.25, 0, 2.5).
Color Scaled(const Color& c, float k) {
    return Color{c.r * k, c.g * k, c.b * k, c.a * k};
}

}  // namespace

void EmissionMaterialGlassTorchFadeOut::Describe(TypeBuilder<EmissionMaterialGlassTorchFadeOut>& type) {
    type.Purpose("The torch's glass: glows with the torch light's intensity.");
    type.Field("_mat", &EmissionMaterialGlassTorchFadeOut::_mat).ReadOnly();
    type.Field("_intensity", &EmissionMaterialGlassTorchFadeOut::_intensity).ReadOnly();
    type.Field("_alphaStart", &EmissionMaterialGlassTorchFadeOut::_alphaStart).ReadOnly();
    type.Field("_torchOnOff", &EmissionMaterialGlassTorchFadeOut::_torchOnOff).ReadOnly();
    type.Operation("OnEmission", &EmissionMaterialGlassTorchFadeOut::OnEmission);
    type.Operation("OffEmission", &EmissionMaterialGlassTorchFadeOut::OffEmission);
    type.Operation("TimeEmission", &EmissionMaterialGlassTorchFadeOut::TimeEmission);
}

void EmissionMaterialGlassTorchFadeOut::OnStarted() {
    _mat = GetComponent<Renderer>();
    // Kept as the fixed base for every later glow, so that repeated scaling does not build up.
    _alphaStart = GlassMaterial(_mat)->color;
    if (SceneObject* torch = GetScene().Find("Torch Light"))
        _torchOnOff = torch->GetComponent<ElectricTorchOnOff>();
    else
        LogInfo("Cannot find 'ElectricTorchOnOff' script");
    _intensity = _torchOnOff->intensityLight;
}

void EmissionMaterialGlassTorchFadeOut::OnFrameTick() {
    // Copying each tick brings battery refills to the glass and replaces the value TimeEmission
    // drained locally.
    _intensity = _torchOnOff->intensityLight;
}

void EmissionMaterialGlassTorchFadeOut::OnEmission() {
    SetEmission(Scaled(_alphaStart, _intensity));
}

void EmissionMaterialGlassTorchFadeOut::OffEmission() {
    // Written out instead of calling Scaled with 0, which would also clear the alpha.
    SetEmission(Color{_alphaStart.r * 0.0f, _alphaStart.g * 0.0f, _alphaStart.b * 0.0f, _alphaStart.a});
}

void EmissionMaterialGlassTorchFadeOut::TimeEmission(float t) {
    _intensity -= GetTime().deltaTime * t;
    SetEmission(Scaled(_alphaStart, _intensity));
    if (_intensity < 0.0f)
        _intensity = 0.0f;
}

void EmissionMaterialGlassTorchFadeOut::SetEmission(const Color& c) {
    const MaterialRef m = GlassMaterial(_mat);
    // Compared before the write, as afterwards the colours would match. A torch that stays off
    // writes the same colour every tick but adds one trace record; a property not yet present
    // counts as a change.
    const bool changed = !m->HasColor(kEmissionProperty) || m->GetColor(kEmissionProperty) != c;
    m->SetColor(kEmissionProperty, c);
    if (changed) {
        char buf[96];
        std::snprintf(buf, sizeof buf, " (%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
        GetEngine().trace.Record("material", Owner().Name(), m->name + " " + kEmissionProperty + buf);
    }
}

}  // namespace keyhole
