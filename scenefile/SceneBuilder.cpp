// The scene builder: the document's top level and the problems it collects.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <sstream>

#include "engine/JsonValues.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::scenebuild {

SceneBuild Builder::Run() {
    SceneBuild out;
    out.data.file = file_;
    std::vector<JsonProblem> parseProblems;
    JsonNode root;
    bool parsed = false;
    if (stream_) {
        const JsonListStream stream{"objects", [this](JsonNode& element, size_t index, const JsonNode& top) {
                                        StreamObject(element, index, top);
                                    }};
        parsed = ParseJson(text_, kSceneLimits, root, parseProblems, stream);
    } else {
        parsed = ParseJson(text_, kSceneLimits, root, parseProblems);
    }
    if (streamedObjects_ > 0) {
        // Built while parsing: what a whole-file build would do differently is built that way.
        const JsonNode* templates = parsed && root.IsObject() ? root.Find("templates") : nullptr;
        const JsonNode* over = nullptr;
        const size_t count = templates ? CountObjects(*templates, streamedObjects_, over) : streamedObjects_;
        if (!parsed || count > kMaxSceneObjects || SceneName(root, false) != scene_->Name()) {
            if (sceneOpen_)
                engine_.trace = std::move(savedTrace_);
            scene_.reset();
            return Builder(engine_, registry_, text_, file_, options_, false).Run();
        }
    }
    // The parser's problems come first, as they were found first.
    std::vector<SceneProblem> built = std::move(problems_);
    problems_.clear();
    for (const JsonProblem& p : parseProblems)
        AddAt(p.offset, p.pointer, p.message);
    problems_.insert(problems_.end(), std::make_move_iterator(built.begin()),
                     std::make_move_iterator(built.end()));
    if (!parsed) {
        out.problems = std::move(problems_);
        return out;
    }
    if (!root.IsObject()) {
        Add(root, "", std::string("a scene file holds an object, got ") + root.Describe());
        out.problems = std::move(problems_);
        return out;
    }
    CheckMembers(root, "", {"$schema", "name", "assets", "objects", "templates", "inputActions", "object"},
                 "member", "a scene");
    const std::string name = SceneName(root, true);
    if (const JsonNode* n = root.Find("$schema")) {
        if (n->IsString()) {
            data_.schema = n->text;
        } else {
            Add(*n, "/$schema", std::string("'$schema' expects a string, got ") + n->Describe());
        }
    }
    data_.name = name;
    data_.file = file_;

    OpenScene(name);

    if (const JsonNode* assets = root.Find("assets"); assets && !assetsRead_)
        ReadAssets(*assets, "/assets");
    // Before the objects: fields name these actions like assets.
    if (const JsonNode* actions = root.Find("inputActions"); actions && !actionsRead_)
        ReadInputActions(*actions, "/inputActions");
    const JsonNode* objects = root.Find("objects");
    const JsonNode* templates = root.Find("templates");
    const JsonNode* prefabObject = root.Find("object");
    const JsonNode* over = nullptr;
    const size_t prefabObjects = prefabObject ? CountObject(*prefabObject, 0, over) : 0;
    if (CountObjectsWithinLimit(objects, templates, streamedObjects_ + prefabObjects)) {
        // Streamed objects are built already; their list in the tree is empty.
        if (objects)
            ReadObjectList(*objects, "/objects", false);
        // A prefab file: its one object, built as the scene's only root.
        if (const JsonNode* one = prefabObject) {
            if (objects) {
                Add(*one, "/object",
                    "a file holds either a prefab's \"object\" or a scene's \"objects\", not both");
            } else {
                prefabAlone_ = true;
                ReadObject(*one, "/object", nullptr);
            }
        }
        if (templates)
            ReadObjectList(*templates, "/templates", true);
        if (!RootsUnchanged()) {
            engine_.trace = std::move(savedTrace_);
            scene_.reset();
            return Builder(engine_, registry_, text_, file_, options_, false).Run();
        }
        ReadDeferred();
        for (ComponentRecord& c : components_)
            FillComponent(c);
    }

    engine_.trace = std::move(savedTrace_);
    std::stable_sort(problems_.begin(), problems_.end(), [](const SceneProblem& a, const SceneProblem& b) {
        return a.line != b.line ? a.line < b.line : a.column < b.column;
    });
    out.problems = std::move(problems_);
    out.data = std::move(data_);
    if (out.problems.empty())
        out.scene = std::move(scene_);
    return out;
}

