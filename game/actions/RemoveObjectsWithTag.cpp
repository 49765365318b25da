/*
 * Looks up the active objects that carry a tag and destroys them, after checking that the project
 * defines the tag.
 */
#include "game/actions/RemoveObjectsWithTag.h"

#include <stdexcept>

#include "engine/Engine.h"
#include "engine/Reflection.h"

namespace keyhole {

void RemoveObjectsWithTag::Describe(TypeBuilder<RemoveObjectsWithTag>& type) {
    type.Purpose("Destroys every active scene object that carries a tag, when asked.");
    type.Operation("RemoveObjects", &RemoveObjectsWithTag::RemoveObjects);
}

void RemoveObjectsWithTag::RemoveObjects(const std::string& tag) {
    if (!GetEngine().settings.HasTag(tag))
        throw std::invalid_argument("tag '" + tag + "' is not defined in the project");
    Scene& scene = GetScene();
    // Destruction takes effect at the end of the frame, so the pointers still to be visited stay
    // valid while the loop runs.
    for (SceneObject* o : scene.FindObjectsWithTag(tag))
        scene.Destroy(*o);
}

}  // namespace keyhole
