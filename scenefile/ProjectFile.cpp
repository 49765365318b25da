/*
 * Turns project settings JSON into a ProjectFile, finds that file on disk and copies the result
 * into an engine. Loading reads a size-limited file, parses it into a JSON tree and checks the
 * known members into a local ProjectFile, which reaches the caller only if no problem was added on
 * the way. Mistakes are collected so that one run can report several, while softer findings travel
 * as warnings inside the result. Finding is separate from loading: one search climbs to the root
 * of the disk, the other looks in at most two folders and records where it looked.
 */
#include <algorithm>

#include "engine/ClosestName.h"
#include "engine/FileRead.h"
#include "engine/Json.h"
#include "engine/JsonValues.h"
#include "scenefile/SceneFile.h"

namespace keyhole {

namespace {

// Serves one Run: the problem list belongs to the caller and may already hold entries from other
// files, so success is judged by its growth and not by its being empty.
class ProjectReader {
public:
    // The text is held as a view, so the caller's buffer must outlive the reader.
    ProjectReader(std::string_view text, std::string file, std::vector<SceneProblem>& problems)
        : text_(text), file_(std::move(file)), lines_(text), problems_(problems) {}

    // On false `out` is left as it was, and warnings gathered so far are dropped with the local
    // ProjectFile.
    bool Run(ProjectFile& out) {
        const size_t before = problems_.size();
        JsonNode root;
        std::vector<JsonProblem> parse;
        const bool ok = ParseJson(
            text_, {kMaxSceneFileBytes, kMaxSceneNestingDepth, kMaxSceneStringBytes, kMaxSceneValues}, root,
            parse);
        // Copied before `ok` is looked at: a problem reported by a parse that still succeeds also
        // makes the size test at the end fail.
        for (const JsonProblem& p : parse)
            Add(p.offset, p.pointer, p.message);
        if (!ok)
            return false;
        if (!root.IsObject()) {
            Add(root.offset, "", "project settings hold an object");
            return false;
        }
        ProjectFile p;
        static const std::vector<std::string> kMembers{
            "$schema", "tags", "layers", "ignoredLayerPairs", "inputButtons", "fixedTimeStep", "vr"};
        // An unknown member does not stop the reading, so a misspelt name and a bad value
        // elsewhere show up in the same run.
        for (size_t i = 0; i < root.keys.size(); ++i) {
            if (std::find(kMembers.begin(), kMembers.end(), root.keys[i]) != kMembers.end())
                continue;
            Add(root.keyOffsets[i], std::string("/").append(JsonPointerToken(root.keys[i])),
                "unknown member '" + root.keys[i] + "' in project settings" +
                    DidYouMean(root.keys[i], kMembers));
        }
        if (const JsonNode* tags = root.Find("tags")) {
            // A failed read can leave part of the list behind; the fallback replaces it, so the
            // checks below run on a list that holds "Untagged".
            if (!StringList(*tags, "/tags", p.settings.tags))
                p.settings.tags = {"Untagged"};
            // The second bound is for that fallback: it has one tag even where the JSON node has
            // no items to index.
            for (size_t i = 0; i < p.settings.tags.size() && i < tags->items.size(); ++i) {
                const std::string& tag = p.settings.tags[i];
                const std::string at = "/tags/" + std::to_string(i);
                if (!CleanName(tags->items[i], at, "tag"))
                    continue;
                for (size_t j = 0; j < i; ++j) {
                    if (p.settings.tags[j] == tag) {
                        Add(tags->items[i].offset, at,
                            "tag '" + tag + "' is listed twice (at " + std::to_string(j) + " and " +
                                std::to_string(i) + ")");
                        // One report per repeated entry is enough: a tag at 0, 1 and 2 gives two
                        // problems, (0, 1) and (0, 2).
                        break;
                    }
                }
            }
            // Done after the duplicate check, because inserting at the front shifts the indices
            // away from those in the file: ["Player", "Door"] becomes ["Untagged", "Player",
            // "Door"].
            if (!p.settings.HasTag("Untagged")) {
                p.settings.tags.insert(p.settings.tags.begin(), "Untagged");
                Warn(p, tags->offset, "/tags",
                     "the tags do not list \"Untagged\", the tag of every object without one; it is added");
            }
        }
        if (const JsonNode* layers = root.Find("layers")) {
            std::vector<std::string> names;
            if (StringList(*layers, "/layers", names)) {
                // Too long a list is a problem, yet the reading goes on with the first 32 names,
                // so that the names themselves are still checked.
                if (names.size() > 32) {
                    Add(layers->offset, "/layers",
                        "there are 32 physics layers; the list has " + std::to_string(names.size()));
                }
                // Writes all 32 slots, so a list replaces the built-in names instead of merging
                // with them: with 3 names, layers 3 to 31 end up unnamed.
                for (size_t i = 0; i < 32; ++i)
                    p.settings.layerNames[i] = i < names.size() ? names[i] : std::string();
                for (size_t i = 0; i < names.size(); ++i)
                    CleanName(layers->items[i], "/layers/" + std::to_string(i), "layer name");
                for (size_t i = 0; i < names.size(); ++i) {
                    for (size_t j = 0; j < i; ++j) {
                        // An empty string leaves a layer unnamed and may repeat. Unlike the tags,
                        // each equal pair is reported: one name at 0, 1 and 2 gives three
                        // problems.
                        if (!names[i].empty() && names[i] == names[j]) {
                            Add(layers->items[i].offset, "/layers/" + std::to_string(i),
                                "layer name '" + names[i] + "' is used twice (layers " + std::to_string(j) +
                                    " and " + std::to_string(i) + ")");
                        }
                    }
                }
            }
        }
        // Must follow the layers, since the pairs are resolved through the layer names just
        // stored. The order of the members in the file does not matter, as each is looked up by
        // name.
        if (const JsonNode* pairs = root.Find("ignoredLayerPairs"))
            ReadPairs(*pairs, p.settings);
        if (const JsonNode* buttons = root.Find("inputButtons"))
            ReadButtons(*buttons, p);
        if (const JsonNode* step = root.Find("fixedTimeStep")) {
            float v = 0.0f;
            // Written as !(v >= min) so that a NaN, for which every such comparison is false, is
            // refused too. Both ends of the range are allowed.
            if (!ReadFloat(*step, v) || !(v >= kMinFixedTimeStep) || v > 1.0f) {
                Add(step->offset, "/fixedTimeStep",
                    "'fixedTimeStep' expects seconds from 0.001 to 1 (1000 to 1 physics steps per second)");
            } else {
                p.fixedTimeStep = v;
            }
        }
        if (const JsonNode* vr = root.Find("vr"))
            ReadVr(*vr, p.vr);
        // Counts the problems of the whole run, including those from the helper methods, which
        // return nothing.
        if (problems_.size() != before)
            return false;
        out = std::move(p);
        return true;
    }

private:
    // Writes each valid member straight into `out`; a missing or wrong one leaves the default
    // there.
    void ReadVr(const JsonNode& vr, ProjectVrSettings& out) {
        if (!vr.IsObject()) {
            Add(vr.offset, "/vr", std::string("'vr' expects an object, got ") + vr.Describe());
            return;
        }
        static const std::vector<std::string> kKeys{"turn", "snapDegrees", "turnSpeed", "seated",
                                                    "recentreButton"};
        for (size_t i = 0; i < vr.keys.size(); ++i) {
            if (std::find(kKeys.begin(), kKeys.end(), vr.keys[i]) != kKeys.end())
                continue;
            Add(vr.keyOffsets[i], "/vr/" + JsonPointerToken(vr.keys[i]),
                "unknown member '" + vr.keys[i] + "' in the vr settings" + DidYouMean(vr.keys[i], kKeys));
        }
        if (const JsonNode* turn = vr.Find("turn")) {
            if (!turn->IsString() || (turn->text != "snap" && turn->text != "smooth" && turn->text != "off"))
                Add(turn->offset, "/vr/turn", "'turn' expects \"snap\", \"smooth\" or \"off\"");
            else
                out.turn = turn->text;
        }
        // The bounds are inclusive: for snapDegrees 180 is taken and 180.5 refused. The casts to
        // int keep the message at "1 to 180", where std::to_string of a float would print
        // "1.000000".
        auto number = [&](const char* key, float low, float high, float& value) {
            const JsonNode* n = vr.Find(key);
            float v = 0.0f;
            if (!n)
                return;
            if (!ReadFloat(*n, v) || v < low || v > high)
                Add(n->offset, std::string("/vr/") + key,
                    std::string("'") + key + "' expects degrees from " +
                        std::to_string(static_cast<int>(low)) + " to " +
                        std::to_string(static_cast<int>(high)));
            else
                value = v;
        };
        number("snapDegrees", 1.0f, 180.0f, out.snapDegrees);
        number("turnSpeed", 1.0f, 720.0f, out.turnSpeed);
        // Pairs each key with the address of its flag, so that both go through the same type
        // check; a number such as 1 is not taken for true.
        for (auto [key, flag] : {std::pair<const char*, bool*>{"seated", &out.seated},
                                 std::pair<const char*, bool*>{"recentreButton", &out.recentreButton}}) {
            if (const JsonNode* n = vr.Find(key)) {
                if (n->IsBool())
                    *flag = n->boolean;
                else
                    Add(n->offset, std::string("/vr/") + key,
                        std::string("'") + key + "' expects true or false");
            }
        }
    }

