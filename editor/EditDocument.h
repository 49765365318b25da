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
#include "scenefile/SceneMap.h"

namespace keyhole {

class Engine;
class SceneObject;

namespace editing {

// Where an object stands in the file (scenefile/SceneMap.h).
using Entry = MappedObject;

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
