/*
 * Works out where the move, rotate and scale handles stand, which part the cursor hits and what a
 * drag does to the object. FrameOf fixes centre, axes and size; HandleShapes turns them into
 * world-space lines and polygons, which HitHandle projects to pixels. HandleDrag keeps the frame
 * and the object's state from the start of the drag, and To computes each result from that start,
 * so snapping and rounding do not add up from one mouse move to the next.
 */
#include "sim/EditorHandles.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "engine/Transform.h"

namespace keyhole {

namespace {

// The handle is this part of the distance from the camera long.
constexpr float kSizeOfDistance = 0.18f;
// How near (pixels) a line must pass to the cursor to be hit.
constexpr float kHitPixels = 7.0f;
constexpr int kRingPoints = 48;
// The plane squares stand between these parts of the axes.
constexpr float kSquareFrom = 0.25f;
constexpr float kSquareTo = 0.45f;
// The boxes at the ends of the scale handle's axes and the heads of the arrows, as parts of
// the handle's size.
constexpr float kTipSize = 0.06f;

// The nearest point is clamped to the segment's ends: from (13, 4) to the segment (0, 0)-(10, 0),
// t is 1.3, becomes 1, and the distance is 5. A segment without length is measured as its point
// `a`.
float DistanceToSegment(const Vec2& p, const Vec2& a, const Vec2& b) {
    const Vec2 ab = b - a;
    const float length2 = glm::dot(ab, ab);
    const float t = length2 > 0.0f ? std::clamp(glm::dot(p - a, ab) / length2, 0.0f, 1.0f) : 0.0f;
    return glm::length(p - (a + ab * t));
}

// Even-odd test: each edge crossed to the right of `p` flips the result. The comparison of the two
// ends' y also skips horizontal edges, so the division is never by zero.
bool InsidePolygon(const Vec2& p, const std::vector<Vec2>& poly) {
    bool inside = false;
    for (size_t i = 0, j = poly.size() - 1; i < poly.size(); j = i++) {
        if ((poly[i].y > p.y) != (poly[j].y > p.y) &&
            p.x < (poly[j].x - poly[i].x) * (p.y - poly[i].y) / (poly[j].y - poly[i].y) + poly[i].x)
            inside = !inside;
    }
    return inside;
}

// A square in the plane of `u` and `v` around `at`, `half` from its centre to a side.
std::vector<Vec3> Square(const Vec3& at, const Vec3& u, const Vec3& v, float half) {
    return {at - u * half - v * half, at + u * half - v * half, at + u * half + v * half,
            at - u * half + v * half};
}

}  // namespace

// Kept at unit length because Grip and To read dot products with it as distances. `i` must be 0 to
// 2; kAllAxes is handled before any call.
Vec3 HandleFrame::Axis(int i) const {
    static const Vec3 kAxes[3] = {kVecRight, kVecUp, kVecForward};
    return glm::normalize(axes * kAxes[i]);
}

// A step of zero or less means no snapping. With a step of 0.25, 0.37 gives 0.25.
float Snapped(float value, float step) {
    if (!(step > 0.0f))
        return value;
    return std::round(value / step) * step;
}

HandleFrame FrameOf(const Transform& object, const ViewCamera& camera, const HandleSettings& settings) {
    HandleFrame f;
    f.center = object.Position();
    // Scale uses the object's own axes even when the settings ask for world axes, since a drag
    // changes the components of its local scale.
    if (settings.local || settings.mode == HandleMode::Scale)
        f.axes = object.Rotation();
    // Growing with the distance keeps the handle about equally large on screen: 2 units away it is
    // 0.36 long. The floor keeps it from vanishing when the camera is close.
    f.size = std::max(0.05f, glm::length(f.center - camera.position) * kSizeOfDistance);
    if (glm::length(f.center - camera.position) > 1e-6f)
        f.view = glm::normalize(f.center - camera.position);
    return f;
}

std::vector<HandleShape> HandleShapes(const HandleFrame& frame, HandleMode mode) {
    std::vector<HandleShape> out;
    const float s = frame.size;
    for (int i = 0; i < 3; ++i) {
        const Vec3 a = frame.Axis(i);
        const Vec3 u = frame.Axis((i + 1) % 3);
        const Vec3 v = frame.Axis((i + 2) % 3);
        const HandlePart axis{i, false};
        switch (mode) {
            case HandleMode::Move: {
                out.push_back({axis, {frame.center, frame.center + a * s}, false});
                const Vec3 tip = frame.center + a * s;
                out.push_back(
                    {axis,
                     {tip + a * (s * 2.0f * kTipSize), tip + u * (s * kTipSize), tip - u * (s * kTipSize)},
                     true});
                // With a size of 1 the square's centre lies 0.35 along both axes and its half side
                // is 0.1. Its part carries the axis it stands across, which Grip takes as the
                // plane's normal.
                const float mid = (kSquareFrom + kSquareTo) * 0.5f * s;
                out.push_back(
                    {HandlePart{i, true},
                     Square(frame.center + (u + v) * mid, u, v, (kSquareTo - kSquareFrom) * 0.5f * s), true});
                break;
            }
            case HandleMode::Rotate: {
                HandleShape ring{axis, {}, false};
                // Runs to kRingPoints inclusive so that the last point closes the ring.
                for (int k = 0; k <= kRingPoints; ++k) {
                    const float t = 6.2831853f * static_cast<float>(k) / kRingPoints;
                    ring.points.push_back(frame.center + (u * std::cos(t) + v * std::sin(t)) * s);
                }
                out.push_back(std::move(ring));
                break;
            }
            case HandleMode::Scale: {
                out.push_back({axis, {frame.center, frame.center + a * s}, false});
                out.push_back({axis, Square(frame.center + a * s, u, v, s * kTipSize), true});
                break;
            }
        }
    }
    // Added last, so it wins over an end box that it overlaps on screen. Close to looking straight
    // up or down, the cross product with the up axis shrinks towards zero, so the right axis
    // stands in for it.
    if (mode == HandleMode::Scale) {
        // The centre square faces the camera.
        const Vec3 side =
            std::abs(frame.view.y) > 0.99f ? kVecRight : glm::normalize(glm::cross(kVecUp, frame.view));
        const Vec3 up = glm::normalize(glm::cross(frame.view, side));
        out.push_back(
            {HandlePart{kAllAxes, false}, Square(frame.center, side, up, s * kTipSize * 1.5f), true});
    }
    return out;
}

HandlePart HitHandle(const HandleFrame& frame, HandleMode mode, const ViewCamera& camera, const Vec2& cursor,
                     const Vec2& viewSize) {
    HandlePart best;
    float bestDistance = kHitPixels;
    bool bestFilled = false;
    for (const HandleShape& shape : HandleShapes(frame, mode)) {
        std::vector<Vec2> pixels;
        bool visible = true;
        for (const Vec3& p : shape.points) {
            Vec2 v;
            if (!camera.Project(p, v)) {
                visible = false;
                break;
            }
            pixels.push_back(v * viewSize);
        }
        if (!visible || pixels.size() < 2)
            continue;
        if (shape.filled) {
            // The last drawn is on top.
            if (InsidePolygon(cursor, pixels)) {
                // A filled shape beats any line, however near, whether the line came before or
                // after it.
                best = shape.part;
                bestFilled = true;
            }
            continue;
        }
        if (bestFilled)
            continue;
        for (size_t k = 1; k < pixels.size(); ++k) {
            const float d = DistanceToSegment(cursor, pixels[k - 1], pixels[k]);
            if (d < bestDistance) {
                bestDistance = d;
                best = shape.part;
            }
        }
    }
    return best;
}

HandleDrag::HandleDrag(const Transform& object, const HandleFrame& frame, HandlePart part,
                       const HandleSettings& settings, const Vec3& origin, const Vec3& direction)
    : settings_(settings),
      frame_(frame),
      part_(part),
      startPosition_(object.Position()),
      startRotation_(object.Rotation()),
      startScale_(object.LocalScale()) {
    active_ = part_ && Grip(origin, direction, startPoint_, startAlong_);
}

// Finds where the mouse ray holds the part. `point` is set on success in every case, `along` only
// for the centre square and for a single axis; on false both are left as they were.
bool HandleDrag::Grip(const Vec3& origin, const Vec3& direction, Vec3& point, float& along) const {
    const Vec3 d = glm::normalize(direction);
    if (part_.axis == kAllAxes) {
        // In the plane through the centre that faces the camera: how far from the centre.
        const float facing = glm::dot(d, frame_.view);
        if (facing < 1e-4f)
            return false;
        point = origin + d * (glm::dot(frame_.center - origin, frame_.view) / facing);
        along = glm::length(point - frame_.center);
        return true;
    }
    const Vec3 a = frame_.Axis(part_.axis);
    const bool inPlane = part_.plane || settings_.mode == HandleMode::Rotate;
    if (inPlane) {
        const float facing = glm::dot(d, a);
        if (std::abs(facing) < 1e-4f)
            return false;
        const float t = glm::dot(frame_.center - origin, a) / facing;
        if (t < 0.0f)
            return false;
        point = origin + d * t;
        return true;
    }
    // The point of the axis line nearest to the ray.
    const Vec3 w = origin - frame_.center;
    // Nearest points of two lines with unit directions. For the x axis through the origin and a
    // ray from (2, 1, 5) towards -z, b is 0 and `along` is 2. A ray almost parallel to the axis
    // has no steady answer and is refused.
    const float b = glm::dot(a, d);
    const float denominator = 1.0f - b * b;
    if (denominator < 1e-5f)
        return false;
    along = (glm::dot(a, w) - b * glm::dot(d, w)) / denominator;
    point = frame_.center + a * along;
    return true;
}

void HandleDrag::To(Transform& object, const Vec3& origin, const Vec3& direction) const {
    Vec3 point{0.0f};
    float along = 0.0f;
    if (!active_ || !Grip(origin, direction, point, along))
        return;
    if (part_.axis == kAllAxes) {
        // With a handle size of 0.36, pulling from 0.1 to 0.28 away from the centre gives 1 + 0.18
        // / 0.36 = 1.5. The floors here and in the snapping keep the object from shrinking to
        // nothing or turning inside out.
        float factor = std::max(0.01f, 1.0f + (along - startAlong_) / frame_.size);
        if (settings_.snap)
            factor = std::max(settings_.scaleStep, Snapped(factor, settings_.scaleStep));
        object.SetLocalScale(startScale_ * factor);
        return;
    }
    const Vec3 a = frame_.Axis(part_.axis);
    switch (settings_.mode) {
        case HandleMode::Move: {
            Vec3 delta{0.0f};
            if (part_.plane) {
                // Snapped along the frame's two axes in the plane.
                const Vec3 moved = point - startPoint_;
                for (int i = 0; i < 3; ++i) {
                    if (i == part_.axis)
                        continue;
                    const Vec3 axis = frame_.Axis(i);
                    const float amount = glm::dot(moved, axis);
                    delta += axis * (settings_.snap ? Snapped(amount, settings_.grid) : amount);
                }
            } else {
                // The distance moved is snapped, not the place reached: from 0.3 with a grid of
                // 0.5, a pull of 0.6 ends at 0.8.
                const float amount = along - startAlong_;
                delta = a * (settings_.snap ? Snapped(amount, settings_.grid) : amount);
            }
            object.SetPosition(startPosition_ + delta);
            return;
        }
        case HandleMode::Rotate: {
            const Vec3 from = startPoint_ - frame_.center;
            const Vec3 to = point - frame_.center;
            if (glm::length(from) < 1e-6f || glm::length(to) < 1e-6f)
                return;
            // Signed angle about `a` from the grip to the cursor, within half a turn either way;
            // how far each lies from the centre does not matter.
            float degrees = glm::degrees(std::atan2(glm::dot(glm::cross(from, to), a), glm::dot(from, to)));
            if (settings_.snap)
                degrees = Snapped(degrees, settings_.angle);
            object.SetRotation(glm::normalize(glm::angleAxis(glm::radians(degrees), a) * startRotation_));
            return;
        }
        case HandleMode::Scale: {
            Vec3 scale = startScale_;
            const float factor = 1.0f + (along - startAlong_) / frame_.size;
            // Here the resulting scale is snapped, not the factor: 1.3 times 1.5 is 1.95, which a
            // step of 0.25 makes 2.
            float value = startScale_[part_.axis] * factor;
            if (settings_.snap)
                value = Snapped(value, settings_.scaleStep);
            scale[part_.axis] = value;
            object.SetLocalScale(scale);
            return;
        }
    }
}

}  // namespace keyhole