    // Turns a byte offset into the line and column a person can look up. Every entry made here
    // makes Run fail; use Warn for a finding that the settings can live with.
    void Add(size_t offset, const std::string& pointer, std::string message) {
        const LineMap::Position pos = lines_.At(offset);
        problems_.push_back({file_, pos.line, pos.column, pointer, std::move(message)});
    }
    // Goes into the ProjectFile and not into the problem list, so it does not count against
    // success.
    void Warn(ProjectFile& p, size_t offset, const std::string& pointer, std::string message) {
        const LineMap::Position pos = lines_.At(offset);
        p.warnings.push_back({file_, pos.line, pos.column, pointer, std::move(message)});
    }
    // A name that scenes and logs show: no control characters (NUL included).
    bool CleanName(const JsonNode& n, const std::string& pointer, const char* what) {
        for (const char c : n.text) {
            // Plain char may be signed: the UTF-8 byte 0xC3 would then be -61 and pass for a
            // control character below 0x20.
            const auto u = static_cast<unsigned char>(c);
            if (u < 0x20 || u == 0x7f) {
                Add(n.offset, pointer, std::string(what) + " '" + n.text + "' holds a control character");
                return false;
            }
        }
        return true;
    }

    // On success out[i] comes from n.items[i], which callers rely on to find the place of an
    // entry. A node that is no list leaves `out` alone; a wrong entry ends the reading with the
    // earlier ones kept, so ["a", 5, "b"] leaves {"a"}.
    bool StringList(const JsonNode& n, const std::string& pointer, std::vector<std::string>& out) {
        if (!n.IsArray()) {
            Add(n.offset, pointer, std::string("expects a list of strings, got ") + n.Describe());
            return false;
        }
        out.clear();
        for (size_t i = 0; i < n.items.size(); ++i) {
            if (!n.items[i].IsString()) {
                Add(n.items[i].offset, pointer + "/" + std::to_string(i),
                    std::string("expects a string, got ") + n.items[i].Describe());
                return false;
            }
            out.push_back(n.items[i].text);
        }
        return true;
    }

