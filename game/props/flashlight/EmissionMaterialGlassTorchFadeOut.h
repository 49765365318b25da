#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

class Renderer;
class ElectricTorchOnOff;

/// The torch's glass (on the scene object named "default", next to its Renderer): sets the
/// "_EmissionColor" of the renderer's own material to its start colour scaled by the light's
/// intensity. The torch named "Torch Light" calls the three operations every frame tick.
class EmissionMaterialGlassTorchFadeOut : public Component {
    KEYHOLE_COMPONENT(EmissionMaterialGlassTorchFadeOut)
public:
    /// The property written on the glass material.
    static constexpr const char* kEmissionProperty = "_EmissionColor";

    void OnStarted() override;
    void OnFrameTick() override;

    /// Glow at the current intensity: the start colour, all four components times it.
    void OnEmission();
    /// No glow: black with the start colour's alpha.
    void OffEmission();
    /// Drains the glow by one frame's share of `t` (intensity per second of scaled time),
    /// shows it, then limits it at 0.
    void TimeEmission(float t);

private:
    void SetEmission(const Color& c);

    // The glass renderer on this object, found before the first frame tick.
    Ref<Renderer> _mat;
    float _intensity = 0.0f;
    // The main colour of the glass material at start.
    Color _alphaStart{0.0f, 0.0f, 0.0f, 0.0f};
    // The torch on the scene object named "Torch Light", found before the first frame tick.
    Ref<ElectricTorchOnOff> _torchOnOff;
};

}  // namespace keyhole
