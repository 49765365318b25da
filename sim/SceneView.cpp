/*
 * Draws the scene with OpenGL as simple unit shapes and finds the object under a ray. Create must
 * succeed before the first Draw, with the GL context current. Each Draw has Collect rebuild the
 * lists of opaque shapes, transparent shapes, veils and labels from the engine's scene, then
 * uploads camera and lights and submits the lists in that order, except the labels, which are only
 * positioned and counted here. Pick tests its ray against the shapes left by the latest Draw, so
 * what can be picked is what was last drawn.
 */
#include "sim/SceneView.h"

#include <algorithm>
#include <cmath>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/EditTimeSteps.h"
#include "engine/ParticleSystem.h"
#include "engine/Rendering.h"
#include "engine/TextLabel.h"
#include "engine/TrailRenderer.h"
#include "engine/physics/BoxCollider.h"
#include "engine/physics/CapsuleCollider.h"
#include "engine/physics/Collider.h"
#include "engine/physics/SphereCollider.h"
#include "sim/Shaders.h"
#include "xr/ControllerInteractor.h"
#include "xr/DirectInteractor.h"
#include "xr/Interactable.h"
#include "xr/InteractionEvents.h"
#include "xr/InteractionLayerMask.h"
#include "xr/InteractionManager.h"
#include "xr/Interactor.h"
#include "xr/RayInteractor.h"
#include "xr/SocketInteractor.h"
#include "xr/Teleport.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"
#include "xr/XRNode.h"
#include "xr/XrTypes.h"

