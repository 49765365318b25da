#pragma once
// The largest sizes and masses a scene may give the physics layer.

namespace keyhole {

/// Largest collider extent (edge length, radius, height, offset) a scene may give, in metres;
/// past it the solver's arithmetic loses every neighbour's precision. The loader refuses more.
inline constexpr double kMaxPhysicsExtent = 10000.0;
/// Largest mass of a body, in kilograms.
inline constexpr double kMaxPhysicsMass = 1000000.0;

}  // namespace keyhole
