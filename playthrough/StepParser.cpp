/*
 * Reads typed values out of a playthrough's JSON and collects problems instead of stopping at the
 * first. A reader that meets a bad value records a message through Error and returns a fallback, a
 * placeholder or an empty result, so one pass can report several mistakes and a returned value
 * alone does not prove that the input was good. Error finds the line and column by following the
 * place text, such as "steps[4].object", through a second tree that keeps the offsets.
 */
#include "playthrough/StepParser.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>

#include "engine/ClosestName.h"
#include "engine/Math.h"
#include "engine/Reflection.h"
#include "xr/XRNode.h"

namespace keyhole {

using nlohmann::json;

namespace {

// The offset of the value at `where` (or of the deepest part of it that exists); a member
// that exists points at its name, so that "unknown setting" shows the key itself.
size_t OffsetOf(const JsonNode& root, const std::string& where) {
    // The offset starts at the root and moves only when a part is found, so a place that cannot be
    // followed to its end still gives a usable position.
    const JsonNode* node = &root;
    size_t offset = root.offset;
    for (const std::string& t : PlaceTokens(where)) {
        if (node->IsObject()) {
            size_t i = 0;
            // The names, their offsets and the values are parallel lists, so the one index found
            // here serves all three.
            while (i < node->keys.size() && node->keys[i] != t)
                ++i;
            // For a missing member the offset stays at what encloses it: "steps[4].hand" without
            // such a key points at step 4.
            if (i == node->keys.size())
                break;
            offset = node->keyOffsets[i];
            node = &node->items[i];
        } else if (node->IsArray()) {
            const size_t index = static_cast<size_t>(std::strtoull(t.c_str(), nullptr, 10));
            if (index >= node->items.size())
                break;
            // Entries of an array have no name to point at, so the position is that of the value
            // itself.
            node = &node->items[index];
            offset = node->offset;
        } else {
            break;
        }
    }
    return offset;
}

}  // namespace

// Built once, on the first call. The order matters as well as the names, because Node returns an
// index into this list.
const std::vector<std::string>& TrackedNodeNames() {
    static const std::vector<std::string> names = XRNodeNameList();
    return names;
}

// The tree and the line map may be null, in which case messages carry the file name without a
// position.
PlaythroughReader::PlaythroughReader(std::string file, const JsonNode* tree, const LineMap* lines)
    : file_(std::move(file)), tree_(tree), lines_(lines) {}

// With both the tree and the lines a message looks like "run.json:12:7: steps[4].object: must be a
// text"; without them the two numbers are left out. An empty `where` is dropped along with its
// colon.
void PlaythroughReader::Error(const std::string& where, const std::string& message) {
    std::string place = file_;
    if (tree_ && lines_) {
        const LineMap::Position at = lines_->At(OffsetOf(*tree_, where));
        place += ":" + std::to_string(at.line) + ":" + std::to_string(at.column);
    }
    errors.push_back(place + ": " + (where.empty() ? "" : where + ": ") + message);
}

// At("steps[4]", "hand") gives "steps[4].hand", and a key at the top level stands alone, without a
// leading dot.
std::string PlaythroughReader::At(const std::string& where, const std::string& key) {
    return where.empty() ? key : where + "." + key;
}

std::string PlaythroughReader::String(const json& o, const std::string& key, const std::string& where,
                                      std::string fallback) {
    // An absent key is no mistake and gives the fallback silently; a null or a wrong type is
    // reported. The test must also come first because operator[] on a const JSON object requires
    // the key to exist.
    if (!o.contains(key))
        return fallback;
    if (!o[key].is_string()) {
        Error(At(where, key), "must be a text");
        return fallback;
    }
    return o[key].get<std::string>();
}
double PlaythroughReader::Number(const json& o, const std::string& key, const std::string& where,
                                 double fallback) {
    if (!o.contains(key))
        return fallback;
    // Whole numbers pass as well, so 2 and 2.0 read the same here, unlike in Int.
    if (!o[key].is_number()) {
        Error(At(where, key), "must be a number");
        return fallback;
    }
    return o[key].get<double>();
}
int PlaythroughReader::Int(const json& o, const std::string& key, const std::string& where, int fallback,
                           int minimum) {
    if (!o.contains(key))
        return fallback;
    const json& v = o[key];
    constexpr int64_t kMost = 100000000;
    // A number written with a fraction part is refused even when it is whole, such as 2.0.
    if (!v.is_number_integer() || v.get<int64_t>() < minimum) {
        Error(At(where, key), "must be a whole number of at least " + std::to_string(minimum));
        return fallback;
    }
    // Unsigned values are compared as unsigned because a huge one turns negative as int64_t:
    // 18446744073709551615 reads as -1, which would pass a minimum of -5 above and is stopped
    // here.
    if (v.is_number_unsigned() ? v.get<uint64_t>() > static_cast<uint64_t>(kMost)
                               : v.get<int64_t>() > kMost) {
        Error(At(where, key), "must be a whole number of at most " + std::to_string(kMost));
        return fallback;
    }
    // Both limits have been checked by now, so the value fits an int.
    return static_cast<int>(v.get<int64_t>());
}
bool PlaythroughReader::Bool(const json& o, const std::string& key, const std::string& where, bool fallback) {
    if (!o.contains(key))
        return fallback;
    if (!o[key].is_boolean()) {
        Error(At(where, key), "must be true or false");
        return fallback;
    }
    return o[key].get<bool>();
}
// Takes the value itself, not its object and key, so `where` must already be the full place of the
// list.
std::optional<Vec3> PlaythroughReader::Vector(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        Error(where, "must be a list of three numbers [x, y, z]");
        return std::nullopt;
    }
    return Vec3(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
}
std::optional<Quat> PlaythroughReader::Quaternion(const json& v, const std::string& where) {
    if (!v.is_array() || v.size() != 4 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number() ||
        !v[3].is_number()) {
        Error(where, "must be a quaternion of four numbers [x, y, z, w]");
        return std::nullopt;
    }
    // The file lists x, y, z, w while the constructor takes w first, hence index 3 in front.
    const Quat q(v[3].get<float>(), v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    const float len = glm::length(q);
    // Lengths between 0.5 and 1.5 are accepted and then normalised, so rounded numbers do no harm:
    // [0, 0, 0, 1.2] becomes [0, 0, 0, 1], while four zeros are refused before a division by zero
    // length. The negated form also refuses NaN, for which every comparison is false.
    if (!(len > 0.5f && len < 1.5f)) {
        Error(where, "must be a unit quaternion");
        return std::nullopt;
    }
    return glm::normalize(q);
}

std::optional<Quat> PlaythroughReader::Rotation(const json& v, const std::string& where) {
    // The number of entries decides the meaning: four are a quaternion, three are Euler degrees.
    if (v.is_array() && v.size() == 4)
        return Quaternion(v, where);
    if (!v.is_array() || v.size() != 3 || !v[0].is_number() || !v[1].is_number() || !v[2].is_number()) {
        Error(where, "must be Euler degrees [x, y, z] or a quaternion [x, y, z, w]");
        return std::nullopt;
    }
    const Vec3 e(v[0].get<float>(), v[1].get<float>(), v[2].get<float>());
    for (int i = 0; i < 3; ++i) {
        // Both limits are themselves allowed. As above, the negation makes NaN fail the test.
        if (!(std::abs(e[i]) <= 36000.0f)) {
            Error(where, "Euler degrees must be between -36000 and 36000");
            return std::nullopt;
        }
    }
    return EulerToQuat(e);
}

// Returns an empty text for every kind of failure, so callers can test for that. A missing key is
// reported at the enclosing object, since the key has no place of its own.
std::string PlaythroughReader::Required(const json& o, const std::string& key, const std::string& where) {
    if (!o.contains(key)) {
        Error(where, "\"" + key + "\" is required");
        return {};
    }
    std::string s = String(o, key, where, "");
    // String has already reported a value of another type, so the type test here prevents a second
    // message for the same mistake.
    if (s.empty() && o[key].is_string())
        Error(At(where, key), "must not be empty");
    return s;
}

// On success either `object` or `point` is set, never both; after an error both may be unset.
StepTarget PlaythroughReader::Target(const json& o, const std::string& key, const std::string& where,
                                     bool objectOnly) {
    StepTarget t;
    if (!o.contains(key)) {
        Error(where, "\"" + key + "\" is required");
        return t;
    }
    const json& v = o[key];
    if (v.is_string() && !v.get<std::string>().empty()) {
        t.object = v.get<std::string>();
    } else if (!objectOnly && v.is_array()) {
        t.point = Vector(v, At(where, key));
    } else {
        Error(At(where, key), objectOnly ? "must name a scene object by its path"
                                         : "must name a scene object by its path or be a point [x, y, z]");
    }
    // The offset is always read from the key "offset" beside the target, whatever `key` is called,
    // and a bad one is reported while the target keeps its default offset.
    if (o.contains("offset")) {
        if (auto off = Vector(o["offset"], At(where, "offset")))
            t.offset = *off;
    }
    return t;
}

// After an error the right hand is returned merely as a placeholder.
PlayerHand PlaythroughReader::Hand(const json& o, const std::string& where) {
    if (!o.contains("hand")) {
        Error(where, "\"hand\" is required (\"left\" or \"right\")");
        return PlayerHand::Right;
    }
    // A value that is not a text becomes an empty one, which matches neither hand and so gets the
    // same message as a wrong word.
    const std::string h = o["hand"].is_string() ? o["hand"].get<std::string>() : "";
    if (h == "left")
        return PlayerHand::Left;
    if (h != "right")
        Error(At(where, "hand"), "must be \"left\" or \"right\"");
    return PlayerHand::Right;
}

ControllerInput PlaythroughReader::Input(const json& o, const std::string& where) {
    static const std::map<std::string, ControllerInput> inputs = {{"grip", ControllerInput::Grip},
                                                                  {"trigger", ControllerInput::Trigger},
                                                                  {"primary", ControllerInput::Primary},
                                                                  {"secondary", ControllerInput::Secondary}};
    // As with Hand, the trigger returned after an error is a placeholder; the recorded message is
    // what marks the failure.
    if (!o.contains("button")) {
        Error(where, "\"button\" is required (\"grip\", \"trigger\", \"primary\" or \"secondary\")");
        return ControllerInput::Trigger;
    }
    const std::string b = o["button"].is_string() ? o["button"].get<std::string>() : "";
    auto it = inputs.find(b);
    if (it == inputs.end()) {
        Error(At(where, "button"), "must be \"grip\", \"trigger\", \"primary\" or \"secondary\"");
        return ControllerInput::Trigger;
    }
    return it->second;
}

// An absent level and a bad one both give an empty result, and only the bad one leaves an error
// behind.
std::optional<LogLevel> PlaythroughReader::Level(const json& o, const std::string& where) {
    if (!o.contains("level"))
        return std::nullopt;
    const std::string l = o["level"].is_string() ? o["level"].get<std::string>() : "";
    if (l == "info")
        return LogLevel::Info;
    if (l == "error")
        return LogLevel::Error;
    Error(At(where, "level"), "must be \"info\" or \"error\"");
    return std::nullopt;
}

int PlaythroughReader::Node(const json& o, const std::string& key, const std::string& where) {
    const std::string node = Required(o, key, where);
    const std::vector<std::string>& names = TrackedNodeNames();
    const auto it = std::find(names.begin(), names.end(), node);
    // The result is the position in TrackedNodeNames, or -1 when the name is missing or unknown.
    if (it != names.end())
        return static_cast<int>(it - names.begin());
    // An empty name here means that Required has already reported the problem.
    if (!node.empty())
        Error(At(where, key), "names no tracked node" + DidYouMean(node, names));
    return -1;
}

// The key must be present, so call this only after finding it. The type is tested first because
// reading another type as a bool would throw.
void StepParser::RequireTrue(const std::string& key) {
    if (!o_[key].is_boolean() || !o_[key].get<bool>())
        ErrorAt(key, "must be true");
}

}  // namespace keyhole
