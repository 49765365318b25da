/*
 * Implements material lookup and creation, the material list of Renderer, and Light's settings.
 * Renderer keeps materials_ beside own_, a flag per slot saying whether that slot's material
 * belongs to this renderer. Setters for shared materials clear flags, and the other setters set
 * them. Reading through Materials() or Material() first runs MakeOwn, which replaces unflagged
 * entries with instances, so a caller's edits stay off the shared material. Changes are recorded
 * in the engine's trace under the owner's name.
 */
#include "engine/Rendering.h"

#include <cstdio>

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

namespace {
// Fixed three decimals: (1, 0.5, 0, 1) becomes "(1.000, 0.500, 0.000, 1.000)". snprintf cuts off
// text too long for the buffer.
std::string ColorText(const Color& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    return buf;
}
}  // namespace

const Shader* FindShader(std::string_view name) {
    // Static and const, so the returned pointers stay valid after the call.
    static const std::vector<Shader> kShaders = {
        {kStandardLitShader, {"_Color", "_EmissionColor"}},
        {"Unlit", {"_Color"}},
        {"Video", {"_Color"}},
    };
    for (const Shader& s : kShaders) {
        if (s.name == name)
            return &s;
    }
    return nullptr;
}

// Returns null for a shader name FindShader does not know.
MaterialRef CreateMaterial(std::string_view shaderName, std::string name) {
    const Shader* shader = FindShader(shaderName);
    if (!shader)
        return nullptr;
    auto m = std::make_shared<keyhole::Material>();
    m->name = std::move(name);
    m->shader = shader->name;
    for (const std::string& p : shader->colorProperties) {
        // Other colour properties start with an explicit black entry; kMainColor gets none here.
        if (p != keyhole::Material::kMainColor)
            m->colors[p] = Color::Black();
    }
    return m;
}

void Renderer::Describe(TypeBuilder<Renderer>& type) {
    type.Purpose("Draws its object with a list of materials.");
    type.Field("materials", &Renderer::materials_).Tooltip("Materials in draw order");
    type.Field("mesh", &Renderer::mesh)
        .Enum({"Collider", "Box", "Sphere", "Capsule", "Cylinder", "Plane", "Quad"})
        .Group("Shape")
        .Tooltip("Shape drawn; Collider takes the object's collider shape (a box without one)");
    type.Field("meshSize", &Renderer::meshSize)
        .Units("metres in the object's frame, before its scale")
        .Group("Shape")
        .Tooltip("Box extents; diameter (x) and height (y) of spheres, capsules and cylinders");
    type.Field("meshCenter", &Renderer::meshCenter)
        .Units("metres in the object's frame, before its scale")
        .Group("Shape")
        .Tooltip("Centre of the shape, local");
}

// Writes names in slot order with "none" for an empty slot, for example "materials [Brick, none]".
void Renderer::TraceList(const char* what) {
    std::string text = std::string(what) + " [";
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (i)
            text += ", ";
        text += materials_[i] ? materials_[i]->name : "none";
    }
    text += "]";
    GetEngine().trace.Record("material", Owner().Name(), std::move(text));
}

void Renderer::SetSharedMaterials(std::vector<MaterialRef> list) {
    materials_ = std::move(list);
    // With no flags left, the next MakeOwn treats each slot as shared and instantiates it.
    own_.clear();
    TraceList("materials");
}

void Renderer::MakeOwn() {
    // Slots without a flag count as shared. With three materials and own_ {true}, this gives
    // {true, false, false}, and only slots 1 and 2 are instantiated.
    own_.resize(materials_.size(), false);
    for (size_t i = 0; i < materials_.size(); ++i) {
        if (own_[i])
            continue;
        if (materials_[i])
            materials_[i] = materials_[i]->Instantiate();
        own_[i] = true;
    }
}

std::vector<MaterialRef> Renderer::Materials() {
    MakeOwn();
    return materials_;
}

void Renderer::SetMaterials(std::vector<MaterialRef> list) {
    // Writing back the same list (an indicator repainted every frame) changes nothing visible.
    const bool changed = list != materials_;
    materials_ = std::move(list);
    // The caller's materials are taken as this renderer's own, so later reads return these same
    // objects without instantiating them.
    own_.assign(materials_.size(), true);
    if (changed)
        TraceList("materials");
}

void Renderer::SetMaterialAt(size_t index, MaterialRef m) {
    if (index >= materials_.size())
        return;
    // Runs before the comparison, so passing the shared material that was in this slot counts as a
    // change. It also leaves the slot flagged as own for the new material.
    MakeOwn();
    if (materials_[index] == m)
        return;
    materials_[index] = std::move(m);
    TraceList("materials");
}

// Instantiates all unflagged slots, not just the first; an empty list gives null.
MaterialRef Renderer::Material() {
    MakeOwn();
    return materials_.empty() ? nullptr : materials_[0];
}

void Renderer::SetSharedMaterial(MaterialRef m) {
    if (materials_.empty()) {
        materials_.push_back(std::move(m));
    } else {
        materials_[0] = std::move(m);
    }
    own_.resize(materials_.size(), false);
    // Makes the next read instantiate slot 0 again, while the other slots keep their flags.
    own_[0] = false;
    TraceList("materials");
}

void Renderer::SetMaterial(MaterialRef m) {
    // Compared before m is moved from below. Filling an empty list counts as a change even when m
    // is null.
    const bool changed = materials_.empty() || materials_[0] != m;
    if (materials_.empty()) {
        materials_.push_back(std::move(m));
    } else {
        materials_[0] = std::move(m);
    }
    own_.resize(materials_.size(), false);
    own_[0] = true;
    if (changed)
        TraceList("materials");
}

void Renderer::OnEnabled() {
    GetEngine().trace.Record("material", Owner().Name(), "renderer shown");
}
void Renderer::OnDisabled() {
    GetEngine().trace.Record("material", Owner().Name(), "renderer hidden");
}

void Light::Describe(TypeBuilder<Light>& type) {
    type.Purpose("A light with a colour, an intensity and an optional cookie texture.");
    type.Field("type", &Light::type).Enum({"Spot", "Directional", "Point", "Area"});
    // Color, intensity, range and cookie are bound to the members themselves, so writing them as
    // fields bypasses the setters and their trace lines. The SetIntensity operation does go
    // through its setter.
    type.Field("color", &Light::color_);
    type.Field("intensity", &Light::intensity_).Range(0, 8);
    type.Field("range", &Light::range_);
    type.Field("spotAngle", &Light::spotAngle).Range(1, 179);
    type.Field("cookie", &Light::cookie_);
    type.Operation("SetIntensity", &Light::SetIntensity);
}

void Light::SetColor(const Color& c) {
    color_ = c;
    GetEngine().trace.Record("light", Owner().Name(), "color " + ColorText(c));
}

// Stores the value unclamped; the 0 to 8 range is given only in the field description.
void Light::SetIntensity(float i) {
    intensity_ = i;
    char buf[48];
    std::snprintf(buf, sizeof buf, "intensity %.3f", i);
    GetEngine().trace.Record("light", Owner().Name(), buf);
}

void Light::SetCookie(TextureRef t) {
    cookie_ = std::move(t);
    // Reads cookie_ because t has already been moved from.
    GetEngine().trace.Record("light", Owner().Name(),
                             "cookie " + (cookie_ ? cookie_->name : std::string("none")));
}

void Light::OnEnabled() {
    GetEngine().trace.Record("light", Owner().Name(), "on");
}
void Light::OnDisabled() {
    GetEngine().trace.Record("light", Owner().Name(), "off");
}

}  // namespace keyhole
