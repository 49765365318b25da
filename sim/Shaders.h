#pragma once
// The simulator's two GL programs: lit surfaces and unlit coloured lines, points and veils.
#include <string>

#include <epoxy/gl.h>

namespace keyhole {

/// Compiles and links a program from vertex and fragment source; 0 (with `error`) on failure.
GLuint BuildProgram(const char* vertex, const char* fragment, std::string& error);

/// Lit surfaces: position (location 0) and normal (1); uniforms uModel, uViewProj, uColor,
/// uEmission, uCameraPos, uAmbient, and up to kMaxLights lights (uLightCount,
/// uLightType[i]: 0 directional, 1 point, 2 spot; uLightPos, uLightDir, uLightColor (colour
/// times intensity), uLightRange, uLightCosCutoff).
extern const char* const kLitVertex;
extern const char* const kLitFragment;
inline constexpr int kMaxLights = 8;

/// Unlit: position (0) and colour (1), uniform uViewProj; points take uPointSize.
extern const char* const kFlatVertex;
extern const char* const kFlatFragment;

}  // namespace keyhole