std::string Builder::SceneName(const JsonNode& root, bool report) {
    std::string name = std::filesystem::path(file_).filename().string();
    if (name.size() > kSceneFileSuffix.size() && name.ends_with(kSceneFileSuffix)) {
        name.resize(name.size() - kSceneFileSuffix.size());
    } else {
        name = std::filesystem::path(name).stem().string();
    }
    if (const JsonNode* n = root.Find("name")) {
        if (!n->IsString()) {
            if (report)
                Add(*n, "/name", std::string("'name' expects a string, got ") + n->Describe());
        } else if (!IsValidSceneName(n->text)) {
            // The scene manager reloads the active scene by this name: it must be one.
            if (report) {
                std::string error;
                SceneNamePath({}, n->text, error);
                Add(*n, "/name", error);
            }
        } else {
            name = n->text;
        }
    }
    return name;
}

void Builder::OpenScene(const std::string& name) {
    if (sceneOpen_)
        return;
    sceneOpen_ = true;
    scene_ = std::make_unique<Scene>(engine_, name);
    scene_->BeginBatch();
    // Building records nothing in the engine's trace: setting up initial state
    // (inactive objects and the like) is not a visible change.
    savedTrace_ = std::move(engine_.trace);
    engine_.trace = Trace();
}

void Builder::StreamObject(JsonNode& element, size_t index, const JsonNode& topSoFar) {
    const JsonNode* over = nullptr;
    const bool within = streamedObjects_ <= kMaxSceneObjects;
    streamedObjects_ = CountObject(element, streamedObjects_, over);
    // Past the limit nothing more is built: the file is built again as a whole, which
    // reports it.
    if (!within || streamedObjects_ > kMaxSceneObjects)
        return;
    if (!sceneOpen_) {
        OpenScene(SceneName(topSoFar, false));
        // Assets given before the objects are read now, so that fields can name them at once;
        // input actions (assets too) only after them, as a whole-file build reads them.
        if (const JsonNode* assets = topSoFar.Find("assets")) {
            ReadAssets(*assets, "/assets");
            assetsRead_ = true;
            if (const JsonNode* actions = topSoFar.Find("inputActions")) {
                ReadInputActions(*actions, "/inputActions");
                actionsRead_ = true;
            }
        }
    }
    const size_t first = components_.size();
    ReadObject(element, Child("/objects", index), nullptr);
    for (size_t i = first; i < components_.size(); ++i)
        FillComponent(components_[i], true);
    // The element goes once this returns: nothing may point into it.
    components_.erase(components_.begin() + static_cast<std::ptrdiff_t>(first), components_.end());
}

void Builder::AddAt(size_t offset, const std::string& pointer, std::string message) {
    Located at = Locate(offset, pointer);
    if (!at.instance.empty())
        message += " (" + at.instance + ")";
    problems_.push_back({std::move(at.file), at.line, at.column, std::move(at.pointer), std::move(message)});
}

FilePlace Builder::Place(const JsonNode& n, const std::string& pointer) const {
    if (SourceOf(n.offset) == 0)
        return SceneFilePlace(n.offset, pointer);
    Located at = Locate(n.offset, pointer);
    return {std::move(at.pointer), at.line, at.column, std::move(at.file), std::move(at.instance)};
}

void Builder::Add(const JsonNode& n, const std::string& pointer, std::string message) {
    AddAt(n.offset, pointer, std::move(message));
}

// Reports members not in `allowed`; `what` names them ("member", "field").
void Builder::CheckMembers(const JsonNode& obj, const std::string& pointer,
                           const std::vector<std::string>& allowed, const char* what,
                           const std::string& owner) {
    for (size_t i = 0; i < obj.keys.size(); ++i) {
        if (std::find(allowed.begin(), allowed.end(), obj.keys[i]) != allowed.end())
            continue;
        AddAt(obj.keyOffsets[i], Child(pointer, obj.keys[i]),
              std::string("unknown ") + what + " " + Quoted(obj.keys[i]) + " in " + owner +
                  DidYouMean(obj.keys[i], allowed));
    }
}

}  // namespace keyhole::scenebuild
