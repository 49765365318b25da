#pragma once
// Where each object of a built scene stands in the scene file's text: the editing session's
// map from the objects its commands name to the JSON nodes they patch, the objects an
// instance copies included.
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

#include "engine/Json.h"
#include "scenefile/InstanceOverrides.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

class Engine;
class SceneObject;

namespace editing {

// Where an object stands in the file: its node, and the list (member `key` of `holder`)
// that holds it at `index`. Objects built from another file have no node.
struct Entry {
    SceneObject* object = nullptr;
    const JsonNode* node = nullptr;
    const JsonNode* holder = nullptr;
    std::string key;
    size_t index = 0;
    bool instance = false;                // the object instances another file
    const SceneObject* inside = nullptr;  // the instance it was built from, if any
    std::string instanceFile;
    // The entry of the instance whose overrides change the object (the instance itself, or one
    // it was built from), when it lines up with the file it instances.
    const JsonNode* overrides = nullptr;
};

struct Document {
    SceneBuild build;
    JsonNode root;
    std::vector<Entry> entries;
    std::unique_ptr<InstanceBases> bases;
};

/// Builds `text` and maps every object of the scene to its place in the file; a scene whose
/// objects cannot be matched with the file is reported as a problem of the build.
std::unique_ptr<Document> BuildDocument(Engine& engine, const std::string& text, const std::string& file);

}  // namespace editing
}  // namespace keyhole
