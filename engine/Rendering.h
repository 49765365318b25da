#pragma once
// Rendering state: renderers with material lists and lights. Every visible change is
// recorded in the engine's trace.
#include <string>
#include <string_view>
#include <vector>

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Math.h"

namespace keyhole {

/// A shader the renderer knows, with the colour properties its materials carry.
struct Shader {
    std::string name;
    std::vector<std::string> colorProperties;
};

/// Name of the render pipeline's standard lit shader.
inline constexpr const char* kStandardLitShader = "Standard";

/// The built-in shader with exactly this name ("Standard", "Unlit", "Video"), or nullptr.
const Shader* FindShader(std::string_view name);
/// A new material on the named shader, white, with the shader's colour properties set to
/// black; nullptr when no shader has that name.
MaterialRef CreateMaterial(std::string_view shaderName, std::string name);

/// The shape a viewer draws for a renderer. `Collider` takes the shape of the object's first
/// collider (a box of `meshSize` when it has none).
enum class MeshShape { Collider, Box, Sphere, Capsule, Cylinder, Plane, Quad };

/// Draws its object with a list of materials. `SharedMaterials` are the assets as assigned
/// (possibly shared with other renderers); `Materials()` gives this renderer its own copies
/// on first use, so that changes through it affect this renderer only.
class Renderer : public Component {
    KEYHOLE_COMPONENT(Renderer)
public:
    const std::vector<MaterialRef>& SharedMaterials() const { return materials_; }
    void SetSharedMaterials(std::vector<MaterialRef> list);
    /// This renderer's own materials (copies made on the first call), as a copy of the list.
    std::vector<MaterialRef> Materials();
    /// Writes the whole list back (as assigned, no copies made); traced only when it differs.
    void SetMaterials(std::vector<MaterialRef> list);
    /// Materials() with slot `index` set to `m`, written back with SetMaterials, without
    /// copying the list; nothing when there is no such slot.
    void SetMaterialAt(size_t index, MaterialRef m);
    /// First material (own copy), or nullptr when the list is empty.
    MaterialRef Material();
    MaterialRef SharedMaterial() const { return materials_.empty() ? nullptr : materials_[0]; }
    void SetSharedMaterial(MaterialRef m);
    /// Makes `m` this renderer's first material, as its own (no copy is made for it later);
    /// traced only when it differs from the current one.
    void SetMaterial(MaterialRef m);
    /// Whether the object is drawn (`enabled` is the component flag).
    bool IsVisible() const { return IsActiveAndEnabled(); }
    void OnEnabled() override;
    void OnDisabled() override;

    /// The drawn shape.
    MeshShape mesh = MeshShape::Collider;
    /// Size of the drawn shape in local units: a box's extents; a sphere's, capsule's and
    /// cylinder's diameter (x) and height (y, along local up); a plane's x by z; a quad's x by y.
    Vec3 meshSize{1.0f};
    /// Centre of the drawn shape in local units.
    Vec3 meshCenter{0.0f};

private:
    void TraceList(const char* what);
    std::vector<MaterialRef> materials_;
    // Per slot: the material is this renderer's own (a copy, or set through SetMaterials).
    std::vector<bool> own_;
    void MakeOwn();
};

enum class LightType { Spot, Directional, Point, Area };

class Light : public Component {
    KEYHOLE_COMPONENT(Light)
public:
    const Color& GetColor() const { return color_; }
    void SetColor(const Color& c);
    float Intensity() const { return intensity_; }
    void SetIntensity(float i);
    const TextureRef& Cookie() const { return cookie_; }
    void SetCookie(TextureRef t);
    float Range() const { return range_; }
    void SetRange(float r) { range_ = r; }
    void OnEnabled() override;
    void OnDisabled() override;

    LightType type = LightType::Point;
    float spotAngle = 30.0f;

private:
    Color color_ = Color::White();
    float intensity_ = 1.0f;
    float range_ = 10.0f;
    TextureRef cookie_;
};

}  // namespace keyhole
