#pragma once
// The editor's handles in the view, without a window: their shapes at the selected object
// (axis arrows and plane squares to move, axis rings to rotate, axis boxes to scale), which
// part of them is under the cursor, and how a drag of a part changes the object, with
// snapping to a grid, to angles and to scale steps. The window draws the shapes and turns the
// mouse into rays; a drag writes the transform in place (a preview) and is one command when
// it ends.
#include <vector>

#include "engine/Math.h"
#include "sim/ViewCamera.h"

namespace keyhole {

class Transform;

enum class HandleMode { Move, Rotate, Scale };

/// A part of a handle: an axis (0 x, 1 y, 2 z) or, when `plane` is set, the plane square
/// whose normal is that axis; kAllAxes for the scale handle's centre, which scales evenly.
/// `axis` is -1 for none.
inline constexpr int kAllAxes = 3;

struct HandlePart {
    int axis = -1;
    bool plane = false;
    explicit operator bool() const { return axis >= 0; }
    bool operator==(const HandlePart&) const = default;
};

struct HandleSettings {
    HandleMode mode = HandleMode::Move;
    /// The object's own axes instead of the world's (scaling always uses its own).
    bool local = false;
    bool snap = false;
    /// Metres a move snaps to, degrees a turn snaps to, and the step of a scale.
    float grid = 0.25f;
    float angle = 15.0f;
    float scaleStep = 0.1f;
};

/// Where a handle stands: its centre, its axes and its size in metres (a fixed part of the
/// view, so that it reads the same near and far).
struct HandleFrame {
    Vec3 center{0.0f};
    Quat axes{1.0f, 0.0f, 0.0f, 0.0f};
    float size = 1.0f;
    /// From the camera towards the centre (unit): what faces the camera faces against it.
    Vec3 view{0.0f, 0.0f, 1.0f};
    Vec3 Axis(int i) const;
};

/// The frame of the handle of `object` as seen from `camera`.
HandleFrame FrameOf(const Transform& object, const ViewCamera& camera, const HandleSettings& settings);

/// One drawn piece of a handle: a polyline, or a filled polygon.
struct HandleShape {
    HandlePart part;
    std::vector<Vec3> points;
    bool filled = false;
};
/// The pieces of the handle of `mode` (axes coloured x red, y green, z blue by the window).
std::vector<HandleShape> HandleShapes(const HandleFrame& frame, HandleMode mode);

/// The part under the cursor (pixels from the top left of a view of `viewSize` pixels), or
/// none: filled pieces first (the last drawn, on top, winning), then lines within a few
/// pixels, the nearest winning.
HandlePart HitHandle(const HandleFrame& frame, HandleMode mode, const ViewCamera& camera, const Vec2& cursor,
                     const Vec2& viewSize);

/// A drag of one part, from where it was grabbed.
class HandleDrag {
public:
    /// Starts dragging `part` of the handle of `object` along the ray from `origin` in
    /// `direction`; Active() is false when the ray cannot grab it (edge on).
    HandleDrag(const Transform& object, const HandleFrame& frame, HandlePart part,
               const HandleSettings& settings, const Vec3& origin, const Vec3& direction);
    bool Active() const { return active_; }
    HandlePart Part() const { return part_; }
    /// Puts `object` where the ray now drags it (from where it stood at the start).
    void To(Transform& object, const Vec3& origin, const Vec3& direction) const;

private:
    /// Where the ray meets what is dragged: the parameter along the axis, or the point in
    /// the plane; false when it does not.
    bool Grip(const Vec3& origin, const Vec3& direction, Vec3& point, float& along) const;

    HandleSettings settings_;
    HandleFrame frame_;
    HandlePart part_;
    Vec3 startPosition_{0.0f};
    Quat startRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 startScale_{1.0f};
    Vec3 startPoint_{0.0f};
    float startAlong_ = 0.0f;
    bool active_ = false;
};

/// `value` rounded to the nearest multiple of `step` (as it is when `step` is not positive).
float Snapped(float value, float step);

}  // namespace keyhole