namespace keyhole {

namespace {

const Vec3 kAmbient{0.28f, 0.28f, 0.32f};
const Color kSky{0.50f, 0.58f, 0.66f, 1.0f};

// Applied right to left: scale, then rotation, then translation.
Mat4 Trs(const Vec3& t, const Quat& r, const Vec3& s) {
    return glm::translate(Mat4(1.0f), t) * glm::mat4_cast(r) * glm::scale(Mat4(1.0f), s);
}

// Scale and translate inside an object's local frame.
Mat4 Local(const Mat4& world, const Vec3& center, const Vec3& size) {
    return world * glm::translate(Mat4(1.0f), center) * glm::scale(Mat4(1.0f), size);
}

// Emission is on unless the _EMISSION keyword is present and false; a material that has the colour
// but not the keyword still glows. The colour is dimmed to 60 percent.
Vec3 Emission(const Material& m) {
    if (!m.HasColor("_EmissionColor"))
        return Vec3(0.0f);
    auto k = m.keywords.find("_EMISSION");
    if (k != m.keywords.end() && !k->second)
        return Vec3(0.0f);
    const Color e = m.GetColor("_EmissionColor");
    return Vec3(e.r, e.g, e.b) * 0.6f;
}

// A canvas on the object or above it is switched off: the interface below is not drawn.
bool UnderHiddenCanvas(const SceneObject& o) {
    for (const Transform* t = &o.GetTransform(); t; t = t->Parent()) {
        for (Canvas* c : t->Owner().GetComponents<Canvas>()) {
            if (!c->IsActiveAndEnabled())
                return true;
        }
    }
    return false;
}

// Alphas multiply up the parent chain: a group at 0.5 inside another at 0.5 gives 0.25. Without
// any group the result is 1.
float GroupAlpha(const SceneObject& o) {
    float a = 1.0f;
    for (const Transform* t = &o.GetTransform(); t; t = t->Parent()) {
        for (CanvasGroup* g : t->Owner().GetComponents<CanvasGroup>())
            a *= g->Alpha();
    }
    return a;
}

// The shapes a capsule of the given radius and height along `axis` is drawn from.
void CapsuleShapes(const Mat4& world, const Vec3& center, float radius, float height, int axis,
                   std::vector<std::pair<UnitMesh, Mat4>>& out) {
    // The height includes both caps. Radius 0.5 and height 2 give a body of 1 with spheres centred
    // at -0.5 and 0.5, so the ends lie at -1 and 1. A height below the diameter leaves a body of
    // 0, and the capsule becomes a sphere.
    const float body = std::max(0.0f, height - 2.0f * radius);
    Quat toAxis{1.0f, 0.0f, 0.0f, 0.0f};
    Vec3 dir = kVecUp;
    if (axis == 0) {
        // The unit cylinder stands along y, so it is turned onto x or z. `dir` must name the same
        // axis, or the caps would leave the body's ends.
        toAxis = glm::angleAxis(glm::radians(-90.0f), kVecForward);
        dir = kVecRight;
    } else if (axis == 2) {
        toAxis = glm::angleAxis(glm::radians(90.0f), kVecRight);
        dir = kVecForward;
    }
    out.push_back({UnitMesh::Cylinder, world * Trs(center, toAxis, Vec3(2 * radius, body, 2 * radius))});
    for (float s : {-0.5f, 0.5f})
        out.push_back(
            {UnitMesh::Sphere, world * Trs(center + dir * (s * body), kQuatIdentity, Vec3(2 * radius))});
}

// The object's first collider as shapes; false without one.
bool ColliderShapes(const SceneObject& o, std::vector<std::pair<UnitMesh, Mat4>>& out,
                    bool* trigger = nullptr) {
    Collider* c = o.GetComponent<Collider>();
    if (!c)
        return false;
    if (trigger)
        *trigger = c->isTrigger;
    const Mat4 world = o.GetTransform().LocalToWorld();
    if (auto* b = dynamic_cast<BoxCollider*>(c)) {
        out.push_back({UnitMesh::Box, Local(world, b->center, b->size)});
    } else if (auto* s = dynamic_cast<SphereCollider*>(c)) {
        // The unit sphere has a diameter of 1, so the scale is twice the radius.
        out.push_back({UnitMesh::Sphere, Local(world, s->center, Vec3(2 * s->radius))});
    } else if (auto* cap = dynamic_cast<CapsuleCollider*>(c)) {
        CapsuleShapes(world, cap->center, cap->radius, cap->height, static_cast<int>(cap->direction), out);
    } else {
        // Any other collider type is marked by a box of 0.1 local units at its centre.
        out.push_back({UnitMesh::Box, Local(world, c->center, Vec3(0.1f))});
    }
    return true;
}

// Appends to `out` without clearing it; Collect empties the list before each renderer. Models are
// in world space, with the mesh centre and size applied inside the object's own frame.
void RendererShapes(const Renderer& r, std::vector<std::pair<UnitMesh, Mat4>>& out) {
    const SceneObject& o = r.Owner();
    const Mat4 world = o.GetTransform().LocalToWorld();
    switch (r.mesh) {
        case MeshShape::Collider:
            // An object without a collider falls back to a box of the renderer's own mesh size.
            if (!ColliderShapes(o, out))
                out.push_back({UnitMesh::Box, Local(world, r.meshCenter, r.meshSize)});
            return;
        case MeshShape::Box:
            out.push_back({UnitMesh::Box, Local(world, r.meshCenter, r.meshSize)});
            return;
        case MeshShape::Sphere:
            out.push_back({UnitMesh::Sphere, Local(world, r.meshCenter, r.meshSize)});
            return;
        case MeshShape::Capsule:
            // meshSize.x is the diameter and meshSize.y the full height; axis 1 is y.
            CapsuleShapes(world, r.meshCenter, r.meshSize.x * 0.5f, r.meshSize.y, 1, out);
            return;
        case MeshShape::Cylinder:
            out.push_back({UnitMesh::Cylinder,
                           Local(world, r.meshCenter, Vec3(r.meshSize.x, r.meshSize.y, r.meshSize.x))});
            return;
        case MeshShape::Plane:
            out.push_back(
                {UnitMesh::Plane, Local(world, r.meshCenter, Vec3(r.meshSize.x, 1.0f, r.meshSize.z))});
            return;
        case MeshShape::Quad:
            out.push_back(
                {UnitMesh::Quad, Local(world, r.meshCenter, Vec3(r.meshSize.x, r.meshSize.y, 1.0f))});
            return;
    }
}

// A shape scaled about its own centre (the shells of further materials).
Mat4 Grown(const Mat4& m, float factor) {
    // The scale is multiplied on the right, so it acts in the shape's own space and leaves its
    // centre in place.
    return m * glm::scale(Mat4(1.0f), Vec3(factor));
}

// A thin box from `from` along `dir` (unit) for `length` metres.
Mat4 Beam(const Vec3& from, const Vec3& dir, float length, float thickness) {
    // The box is centred halfway along, so it starts at `from` and ends at `from + dir * length`.
    // Its long side is z, the axis LookRotation turns towards `dir`.
    return Trs(from + dir * (length * 0.5f), LookRotation(dir), Vec3(thickness, thickness, length));
}

}  // namespace

bool SceneView::Create(std::string& error) {
    program_ = BuildProgram(kLitVertex, kLitFragment, error);
    if (!program_)
        return false;
    // A uniform the linked program does not use yields -1, which the glUniform calls silently
    // ignore.
    uModel_ = glGetUniformLocation(program_, "uModel");
    uViewProj_ = glGetUniformLocation(program_, "uViewProj");
    uColor_ = glGetUniformLocation(program_, "uColor");
    uEmission_ = glGetUniformLocation(program_, "uEmission");
    uCameraPos_ = glGetUniformLocation(program_, "uCameraPos");
    uAmbient_ = glGetUniformLocation(program_, "uAmbient");
    uLightCount_ = glGetUniformLocation(program_, "uLightCount");
    uLightType_ = glGetUniformLocation(program_, "uLightType");
    uLightPos_ = glGetUniformLocation(program_, "uLightPos");
    uLightDir_ = glGetUniformLocation(program_, "uLightDir");
    uLightColor_ = glGetUniformLocation(program_, "uLightColor");
    uLightRange_ = glGetUniformLocation(program_, "uLightRange");
    uLightCosCutoff_ = glGetUniformLocation(program_, "uLightCosCutoff");
    meshes_.Create();
    return true;
}

void SceneView::Destroy() {
    meshes_.Destroy();
    if (program_)
        glDeleteProgram(program_);
    // Zeroed so that a repeated call does not delete the same name again.
    program_ = 0;
}

// Rebuilds the lists for one frame. Draw must set width_ and height_ and reset stats_ first,
// because labels are placed in pixels and the veil strength is written to stats_ here. Veils are
// gathered before labels, since the label colours depend on them.
void SceneView::Collect(Engine& engine, const ViewCamera& camera, const ViewOptions& options) {
    opaque_.clear();
    transparent_.clear();
    veils_.clear();
    labels_.clear();
    Scene& scene = engine.GetScene();
    std::vector<std::pair<UnitMesh, Mat4>> shapes;

    // `add` reads this variable by reference, so it has to be set before the shapes of each object
    // are added.
    const SceneObject* owner = nullptr;  // whose shapes are being added, for Pick
    auto add = [&](UnitMesh mesh, const Mat4& model, const Color& color, const Vec3& emission) {
        Shape s{mesh, model, color, emission, 0.0f, owner};
        const Vec3 at(model[3]);
        // Depth is the distance from the camera to the shape's centre, used to sort the
        // transparent list. Alpha from 0.999 up counts as opaque.
        s.depth = glm::length(at - camera.position);
        (color.a < 0.999f ? transparent_ : opaque_).push_back(s);
    };
    // Gives the extra glow of an object that is held or hovered. Teleport targets are left out
    // because they have their own hot look below. With several interactables, the last one that is
    // selected or hovered decides.
    auto highlight = [](const SceneObject& o) {
        Vec3 glow(0.0f);
        for (Interactable* i : o.GetComponents<Interactable>()) {
            if (!i->IsActiveAndEnabled() || dynamic_cast<BaseTeleportationInteractable*>(i))
                continue;
            if (i->IsSelected())
                glow = Vec3(0.05f, 0.12f, 0.25f);
            else if (i->IsHovered())
                glow = Vec3(0.25f, 0.22f, 0.05f);
        }
        return glow;
    };

    for (Renderer* r : scene.FindComponents<Renderer>()) {
        if (!r->IsVisible() || UnderHiddenCanvas(r->Owner()))
            continue;
        shapes.clear();
        owner = &r->Owner();
        RendererShapes(*r, shapes);
        const Vec3 glow = highlight(r->Owner());
        const float alpha = GroupAlpha(r->Owner());
        const auto& materials = r->SharedMaterials();
        // Runs at least once, so an object without materials still appears, in magenta; a null
        // entry in the list gets the same colour. Each further material is drawn as a shell 4
        // percent larger than the last: index 0 at 1.0, index 1 at 1.04, index 2 at 1.08.
        for (size_t k = 0; k < std::max<size_t>(1, materials.size()); ++k) {
            const Material* m = k < materials.size() ? materials[k].get() : nullptr;
            Color c = m ? m->color : Color{1.0f, 0.0f, 1.0f, 1.0f};  // magenta: no material
            c.a *= alpha;
            const Vec3 e = (m ? Emission(*m) : Vec3(0.0f)) + glow;
            for (const auto& [mesh, model] : shapes)
                add(mesh, k ? Grown(model, 1.0f + 0.04f * static_cast<float>(k)) : model, c, e);
        }
    }

    if (options.colliderProxies) {
        for (const auto& owned : scene.Objects()) {
            SceneObject& o = *owned;
            // Having a Renderer rules the proxy out, whatever that renderer's IsVisible says, so a
            // hidden object does not come back as its collider.
            if (!o.ActiveInHierarchy() || o.GetComponent<Renderer>())
                continue;
            Collider* c = o.GetComponent<Collider>();
            // Teleport targets get pads of their own in the interaction part below.
            if (!c || !c->IsActiveAndEnabled() || o.GetComponent<BaseTeleportationInteractable>())
                continue;
            shapes.clear();
            bool trigger = false;
            ColliderShapes(o, shapes, &trigger);
            // Triggers are volumes rather than solid things, so they get no proxy.
            if (trigger)
                continue;
            owner = &o;
            const bool environment = o.Tag() == "Environment";
            const Color color =
                environment ? Color{0.78f, 0.75f, 0.70f, 1.0f} : Color{0.62f, 0.66f, 0.74f, 1.0f};
            const Vec3 glow = highlight(o);
            for (const auto& [mesh, model] : shapes)
                add(mesh, model, color, glow);
        }
    }

    // What follows are aids, not objects: with no owner, Pick passes over them, so a ray or a
    // guide sphere cannot block a click on what lies behind.
    owner = nullptr;
    if (options.interaction) {
        // Teleport targets: translucent pads, brighter while a ray points at them.
        for (BaseTeleportationInteractable* t : scene.FindComponents<BaseTeleportationInteractable>()) {
            if (!t->IsActiveAndEnabled())
                continue;
            shapes.clear();
            if (!ColliderShapes(t->Owner(), shapes))
                continue;
            const bool hot = t->IsHovered() || t->IsSelected();
            for (const auto& [mesh, model] : shapes)
                add(mesh, model, Color{0.2f, 0.5f, 1.0f, hot ? 0.6f : 0.3f},
                    hot ? Vec3(0.1f, 0.2f, 0.4f) : Vec3(0.0f));
        }
        // Hands.
        for (TrackedPoseDriver* d : scene.FindComponents<TrackedPoseDriver>()) {
            if (d->trackedNode == XRNode::Head)
                continue;
            // Every tracked node that is neither the head nor the left hand is treated as the
            // right hand.
            const int hand = d->trackedNode == XRNode::LeftHand ? 0 : 1;
            const Transform& t = d->GetTransform();
            const bool active = hand == options.activeHand;
            const Color c = hand == 0 ? Color{0.25f, 0.45f, 0.95f, 1.0f} : Color{0.95f, 0.35f, 0.25f, 1.0f};
            add(UnitMesh::Box, Trs(t.Position(), t.Rotation(), Vec3(0.045f, 0.03f, 0.11f)), c,
                active ? Vec3(c.r, c.g, c.b) * 0.5f : Vec3(0.0f));
        }
        // Sockets: the attach point, and the volume while it hovers or holds.
        for (SocketInteractor* s : scene.FindComponents<SocketInteractor>()) {
            if (!s->IsActiveAndEnabled())
                continue;
            const Vec3 at = s->GetAttachTransform().Position();
            const bool holding = !s->InteractablesSelected().empty();
            const bool hovering = !s->InteractablesHovered().empty();
            // Holding takes precedence over hovering. All three alphas are below 0.999, so the
            // marker lands in the transparent list.
            const Color c = holding    ? Color{0.3f, 1.0f, 0.4f, 0.7f}
                            : hovering ? Color{1.0f, 0.85f, 0.2f, 0.8f}
                                       : Color{0.9f, 0.9f, 0.9f, 0.5f};
            add(UnitMesh::Sphere, Trs(at, kQuatIdentity, Vec3(0.02f)), c, Vec3(c.r, c.g, c.b) * 0.4f);
            // The volume is drawn only while something hovers and nothing is held. The factor 2
            // turns the radius into the unit sphere's diameter.
            if (hovering && !holding)
                add(UnitMesh::Sphere, Trs(at, kQuatIdentity, Vec3(2.0f * s->socketRadius)),
                    Color{1.0f, 0.85f, 0.2f, 0.18f}, Vec3(0.2f, 0.17f, 0.0f));
        }
        // Pointing rays, coloured by what they do.
        for (RayInteractor* ray : scene.FindComponents<RayInteractor>()) {
            if (!ray->IsActiveAndEnabled())
                continue;
            Vec3 from{0.0f}, dir{0.0f};
            ray->RayPose(from, dir);
            const auto hit = ray->CurrentHit();
            // A ray that hits nothing is drawn to its maximum distance, but no further than 10
            // units.
            const float length = hit ? hit->distance : std::min(ray->maxRaycastDistance, 10.0f);
            Color c{1.0f, 1.0f, 1.0f, 0.7f};
            // Holding something wins over pointing at something, so a ray that does both is green.
            if (!ray->InteractablesSelected().empty())
                c = {0.3f, 1.0f, 0.4f, 0.9f};
            else if (ray->HitInteractable() || ray->HoveredButton())
                c = {0.3f, 0.75f, 1.0f, 0.9f};
            // The minimum length keeps the box from collapsing when the hit is at distance 0.
            add(UnitMesh::Box, Beam(from, dir, std::max(length, 0.001f), 0.004f), c,
                Vec3(c.r, c.g, c.b) * 0.8f);
            if (hit)
                add(UnitMesh::Sphere, Trs(from + dir * length, kQuatIdentity, Vec3(0.025f)), c,
                    Vec3(c.r, c.g, c.b) * 0.8f);
        }
    }

    // Trails as ribbons: one thin beam per segment, coloured from the start colour (newest
    // end) to the end colour (oldest end), as wide as the trail's width multiplier.
    for (TrailRenderer* trail : scene.FindComponents<TrailRenderer>()) {
        const auto& points = trail->Positions();
        // Fewer than two points make no segment; the test also keeps the division by `size() - 1`
        // below from being by zero.
        if (!trail->IsActiveAndEnabled() || points.size() < 2)
            continue;
        // A multiplier of 1 gives a width of 0.05; the floor of 0.002 keeps very thin trails
        // visible.
        const float width = std::max(trail->WidthMultiplier() * 0.05f, 0.002f);
        for (size_t i = 1; i < points.size(); ++i) {
            const Vec3 d = points[i] - points[i - 1];
            const float length = glm::length(d);
            // Coinciding points have no direction, and `d / length` would divide by almost zero.
            if (length < 1e-5f)
                continue;
            // `t` belongs to the segment's newer end. With 5 points it runs 0.25, 0.5, 0.75, 1, so
            // the newest segment has exactly the start colour, while the oldest is already a
            // quarter of the way from the end colour.
            const float t = static_cast<float>(i) / static_cast<float>(points.size() - 1);
            const Color a = trail->EndColor(), b = trail->StartColor();
            const Color c{a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t,
                          a.a + (b.a - a.a) * t};
            add(UnitMesh::Box, Beam(points[i - 1], d / length, length, width), c, Vec3(c.r, c.g, c.b) * 0.5f);
        }
    }
    // Particles as points: the system keeps counts, not positions, so its live particles are
    // shown as small dots on a fixed spiral above the emitter (at most 64 of them).
    for (ParticleSystem* ps : scene.FindComponents<ParticleSystem>()) {
        const int count = std::min(ps->ParticleCount(), 64);
        if (!ps->IsActiveAndEnabled() || count <= 0)
            continue;
        const Vec3 origin = ps->GetTransform().Position();
        for (int i = 0; i < count; ++i) {
            // Turning by the golden angle with a radius growing as the square root spreads the
            // dots evenly: 0.03 for the first, 0.24 for the 64th. The height climbs in steps of
            // 0.02 and starts again every 16 dots. Positions depend on the index alone, so dots
            // stay put from frame to frame.
            const float a = static_cast<float>(i) * 2.39996f;  // golden angle
            const float r = 0.03f * std::sqrt(static_cast<float>(i + 1));
            const Vec3 p =
                origin + Vec3(std::cos(a) * r, 0.02f * static_cast<float>(i % 16), std::sin(a) * r);
            add(UnitMesh::Sphere, Trs(p, kQuatIdentity, Vec3(0.012f)), Color{1.0f, 0.95f, 0.8f, 1.0f},
                Vec3(0.9f, 0.85f, 0.6f));
        }
    }

    // Guide shapes of the selected object's components (a pull's threshold, an overlap's
    // check distance), as faint spheres.
    if (options.selected) {
        for (const auto& c : options.selected->Components()) {
            for (const GuideShape& g : GuideShapes(*c)) {
                // A guide without a positive radius has nothing to show and would give a matrix
                // that flattens the sphere.
                if (g.radius > 0.0f)
                    add(UnitMesh::Sphere, Trs(g.center, kQuatIdentity, Vec3(g.radius * 2.0f)),
                        Color{1.0f, 0.9f, 0.2f, 0.15f}, Vec3(0.3f, 0.27f, 0.05f));
            }
        }
    }

    // Interface: buttons of world canvases as panels, named on their face.
    for (Button* b : scene.FindComponents<Button>()) {
        if (!b->IsShown())
            continue;
        const Transform& t = b->GetTransform();
        const float alpha = GroupAlpha(b->Owner());
        bool pointed = false;
        // A button counts as pointed at when any active ray hovers it, whichever hand that ray
        // belongs to.
        for (RayInteractor* ray : scene.FindComponents<RayInteractor>())
            pointed = pointed || (ray->IsActiveAndEnabled() && ray->HoveredButton() == b);
        Color c = pointed ? Color{0.6f, 0.8f, 1.0f, 1.0f} : Color{0.86f, 0.86f, 0.9f, 1.0f};
        // Comes after the pointed colour on purpose: a button that cannot be used stays grey even
        // under a ray.
        if (!b->interactable)
            c = {0.55f, 0.55f, 0.58f, 1.0f};
        // The group's alpha alone decides the list: at 1 the panel is opaque, and a fading canvas
        // moves it to the transparent shapes.
        c.a = alpha;
        add(UnitMesh::Box, t.LocalToWorld() * glm::scale(Mat4(1.0f), b->size), c, Vec3(c.r, c.g, c.b) * 0.3f);
    }

    // Screen canvases with a group: a black veil at the group's alpha (the fade).
    for (Canvas* c : scene.FindComponents<Canvas>()) {
        if (!c->IsActiveAndEnabled() || c->renderMode == CanvasRenderMode::WorldSpace)
            continue;
        if (!c->Owner().GetComponent<CanvasGroup>())
            continue;
        // Clamped because the value is used as a coverage: outside 0 to 1, the product below would
        // go negative or brighten the picture.
        const float a = std::clamp(GroupAlpha(c->Owner()), 0.0f, 1.0f);
        if (a > 0.0f)
            veils_.push_back({c->sortingOrder, a});
    }
    // Sorted by canvas order, then by alpha.
    std::stable_sort(veils_.begin(), veils_.end());
    float through = 1.0f;
    // `through` is the share of light that passes all veils. Two veils at 0.5 leave 0.5 * 0.5 =
    // 0.25, so the reported veil is 0.75. With no veils it stays 1 and the veil is 0.
    for (const auto& v : veils_)
        through *= 1.0f - v.second;
    stats_.veil = 1.0f - through;

    // Text: labels where they stand, and button names.
    auto label = [&](const Vec3& world, float worldHeight, Color color, std::string text) {
        Vec2 p;
        if (text.empty() || !camera.Project(world, p))
            return;
        const float dist = glm::length(world - camera.position);
        const Vec4 edges = camera.Edges();
        // The view's height at this distance is taken as `dist * (edges.w - edges.z)`. A text 0.1
        // high at distance 2, with an edge difference of 1 in a window 800 pixels high, comes to
        // 0.1 / 2 * 800 = 40 pixels. Below 4 it is dropped, and above 96 it is capped.
        const float pixels = worldHeight / (dist * (edges.w - edges.z)) * static_cast<float>(height_);
        if (pixels < 4.0f)
            return;
        // The veil quads in Draw do not cover labels, so the darkening is multiplied into the text
        // colour instead; otherwise text would stay bright during a fade.
        color.r *= through;
        color.g *= through;
        color.b *= through;
        labels_.push_back(
            {Vec2(p.x * width_, p.y * height_), std::min(pixels, 96.0f), color, std::move(text)});
    };
    for (TextLabel* t : scene.FindComponents<TextLabel>()) {
        if (!t->IsActiveAndEnabled() || UnderHiddenCanvas(t->Owner()))
            continue;
        Color c = t->GetColor();
        c.a *= GroupAlpha(t->Owner());
        label(t->GetTransform().Position(), t->fontSize * 0.004f, c, t->Text());
    }
    for (Button* b : scene.FindComponents<Button>()) {
        if (!b->IsShown())
            continue;
        const Transform& t = b->GetTransform();
        // The name sits a little in front of the panel: at unit scale the face is at half the
        // depth and the text at 0.6 of it. Its height is 45 percent of the button's scaled height.
        label(t.Position() - t.Forward() * (b->size.z * 0.6f), b->size.y * 0.45f * t.LossyScale().y,
              Color{0.1f, 0.1f, 0.15f, GroupAlpha(b->Owner())}, b->Owner().Name());
    }
}

// Draws one shape with whatever program, view matrix, lights, blending and depth state are
// current, so Draw must set those first. Every call counts in stats_.shapes, veils included.
void SceneView::Submit(const Shape& s) {
    glUniformMatrix4fv(uModel_, 1, GL_FALSE, glm::value_ptr(s.model));
    glUniform4f(uColor_, s.color.r, s.color.g, s.color.b, s.color.a);
    glUniform3f(uEmission_, s.emission.x, s.emission.y, s.emission.z);
    meshes_.Draw(s.mesh);
    ++stats_.shapes;
}

void SceneView::Draw(Engine& engine, const ViewCamera& camera, int width, int height,
                     const ViewOptions& options) {
    // A minimised window may report 0; at least 1 keeps the viewport and the label sizes
    // meaningful.
    width_ = std::max(1, width);
    height_ = std::max(1, height);
    // Reset before Collect, which already writes the veil strength into it.
    stats_ = {};
    Collect(engine, camera, options);

    glViewport(0, 0, width_, height_);
    glClearColor(kSky.r, kSky.g, kSky.b, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    glEnable(GL_DEPTH_TEST);
    glDepthFunc(GL_LEQUAL);
    // Both sides are drawn, so planes and quads can be seen from behind as well.
    glDisable(GL_CULL_FACE);
    glUseProgram(program_);

    const Mat4 viewProj = camera.Projection() * camera.View();
    glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(viewProj));
    glUniform3f(uCameraPos_, camera.position.x, camera.position.y, camera.position.z);

    // The scene's lights; without a directional one, a soft sun from above keeps the room
    // readable (a torch alone would leave everything else black).
    int types[kMaxLights] = {};
    float pos[kMaxLights * 3] = {}, dir[kMaxLights * 3] = {}, col[kMaxLights * 3] = {};
    float range[kMaxLights] = {}, cutoff[kMaxLights] = {};
    int n = 0;
    bool directional = false;
    for (Light* l : engine.GetScene().FindComponents<Light>()) {
        // One slot is held back for the sun added below, so `n` stays within the arrays even when
        // the scene fills the rest. Further lights are ignored in the order FindComponents returns
        // them.
        if (n == kMaxLights - 1 || !l->IsActiveAndEnabled())
            continue;
        const Transform& t = l->GetTransform();
        // The codes passed to the shader are 0 for directional, 2 for spot and 1 for any other
        // type.
        types[n] = l->type == LightType::Directional ? 0 : l->type == LightType::Spot ? 2 : 1;
        directional = directional || types[n] == 0;
        const Vec3 p = t.Position(), d = glm::normalize(t.Forward());
        const Color c = l->GetColor();
        for (int i = 0; i < 3; ++i) {
            pos[n * 3 + i] = p[i];
            dir[n * 3 + i] = d[i];
        }
        col[n * 3 + 0] = c.r * l->Intensity();
        col[n * 3 + 1] = c.g * l->Intensity();
        col[n * 3 + 2] = c.b * l->Intensity();
        range[n] = l->Range();
        // spotAngle is the full cone, so half of it is used: 60 degrees gives cos(30), about
        // 0.866.
        cutoff[n] = std::cos(glm::radians(l->spotAngle * 0.5f));
        ++n;
    }
    // Taken before the sun is added, so the count shows only the scene's own lights.
    stats_.lights = n;
    Vec3 ambient = kAmbient;
    if (!directional) {
        const Vec3 sun = glm::normalize(Vec3(0.35f, -1.0f, 0.55f));
        // The sun is stronger when it is the only light, and weaker beside others so that they
        // still show.
        const float strength = n == 0 ? 0.85f : 0.6f;
        types[n] = 0;
        for (int i = 0; i < 3; ++i) {
            dir[n * 3 + i] = sun[i];
            col[n * 3 + i] = strength;
        }
        ++n;
        ambient = Vec3(0.35f, 0.35f, 0.38f);
    }
    glUniform1i(uLightCount_, n);
    // The whole arrays are sent; entries from `n` on are zero, and uLightCount tells how many are
    // in use.
    glUniform1iv(uLightType_, kMaxLights, types);
    glUniform3fv(uLightPos_, kMaxLights, pos);
    glUniform3fv(uLightDir_, kMaxLights, dir);
    glUniform3fv(uLightColor_, kMaxLights, col);
    glUniform1fv(uLightRange_, kMaxLights, range);
    glUniform1fv(uLightCosCutoff_, kMaxLights, cutoff);
    glUniform3f(uAmbient_, ambient.x, ambient.y, ambient.z);

    // Opaque shapes go first and write depth, so the transparent ones drawn afterwards are hidden
    // where something solid stands in front.
    glDisable(GL_BLEND);
    glDepthMask(GL_TRUE);
    for (const Shape& s : opaque_)
        Submit(s);

    // Blending depends on order, so the farthest is drawn first. The stable sort keeps shapes at
    // equal depth, such as the material shells around one centre, in the order Collect added them.
    std::stable_sort(transparent_.begin(), transparent_.end(),
                     [](const Shape& a, const Shape& b) { return a.depth > b.depth; });
    glEnable(GL_BLEND);
    glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    // Depth is still tested but no longer written, so transparent shapes do not cut holes into
    // each other.
    glDepthMask(GL_FALSE);
    for (const Shape& s : transparent_)
        Submit(s);
    stats_.transparent = static_cast<int>(transparent_.size());

    // Veils cover the whole view: the quad spans clip space, unlit and black.
    if (!veils_.empty()) {
        // Without the depth test, nothing in the scene can stand in front of a veil.
        glDisable(GL_DEPTH_TEST);
        // The unit quad reaches from -0.5 to 0.5; doubled, it spans -1 to 1 in x and y, the full
        // width and height of clip space. No camera is involved.
        const Mat4 clip = glm::scale(Mat4(1.0f), Vec3(2.0f, 2.0f, 1.0f));
        glUniformMatrix4fv(uViewProj_, 1, GL_FALSE, glm::value_ptr(clip));
        glUniform1i(uLightCount_, 0);
        glUniform3f(uAmbient_, 0.0f, 0.0f, 0.0f);
        for (const auto& v : veils_)
            Submit({UnitMesh::Quad, Mat4(1.0f), Color{0.0f, 0.0f, 0.0f, v.second}, Vec3(0.0f), 0.0f});
        glEnable(GL_DEPTH_TEST);
    }
    // Must be on again before the next Draw: glClear obeys the depth mask, so with it off the old
    // depth values would survive the clear.
    glDepthMask(GL_TRUE);
    glDisable(GL_BLEND);
    glBindVertexArray(0);
    glUseProgram(0);
    stats_.labels = static_cast<int>(labels_.size());
}

}  // namespace keyhole

