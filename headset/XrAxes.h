#pragma once
// OpenXR's axes against the engine's. OpenXR is right-handed with +X right, +Y up and -Z
// forward; the engine has +X right, +Y up and +Z forward (engine/Math.h). The two differ by
// the mirror z -> -z, so a position maps as (x, y, -z) and a rotation's quaternion as
// (w, -x, -y, z): the mirrored rotation M R M turns about the mirrored axis, with its sense
// reversed by the mirror. Only signs change, so every float arrives bit for bit and a pose
// survives the round trip exactly.
#include <openxr/openxr.h>

#include "engine/Math.h"

namespace keyhole {

inline Vec3 EngineFromXr(const XrVector3f& p) {
    return Vec3(p.x, p.y, -p.z);
}
inline Quat EngineFromXr(const XrQuaternionf& q) {
    return Quat(q.w, -q.x, -q.y, q.z);
}
inline XrVector3f XrFromEngine(const Vec3& p) {
    return XrVector3f{p.x, p.y, -p.z};
}
inline XrQuaternionf XrFromEngine(const Quat& q) {
    return XrQuaternionf{-q.x, -q.y, q.z, q.w};
}
inline XrPosef XrPoseFromEngine(const Vec3& position, const Quat& rotation) {
    return XrPosef{XrFromEngine(rotation), XrFromEngine(position)};
}

}  // namespace keyhole