    // A bad pair is reported and skipped, and the pairs after it are still read.
    void ReadPairs(const JsonNode& n, ProjectSettings& s) {
        if (!n.IsArray()) {
            Add(n.offset, "/ignoredLayerPairs", "'ignoredLayerPairs' expects a list of [layer, layer] pairs");
            return;
        }
        for (size_t i = 0; i < n.items.size(); ++i) {
            const JsonNode& pair = n.items[i];
            const std::string pp = "/ignoredLayerPairs/" + std::to_string(i);
            if (!pair.IsArray() || pair.items.size() != 2 || !pair.items[0].IsString() ||
                !pair.items[1].IsString()) {
                Add(pair.offset, pp, "a layer pair expects two layer names [\"A\", \"B\"]");
                continue;
            }
            const int a = s.LayerByName(pair.items[0].text);
            const int b = s.LayerByName(pair.items[1].text);
            if (a < 0 || b < 0) {
                // Names one side only: when both layers are unknown, the first is reported, at
                // "/0".
                const JsonNode& bad = a < 0 ? pair.items[0] : pair.items[1];
                Add(bad.offset, pp + (a < 0 ? "/0" : "/1"),
                    "unknown layer '" + bad.text + "' in a layer pair");
                continue;
            }
            s.SetLayersIgnored(a, b, true);
        }
    }

