#pragma once
// Draws an engine's scene with OpenGL 3.3: every renderer from its shape and materials, lit by
// the scene's lights; colliders without a renderer as plain proxies; hands, pointing rays,
// socket attach points and teleport targets; interface buttons of world canvases; and the
// veils of screen canvases (a fade). Text labels are handed back to be drawn as text.
#include <string>
#include <vector>

#include <epoxy/gl.h>

#include "engine/Engine.h"
#include "sim/Meshes.h"
#include "sim/ViewCamera.h"

namespace keyhole {

class SceneObject;

/// A text to draw at a point of the view (pixels from the top left).
struct ViewLabel {
    Vec2 at{0.0f};
    float pixels = 13.0f;
    Color color;
    std::string text;
};

struct ViewOptions {
    /// Draw objects that have a collider but no renderer from their collider.
    bool colliderProxies = true;
    /// Draw hands, rays, sockets and teleport targets.
    bool interaction = true;
    /// The hand the mouse holds, drawn brighter (-1 none, 0 left, 1 right).
    int activeHand = -1;
    /// The object selected in the inspector: its components' guide shapes are drawn.
    const SceneObject* selected = nullptr;
};

/// What the last frame drew.
struct ViewStats {
    int shapes = 0;
    int transparent = 0;
    int lights = 0;
    int labels = 0;
    /// The darkest screen veil's alpha (0 when none).
    float veil = 0.0f;
};

class SceneView {
public:
    /// Builds the GL program and meshes; needs a current context. False with `error` on failure.
    bool Create(std::string& error);
    void Destroy();
    /// Draws into the bound framebuffer, `width` by `height` pixels.
    void Draw(Engine& engine, const ViewCamera& camera, int width, int height, const ViewOptions& options);
    /// Text labels of the last Draw, already projected (darkened by the veils).
    const std::vector<ViewLabel>& Labels() const { return labels_; }
    const ViewStats& Stats() const { return stats_; }
    /// The object whose drawn shape the ray from `origin` along `direction` meets first in
    /// the last Draw (renderers and collider proxies), or null.
    const SceneObject* Pick(const Vec3& origin, const Vec3& direction) const;

private:
    struct Shape {
        UnitMesh mesh;
        Mat4 model;
        Color color;
        Vec3 emission{0.0f};
        float depth = 0.0f;
        const SceneObject* owner = nullptr;
    };
    void Collect(Engine& engine, const ViewCamera& camera, const ViewOptions& options);
    void Submit(const Shape& s);

    MeshLibrary meshes_;
    GLuint program_ = 0;
    GLint uModel_ = -1, uViewProj_ = -1, uColor_ = -1, uEmission_ = -1, uCameraPos_ = -1, uAmbient_ = -1,
          uLightCount_ = -1;
    GLint uLightType_ = -1, uLightPos_ = -1, uLightDir_ = -1, uLightColor_ = -1, uLightRange_ = -1,
          uLightCosCutoff_ = -1;
    std::vector<Shape> opaque_;
    std::vector<Shape> transparent_;
    std::vector<std::pair<int, float>> veils_;  // sorting order, alpha
    std::vector<ViewLabel> labels_;
    ViewStats stats_;
    int width_ = 1;
    int height_ = 1;
};

}  // namespace keyhole
