// `keyhole check` on playthrough files: the parser's problems, then the object paths the
// script names, against the scene it names, each located in the playthrough file.
#include <fstream>
#include <regex>
#include <sstream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Json.h"
#include "playthrough/Paths.h"
#include "playthrough/Playthrough.h"
#include "playthrough/Runner.h"
#include "playthrough/ScriptCheck.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

namespace fs = std::filesystem;

namespace {

// Reads at most `limit` bytes. The buffer is allocated at full size and then cut to what was read,
// so a file that cannot be opened yields an empty string.
std::string ReadPrefix(const fs::path& file, size_t limit) {
    std::ifstream in(file, std::ios::binary);
    std::string text(limit, '\0');
    in.read(text.data(), static_cast<std::streamsize>(limit));
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// A place the parser or the script check names ("steps[4].object", possibly followed by
// ": message") as a problem located in the file: the deepest part of it that exists.
SceneProblem Locate(const std::string& file, const JsonNode* root, const LineMap* lines,
                    const std::string& where, std::string message) {
    SceneProblem p{file, 0, 0, "", std::move(message)};
    if (!root || !lines)
        return p;
    const JsonNode* node = root;
    // Moves along with each node found, so it ends at the deepest existing one. If step 4 has no
    // "object", the tokens steps, 4, object give the pointer "/steps/4/object" with the position
    // of step 4.
    size_t offset = root->offset;
    for (const std::string& t : PlaceTokens(where)) {
        p.pointer += "/" + JsonPointerToken(t);
        const JsonNode* next = nullptr;
        if (node->type == JsonNode::Type::Object) {
            // There is no early exit, so with a duplicate key the last one is followed.
            for (size_t i = 0; i < node->keys.size(); ++i) {
                if (node->keys[i] == t) {
                    next = &node->items[i];
                    offset = next->offset;
                }
            }
        } else if (node->type == JsonNode::Type::Array && !t.empty() &&
                   t.find_first_not_of("0123456789") == std::string::npos && t.size() < 10) {
            // The checks above admit one to nine digits, which std::stoul converts without
            // throwing.
            const size_t i = std::stoul(t);
            if (i < node->items.size()) {
                next = &node->items[i];
                offset = next->offset;
            }
        }
        if (!next)
            break;
        node = next;
    }
    const LineMap::Position at = lines->At(offset);
    p.line = at.line;
    p.column = at.column;
    return p;
}

// "file:12:5: steps[4].frams: message" → the place and the text after the file's position.
SceneProblem FromParseError(const std::string& file, const std::string& error) {
    // The first group is greedy and may itself contain colons; comparing it with the file name
    // guards against numbers that belong to the message and not to a position.
    static const std::regex located(R"(^(.*):([0-9]+):([0-9]+): (.*)$)");
    SceneProblem p{file, 0, 0, "", error};
    std::smatch m;
    if (std::regex_match(error, m, located) && m[1] == file) {
        p.line = std::stoul(m[2]);
        p.column = std::stoul(m[3]);
        p.message = m[4];
    } else if (error.rfind(file + ": ", 0) == 0) {
        // An error about the whole file carries just the name as prefix; it is removed because the
        // problem already holds the file.
        p.message = error.substr(file.size() + 2);
    }
    // Recognises a leading place such as "steps[4].frams: ". The place stays in the message and is
    // also turned into the pointer.
    static const std::regex place(
        R"(^([A-Za-z$][A-Za-z0-9_$]*(\[[0-9]+\])*(\.[A-Za-z0-9_$]+(\[[0-9]+\])*)*): )");
    if (std::regex_search(p.message, m, place)) {
        for (const std::string& t : PlaceTokens(m[1]))
            p.pointer += "/" + JsonPointerToken(t);
    }
    return p;
}

}  // namespace

bool IsPlaythroughFile(const fs::path& file) {
    // The suffix decides first, so a scene stored under a "playthroughs" folder is still checked
    // as a scene.
    const std::string name = file.filename().string();
    if (name.ends_with(kSceneFileSuffix))
        return false;
    // Climbs through the parent folders; has_relative_path turns false at the root, which ends the
    // climb for an absolute path.
    for (fs::path d = file.parent_path(); !d.empty() && d.has_relative_path(); d = d.parent_path()) {
        if (d.filename() == "playthroughs")
            return true;
        if (d == d.parent_path())
            break;
    }
    // Otherwise by content: a playthrough is an object with a "steps" list.
    const std::string text = ReadPrefix(file, kMaxSceneFileBytes);
    // No callback, no exceptions, comments allowed. Broken JSON comes back as a discarded value,
    // which is no object, so such a file falls through to the scene checks and is reported there.
    const nlohmann::json j = nlohmann::json::parse(text, nullptr, false, true);
    return j.is_object() && j.contains("steps") && !j.contains("objects");
}

// Works in stages that each need the one before: parse the script, find its scene, apply the
// project settings, build the scene, then compare the object paths. The first stage that fails
// adds its problems and returns.
void CheckPlaythroughFile(const std::string& file, const CheckOptions& options,
                          std::vector<SceneProblem>& problems, std::vector<SceneProblem>& warnings) {
    struct {
        std::vector<SceneProblem>& problems;
        std::vector<SceneProblem>& warnings;
    } out{problems, warnings};
    const PlaythroughParse parse = LoadPlaythrough(file);
    for (const std::string& e : parse.errors)
        out.problems.push_back(FromParseError(file, e));
    if (!parse.Ok())
        return;
    const Playthrough& script = *parse.playthrough;
    if (script.scene.empty()) {
        out.warnings.push_back(
            {file, 0, 0, "", "the playthrough names no \"scene\", so its object paths were not checked"});
        return;
    }
    std::string problem;
    const fs::path near = FolderOf(file);
    const fs::path scene = ResolveScene(script.scene, DefaultScenesFolder(options.scenes), near, problem);
    // The file is read a second time as a plain JSON tree with offsets, because the parsed
    // playthrough is not used to find lines and columns.
    const std::string text = ReadPrefix(file, kMaxSceneFileBytes);
    JsonNode root;
    std::vector<JsonProblem> jsonProblems;
    const bool parsed =
        ParseJson(text, JsonLimits{kMaxSceneFileBytes, kMaxSceneNestingDepth, kMaxSceneStringBytes}, root,
                  jsonProblems);
    const LineMap lines(text);
    // A null tree makes Locate fall back to problems without a position.
    const JsonNode* tree = parsed ? &root : nullptr;
    if (scene.empty()) {
        out.problems.push_back(
            Locate(file, tree, &lines, "scene", "scene \"" + script.scene + "\": " + problem));
        return;
    }
    TypeRegistry registry;
    BuildTypeRegistry(registry);
    std::unique_ptr<Engine> runtime = MakeRuntime({.registry = &registry});
    std::ostringstream projectErrors;
    // The project is looked up from the scene and not from the playthrough, which may live in
    // another folder.
    if (!SetUpProject(*runtime, options.project, scene, projectErrors)) {
        out.problems.push_back(
            {file, 0, 0, "", "the project settings could not be read:\n" + projectErrors.str()});
        return;
    }
    SceneBuild build = BuildSceneFile(*runtime, scene);
    if (!build.Ok()) {
        // Points at the script's "scene" entry; the scene's own problems are left to a check of
        // that scene.
        out.problems.push_back(
            Locate(file, tree, &lines, "scene",
                   "the scene " + scene.string() + " does not load (check it for its problems)"));
        return;
    }
    const ScriptCheck check = CheckScriptObjects(*build.scene, script);
    // The text before the first ": " is taken as the place, while the message keeps the full text.
    // Without a colon the place is empty.
    auto split = [&](const std::string& text) {
        const size_t colon = text.find(": ");
        return Locate(file, tree, &lines, colon == std::string::npos ? "" : text.substr(0, colon), text);
    };
    for (const std::string& e : check.errors)
        out.problems.push_back(split(e));
    for (const std::string& w : check.warnings)
        out.warnings.push_back(split(w));
}

}  // namespace keyhole
