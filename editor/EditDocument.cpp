/*
 * Builds a scene from text, parses the same text again and pairs the built objects with the parsed
 * nodes; the Document comes back even on failure, with the reasons in its build's problems.
 */
#include "editor/EditDocument.h"

#include "engine/Scene.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::editing {

std::unique_ptr<Document> BuildDocument(Engine& engine, const std::string& text, const std::string& file) {
    auto d = std::make_unique<Document>();
    d->build = BuildScene(engine, text, file);
    if (!d->build.problems.empty() || !d->build.scene)
        return d;
    std::vector<JsonProblem> problems;
    d->bases = std::make_unique<InstanceBases>(engine, d->build.data);
    if (!ParseJson(text, scenebuild::kSceneLimits, d->root, problems) ||
        !MapSceneFile(*d->build.scene, d->root, *d->bases, d->entries)) {
        d->build.problems.push_back(
            {file, 0, 0, "", "the scene's objects could not be matched with the file"});
        // With no scene left, EditSession::Find refuses instead of searching unmapped objects.
        d->build.scene.reset();
    }
    return d;
}

}  // namespace keyhole::editing
