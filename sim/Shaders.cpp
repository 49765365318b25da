/*
 * Holds the GLSL sources of a lit and an unlit program and turns a vertex and fragment pair into a
 * linked GL program. BuildProgram sends both sources through Compile, links the results and
 * releases the stage objects, so the caller owns just the returned program. A GL context must be
 * current. When a stage fails, the result is 0 and the error text carries the driver's log.
 */
#include "sim/Shaders.h"

#include <vector>

namespace keyhole {

// Normals go through the inverse transpose so that uneven scaling keeps them perpendicular to the
// surface: under scale (2, 1, 1) the normal (1, 1, 0) becomes (0.5, 1, 0). This needs an
// invertible uModel.
const char* const kLitVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec3 vWorld;
out vec3 vNormal;
void main() {
    vec4 w = uModel * vec4(aPos, 1.0);
    vWorld = w.xyz;
    vNormal = mat3(transpose(inverse(uModel))) * aNormal;
    gl_Position = uViewProj * w;
}
)";

// The light arrays hold 8 entries, so uLightCount must not exceed kMaxLights. Falloff is squared:
// at distance 5 with range 10 it is 0.5 * 0.5 = 0.25. A spot with cosine cutoff 0.5 fades in from
// there and reaches full strength at mix(0.5, 1.0, 0.2) = 0.6.
const char* const kLitFragment = R"(#version 330 core
in vec3 vWorld;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uEmission;
uniform vec3 uCameraPos;
uniform vec3 uAmbient;
uniform int uLightCount;
uniform int uLightType[8];
uniform vec3 uLightPos[8];
uniform vec3 uLightDir[8];
uniform vec3 uLightColor[8];
uniform float uLightRange[8];
uniform float uLightCosCutoff[8];
out vec4 fragColor;
void main() {
    vec3 n = normalize(vNormal);
    vec3 toEye = normalize(uCameraPos - vWorld);
    if (dot(n, toEye) < 0.0) n = -n;  // two-sided
    vec3 lit = uAmbient;
    for (int i = 0; i < uLightCount; ++i) {
        vec3 l;
        float atten = 1.0;
        if (uLightType[i] == 0) {
            l = -uLightDir[i];
        } else {
            vec3 d = uLightPos[i] - vWorld;
            float dist = length(d);
            l = d / max(dist, 1e-4);
            float r = max(uLightRange[i], 1e-3);
            atten = clamp(1.0 - dist / r, 0.0, 1.0);
            atten *= atten;
            if (uLightType[i] == 2) {
                float c = dot(-l, uLightDir[i]);
                atten *= smoothstep(uLightCosCutoff[i], mix(uLightCosCutoff[i], 1.0, 0.2), c);
            }
        }
        float diff = max(dot(n, l), 0.0);
        vec3 h = normalize(l + toEye);
        float specular = pow(max(dot(n, h), 0.0), 32.0) * 0.25;
        lit += uLightColor[i] * atten * (diff + specular);
    }
    fragColor = vec4(uColor.rgb * lit + uEmission, uColor.a);
}
)";

// Positions are already in world space, as there is no model matrix. gl_PointSize takes effect
// only while GL_PROGRAM_POINT_SIZE is enabled.
const char* const kFlatVertex = R"(#version 330 core
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform float uPointSize;
out vec4 vColor;
void main() {
    vColor = aColor;
    gl_Position = uViewProj * vec4(aPos, 1.0);
    gl_PointSize = uPointSize;
}
)";

const char* const kFlatFragment = R"(#version 330 core
in vec4 vColor;
out vec4 fragColor;
void main() { fragColor = vColor; }
)";

namespace {

GLuint Compile(GLenum type, const char* source, std::string& error) {
    GLuint s = glCreateShader(type);
    glShaderSource(s, 1, &source, nullptr);
    glCompileShader(s);
    GLint ok = 0;
    glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        GLint len = 0;
        glGetShaderiv(s, GL_INFO_LOG_LENGTH, &len);
        // The extra byte keeps the text terminated even when the driver reports a log length of 0.
        std::vector<char> log(static_cast<size_t>(len) + 1);
        glGetShaderInfoLog(s, len, nullptr, log.data());
        error = std::string("shader does not compile: ") + log.data();
        glDeleteShader(s);
        return 0;
    }
    return s;
}

}  // namespace

GLuint BuildProgram(const char* vertex, const char* fragment, std::string& error) {
    GLuint vs = Compile(GL_VERTEX_SHADER, vertex, error);
    if (!vs)
        return 0;
    GLuint fs = Compile(GL_FRAGMENT_SHADER, fragment, error);
    if (!fs) {
        glDeleteShader(vs);
        return 0;
    }
    GLuint p = glCreateProgram();
    glAttachShader(p, vs);
    glAttachShader(p, fs);
    glLinkProgram(p);
    // Attached shaders are only marked for deletion here; GL frees them once the program goes.
    glDeleteShader(vs);
    glDeleteShader(fs);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    if (!ok) {
        char log[1024] = {};
        glGetProgramInfoLog(p, sizeof log, nullptr, log);
        error = std::string("program does not link: ") + log;
        glDeleteProgram(p);
        return 0;
    }
    return p;
}

}  // namespace keyhole