namespace keyhole {

namespace {

// Where a ray in a unit mesh's own space first meets it (the parameter along the ray), or
// a negative number.
float UnitHit(UnitMesh mesh, const Vec3& o, const Vec3& d) {
    // Hit on a flat unit square at 0 on `axis`. A ray parallel to it counts as a miss, as does a
    // crossing more than 0.5 from the centre on either other axis. A square behind the origin
    // gives a negative `t`, which also means no hit.
    auto flat = [&](int axis) {
        if (std::abs(d[axis]) < 1e-9f)
            return -1.0f;
        const float t = -o[axis] / d[axis];
        const Vec3 p = o + d * t;
        for (int i = 0; i < 3; ++i) {
            if (i != axis && std::abs(p[i]) > 0.5f)
                return -1.0f;
        }
        return t;
    };
    switch (mesh) {
        case UnitMesh::Plane:
            return flat(1);
        case UnitMesh::Quad:
            return flat(2);
        case UnitMesh::Sphere: {
            // Quadratic for a sphere of radius 0.5, hence 0.25, with `b` as half the usual
            // coefficient. From (0, 0, -2) along (0, 0, 1): a = 1, b = -2, c = 3.75, disc = 0.25,
            // so t = 2 - 0.5 = 1.5, the point at z = -0.5.
            const float a = glm::dot(d, d), b = glm::dot(o, d), c = glm::dot(o, o) - 0.25f;
            const float disc = b * b - a * c;
            if (disc < 0.0f)
                return -1.0f;
            const float t = (-b - std::sqrt(disc)) / a;
            // From inside the sphere the nearer root is negative, and the exit point is used. If
            // the sphere lies behind, both are negative, and so is the result.
            return t >= 0.0f ? t : (-b + std::sqrt(disc)) / a;
        }
        default: {
            // Box and cylinder both come here, so a cylinder is picked by its surrounding box. The
            // ray is cut by each pair of faces, and the overlap of the three intervals is the part
            // inside the box.
            float near = -1e30f, far = 1e30f;
            for (int i = 0; i < 3; ++i) {
                // Parallel to this pair of faces: a miss if the origin is outside them, otherwise
                // they set no limit.
                if (std::abs(d[i]) < 1e-9f) {
                    if (std::abs(o[i]) > 0.5f)
                        return -1.0f;
                    continue;
                }
                float t0 = (-0.5f - o[i]) / d[i], t1 = (0.5f - o[i]) / d[i];
                if (t0 > t1)
                    std::swap(t0, t1);
                near = std::max(near, t0);
                far = std::min(far, t1);
            }
            if (near > far || far < 0.0f)
                return -1.0f;
            // An origin inside the box has a negative `near`, so the way out counts as the hit.
            return near >= 0.0f ? near : far;
        }
    }
}

}  // namespace

// Returns the owner of the nearest shape hit, or nullptr. The lists hold plain pointers from the
// last Collect, so call this while those objects still exist. Transparent shapes count like opaque
// ones.
const SceneObject* SceneView::Pick(const Vec3& origin, const Vec3& direction) const {
    const SceneObject* best = nullptr;
    float bestDistance = 1e30f;
    for (const auto* list : {&opaque_, &transparent_}) {
        for (const Shape& s : *list) {
            if (!s.owner)
                continue;
            // The ray is moved into the shape's unit space instead of moving the shape. The
            // direction has w = 0, so translation does not affect it.
            const Mat4 inverse = glm::inverse(s.model);
            const Vec3 o(inverse * Vec4(origin, 1.0f));
            const Vec3 d(inverse * Vec4(direction, 0.0f));
            const float t = UnitHit(s.mesh, o, d);
            if (t < 0.0f)
                continue;
            // The hit is taken back to world space and measured there, so `direction` need not be
            // of unit length. At equal distance, the shape met first in the lists is kept.
            const float distance = glm::length(Vec3(s.model * Vec4(o + d * t, 1.0f)) - origin);
            if (distance < bestDistance) {
                bestDistance = distance;
                best = s.owner;
            }
        }
    }
    return best;
}

}  // namespace keyhole
