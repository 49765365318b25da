#pragma once
#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

/// Hangs a copy of a trail template under its own object while a trail is on, then leaves
/// the trail behind in the world where it was drawn.
class CreateTrail : public Component {
    KEYHOLE_COMPONENT(CreateTrail)
public:
    /// A template that carries a TrailRenderer; required when a trail starts.
    Ref<SceneObject> trailTemplate;

    /// Attaches a new trail unless one is attached already; it gets the current width and colour.
    void StartTrail();
    /// Leaves the attached trail where it is (it is not destroyed); nothing without one.
    void EndTrail();
    /// Width multiplier for trails started afterwards.
    void SetWidth(float value);
    /// Start and end colour for trails started afterwards.
    void SetColor(const Color& value);

    float Width() const { return width; }
    const Color& GetColor() const { return color; }
    /// The attached trail, or nullptr.
    SceneObject* CurrentTrail() const { return currentTrail.TryGet(); }

private:
    void ApplySettings(SceneObject& trail);
    float width = 0.05f;
    Color color = Color::White();
    Ref<SceneObject> currentTrail;
};

}  // namespace keyhole
