#pragma once
// The simulator's camera: the head's pose and a perspective projection, and the ray through
// a point of the view.
#include <cmath>
#include <optional>

#include <glm/gtc/matrix_transform.hpp>

#include "engine/Math.h"

namespace keyhole {

struct ViewCamera {
    Vec3 position{0.0f};
    Quat rotation{1.0f, 0.0f, 0.0f, 0.0f};
    /// Vertical field of view in degrees.
    float fovY = 70.0f;
    /// Width over height of the view.
    float aspect = 16.0f / 9.0f;
    float nearPlane = 0.02f;
    float farPlane = 100.0f;
    /// An eye whose field of view is not centred on its forward axis (a headset's): the
    /// tangents of the angles to the view's left, right, bottom and top edges (left and bottom
    /// negative). When set, fovY and aspect are not used.
    std::optional<Vec4> edges;

    /// Tangents of the angles to the left, right, bottom and top edges.
    Vec4 Edges() const {
        if (edges)
            return *edges;
        const float t = std::tan(glm::radians(fovY) * 0.5f);
        return Vec4(-t * aspect, t * aspect, -t, t);
    }

    /// World to GL eye space: the engine's right, up and forward become +X, +Y and -Z.
    Mat4 View() const {
        const Vec3 r = rotation * kVecRight;
        const Vec3 u = rotation * kVecUp;
        const Vec3 f = rotation * kVecForward;
        Mat4 m(1.0f);
        for (int i = 0; i < 3; ++i) {
            m[i][0] = r[i];
            m[i][1] = u[i];
            m[i][2] = -f[i];
        }
        m[3][0] = -glm::dot(r, position);
        m[3][1] = -glm::dot(u, position);
        m[3][2] = glm::dot(f, position);
        return m;
    }
    Mat4 Projection() const {
        if (!edges)
            return glm::perspectiveRH_NO(glm::radians(fovY), aspect, nearPlane, farPlane);
        const Vec4 e = *edges * nearPlane;
        return glm::frustumRH_NO(e.x, e.y, e.z, e.w, nearPlane, farPlane);
    }
    /// World direction (unit) of the ray through a point of the view, x and y in [0, 1] from
    /// the top left corner.
    Vec3 RayThrough(const Vec2& viewPoint) const {
        if (edges) {
            const Vec4 e = *edges;
            return glm::normalize(
                rotation * Vec3(e.x + viewPoint.x * (e.y - e.x), e.w - viewPoint.y * (e.w - e.z), 1.0f));
        }
        const float t = std::tan(glm::radians(fovY) * 0.5f);
        const float x = (viewPoint.x * 2.0f - 1.0f) * t * aspect;
        const float y = (1.0f - viewPoint.y * 2.0f) * t;
        return glm::normalize(rotation * Vec3(x, y, 1.0f));
    }
    /// Where a world point lands in the view (x and y in [0, 1] from the top left corner);
    /// false when it lies behind the camera.
    bool Project(const Vec3& world, Vec2& viewPoint) const {
        const Vec3 local = glm::inverse(rotation) * (world - position);
        if (local.z <= nearPlane)
            return false;
        if (edges) {
            const Vec4 e = *edges;
            viewPoint.x = (local.x / local.z - e.x) / (e.y - e.x);
            viewPoint.y = (e.w - local.y / local.z) / (e.w - e.z);
            return true;
        }
        const float t = std::tan(glm::radians(fovY) * 0.5f);
        viewPoint.x = (local.x / (local.z * t * aspect) + 1.0f) * 0.5f;
        viewPoint.y = (1.0f - local.y / (local.z * t)) * 0.5f;
        return true;
    }
};

}  // namespace keyhole
