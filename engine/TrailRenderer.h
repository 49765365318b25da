#pragma once
// Trail rendering state: a ribbon drawn behind a moving object. Every visible setting change
// is recorded in the engine's trace (kind "trail").
#include <vector>

#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

/// Draws a fading ribbon through the positions its object passed. While `emitting`, the late
/// tick adds the object's world position once it moved `minVertexDistance` from the last
/// point; points older than `time` seconds (scaled) are dropped. Showing the renderer starts
/// an empty trail.
class TrailRenderer : public Component {
    KEYHOLE_COMPONENT(TrailRenderer)
public:
    /// Seconds a point stays in the trail.
    float time = 5.0f;
    /// Metres the object moves before a new point is added.
    float minVertexDistance = 0.1f;

    /// Width of the ribbon in metres (a multiplier of the width curve, which is 1).
    float WidthMultiplier() const { return widthMultiplier_; }
    void SetWidthMultiplier(float width);
    /// Colour at the newest point and at the oldest.
    const Color& StartColor() const { return startColor_; }
    const Color& EndColor() const { return endColor_; }
    void SetStartColor(const Color& c);
    void SetEndColor(const Color& c);
    /// Whether new points are added; points already drawn stay until they expire.
    bool Emitting() const { return emitting_; }
    void SetEmitting(bool emitting);
    /// Removes every point.
    void Clear();

    /// The trail's points in world space, oldest first.
    const std::vector<Vec3>& Positions() const { return positions_; }
    int PositionCount() const { return positionCount_; }

    void OnEnabled() override;
    void OnDisabled() override;
    void OnLateTick() override;

private:
    void TraceSetting(std::string text);
    float widthMultiplier_ = 1.0f;
    Color startColor_ = Color::White();
    Color endColor_ = Color::White();
    bool emitting_ = true;
    int positionCount_ = 0;
    std::vector<Vec3> positions_;
    std::vector<double> times_;
};

}  // namespace keyhole