    void ReadButtons(const JsonNode& n, ProjectFile& p) {
        if (!n.IsArray()) {
            Add(n.offset, "/inputButtons", "'inputButtons' expects a list of {\"name\", \"keys\"}");
            return;
        }
        for (size_t i = 0; i < n.items.size(); ++i) {
            const JsonNode& b = n.items[i];
            const std::string bp = "/inputButtons/" + std::to_string(i);
            const JsonNode* name = b.Find("name");
            if (!b.IsObject() || !name || !name->IsString() || name->text.empty()) {
                Add(b.offset, bp, "an input button expects {\"name\": ..., \"keys\": [...]}");
                continue;
            }
            if (!CleanName(*name, bp + "/name", "input button"))
                continue;
            InputButtonBinding binding;
            binding.name = name->text;
            // The keys may be left out without a warning; an empty list given outright gets one.
            if (const JsonNode* keys = b.Find("keys")) {
                if (!StringList(*keys, bp + "/keys", binding.keys))
                    continue;
                // Keeps one place per key, in the same order as binding.keys, so that a later
                // message about a key can point at it.
                for (const JsonNode& key : keys->items) {
                    const LineMap::Position pos = lines_.At(key.offset);
                    binding.keyPlaces.emplace_back(pos.line, pos.column);
                }
                if (binding.keys.empty()) {
                    Warn(p, keys->offset, bp + "/keys",
                         "input button '" + binding.name + "' has no keys: no key presses it");
                }
            }
            if (std::find(p.settings.inputButtons.begin(), p.settings.inputButtons.end(), binding.name) !=
                p.settings.inputButtons.end()) {
                Add(name->offset, bp + "/name", "input button '" + binding.name + "' is defined twice");
                continue;
            }
            p.settings.inputButtons.push_back(binding.name);
            // A button without keys is a known button all the same, but has no entry in this map;
            // code that reads the map must allow for that.
            if (!binding.keys.empty())
                p.settings.inputButtonKeys[binding.name] = binding.keys;
            // Last, because the move empties the binding whose name and keys the lines above still
            // read.
            p.inputButtons.push_back(std::move(binding));
        }
    }

