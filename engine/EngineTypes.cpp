/*
 * Fills a registry with the engine's own types. SceneObject and Transform go in through
 * RegisterPlain with a dynamic_cast test that recognises their instances, and their descriptions
 * are set by hand on the returned TypeInfo. The component types follow through Register, and the
 * asset kinds come last.
 */
#include "engine/EngineTypes.h"

#include "engine/Animator.h"
#include "engine/AssetCodec.h"
#include "engine/Audio.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "engine/Dropdown.h"
#include "engine/ParticleSystem.h"
#include "engine/Reflection.h"
#include "engine/Rendering.h"
#include "engine/SceneObject.h"
#include "engine/TextLabel.h"
#include "engine/TrailRenderer.h"
#include "engine/VideoPlayer.h"

namespace keyhole {

void RegisterEngineTypes(TypeRegistry& registry) {
    TypeInfo& so = registry.RegisterPlain(SceneObject::kTypeName, [](const EngineObject* o) {
        return dynamic_cast<const SceneObject*>(o) != nullptr;
    });
    // Makes SetActive callable by name with a bool argument.
    OperationInfo setActive;
    setActive.name = "SetActive";
    setActive.arg = ValueKind::Bool;
    // The cast is unchecked and only the bool member of the argument is read, so a caller must
    // pass a SceneObject and an argument that matches the declared kind.
    setActive.invoke = [](EngineObject* self, const Argument& a) {
        static_cast<SceneObject*>(self)->SetActive(a.b);
    };
    so.operations.push_back(std::move(setActive));
    so.purpose =
        "An object of the scene: a name, a tag, a layer, an active flag, a transform, components and "
        "children.";
    registry
        .RegisterPlain(Transform::kTypeName,
                       [](const EngineObject* o) { return dynamic_cast<const Transform*>(o) != nullptr; })
        .purpose = "An object's position, rotation and scale, and its place among its parent's children.";
    registry.Register<Renderer>();
    registry.Register<Light>();
    registry.Register<AudioSource>();
    registry.Register<Canvas>();
    registry.Register<CanvasGroup>();
    registry.Register<Button>();
    registry.Register<TextLabel>();
    registry.Register<Animator>();
    registry.Register<VideoPlayer>();
    registry.Register<ParticleSystem>();
    registry.Register<Dropdown>();
    registry.Register<TrailRenderer>();
    RegisterEngineAssetKinds(registry);
}

}  // namespace keyhole