    std::string_view text_;
    std::string file_;
    LineMap lines_;
    std::vector<SceneProblem>& problems_;
};

}  // namespace

bool ParseProjectFile(std::string_view text, const std::string& fileName, ProjectFile& out,
                      std::vector<SceneProblem>& problems) {
    return ProjectReader(text, fileName, problems).Run(out);
}

bool LoadProjectFile(const std::filesystem::path& path, ProjectFile& out,
                     std::vector<SceneProblem>& problems) {
    const FileReadResult read = ReadFileBounded(path, {.maxBytes = kMaxSceneFileBytes});
    if (!read.Ok()) {
        // Line and column 0 and an empty pointer: the problem concerns the file as a whole.
        problems.push_back({path.string(), 0, 0, "",
                            read.error == FileReadError::TooLarge
                                ? "project settings file is too large (" + read.problem + ")"
                                : "cannot read the project settings file: " + read.problem});
        return false;
    }
    return ParseProjectFile(read.text, path.string(), out, problems);
}

// Replaces the engine's settings whole; nothing set before is merged. The full ProjectFile is kept
// in the scene file state as well, since the settings alone lack parts such as the vr values and
// the key places.
void ApplyProjectFile(Engine& engine, const ProjectFile& project) {
    engine.settings = project.settings;
    engine.time.fixedDeltaTime = project.fixedTimeStep;
    GetSceneFileState(engine).project = project;
}

// From /a/b/room.json it tries /a/b/project.json, /a/b/scenes/project.json, then the same two
// names under /a and under /. The nearest one wins; an empty path means none was found. A start
// that is not an existing folder is taken for a file.
std::filesystem::path FindProjectFile(const std::filesystem::path& start) {
    std::error_code ec;
    std::filesystem::path dir = std::filesystem::absolute(start, ec);
    if (!std::filesystem::is_directory(dir, ec))
        dir = dir.parent_path();
    while (!dir.empty()) {
        for (const auto& candidate : {dir / "project.json", dir / "scenes" / "project.json"}) {
            if (std::filesystem::is_regular_file(candidate, ec))
                return candidate;
        }
        // The parent of a root is the root itself, so without this test the loop would not end.
        if (dir == dir.root_path())
            break;
        dir = dir.parent_path();
    }
    return {};
}

// Unlike FindProjectFile it goes no higher than the parent folder. `tried` is filled before the
// disk is looked at, so it holds both places even when the first one matches.
ProjectLookup FindSceneProject(const std::filesystem::path& sceneFolder) {
    namespace fs = std::filesystem;
    ProjectLookup out;
    std::error_code ec;
    // A scene named without a folder, such as "room.json", has an empty parent path, which stands
    // for the current folder.
    const fs::path folder = sceneFolder.empty() ? fs::path(".") : sceneFolder;
    fs::path absolute = fs::absolute(folder, ec).lexically_normal();
    // Normalising "/w/rooms/." leaves "/w/rooms/", whose parent_path is "/w/rooms", the folder
    // itself. Dropping the trailing separator first makes the step below reach "/w".
    if (absolute.has_relative_path() && !absolute.has_filename())
        absolute = absolute.parent_path();
    // Shown as the user wrote the folder; the folder above it as an absolute path.
    out.tried.push_back(folder / "project.json");
    if (absolute.has_relative_path())
        out.tried.push_back(absolute.parent_path() / "project.json");
    for (const fs::path& candidate : out.tried) {
        if (fs::is_regular_file(candidate, ec)) {
            out.file = candidate;
            break;
        }
    }
    return out;
}

std::string NoProjectFileNote(const ProjectLookup& lookup) {
    std::string where;
    // Each turn closes the quote of the path before it; the text after the loop closes the last
    // one.
    for (size_t i = 0; i < lookup.tried.size(); ++i)
        where += (i == 0 ? "'" : "' and '") + lookup.tried[i].string();
    return "no project file was found (looked for " + where +
           "'), so only the built-in tags and layers exist; the project file lists the tags, layers and "
           "input buttons a room uses: `keyhole init FOLDER` makes a room folder with one, or copy the "
           "bundled scenes/project.json beside the scene";
}

// Recognises the problem by its wording, so messages about unknown tags and layers must keep these
// words. The first two tests look at the start of the message; the others need a space before
// "unknown", so that it matches as a separate word.
bool NeedsProjectFile(const std::string& message) {
    return message.rfind("unknown tag ", 0) == 0 || message.rfind("unknown layer ", 0) == 0 ||
           message.find(" unknown tag ") != std::string::npos ||
           message.find(" unknown layer ") != std::string::npos;
}

}  // namespace keyhole
