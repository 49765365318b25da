/*
 * Resolves slash-separated paths to scene objects and back, and compares expected JSON values with
 * values read from component fields. A path is split into names; the first picks a root object and
 * each further one a child, and a failure comes back as null with a sentence in the optional error
 * string. On the value side a field is turned into JSON by its codec, and the comparison walks
 * expected and actual together, recursing into arrays. No state is kept between calls, and the
 * pointers handed out own nothing.
 */
#include "playthrough/SceneQuery.h"
#include <algorithm>

#include <cmath>

#include "engine/Assets.h"
#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/FieldCodec.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole {

namespace {

using nlohmann::json;

// Empty segments are kept: "A//B" gives "A", "", "B", and "A/" ends in "". The result has at least
// one entry even for an empty path, so parts[0] may be read without a check.
std::vector<std::string> SplitPath(const std::string& path) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t slash = path.find('/', start);
        parts.push_back(path.substr(start, slash == std::string::npos ? std::string::npos : slash - start));
        if (slash == std::string::npos)
            break;
        start = slash + 1;
    }
    return parts;
}

bool NumbersClose(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance;
}

}  // namespace

// Walks up the parents and puts each name in front. Siblings that share a name get the same path,
// and FindByPath then returns the first of them.
std::string PathOf(const SceneObject& object) {
    std::string path = object.Name();
    for (const Transform* t = object.GetTransform().Parent(); t; t = t->Parent())
        path = t->Owner().Name() + "/" + path;
    return path;
}

SceneObject* FindByPath(const Scene& scene, const std::string& path, std::string* error) {
    auto fail = [&](std::string message) -> SceneObject* {
        if (error)
            *error = std::move(message);
        return nullptr;
    };
    if (path.empty())
        return fail("no object path given");
    const std::vector<std::string> parts = SplitPath(path);
    SceneObject* current = nullptr;
    // The first root with the name wins, before any search deeper down: if a root and a nested
    // object are both called "Key", the path "Key" means the root and is not ambiguous.
    for (SceneObject* root : scene.RootObjects()) {
        if (!root->IsTemplate() && root->Name() == parts[0]) {
            current = root;
            break;
        }
    }
    // Only a bare name that matched no root gets the search through the whole scene. Counting goes
    // on after the first hit so that the message can say how many objects share the name.
    if (!current && parts.size() == 1) {
        SceneObject* found = nullptr;
        int count = 0;
        for (const auto& o : scene.Objects()) {
            if (o->IsTemplate() || o->Name() != path)
                continue;
            if (++count == 1)
                found = o.get();
        }
        // CheckScriptObjects looks for the words "objects are named" in this message to tell an
        // ambiguous name from an absent one, so the wording must change in both places together.
        if (count > 1)
            return fail("" + std::to_string(count) + " objects are named '" + path +
                        "'; give the path from the root");
        if (found)
            return found;
    }
    if (!current)
        return fail("no object '" + parts[0] + "' at the root of the scene");
    // Each segment settles on the first child that fits and never goes back: if two siblings share
    // a name, only the children of the first are looked at for the next segment.
    for (size_t i = 1; i < parts.size(); ++i) {
        SceneObject* next = nullptr;
        for (Transform* child : current->GetTransform().Children()) {
            if (child->Owner().Name() == parts[i] && !child->Owner().IsTemplate()) {
                next = &child->Owner();
                break;
            }
        }
        if (!next)
            return fail("'" + PathOf(*current) + "' has no child named '" + parts[i] + "'");
        current = next;
    }
    return current;
}

Component* FindComponentOfType(const SceneObject& object, const TypeRegistry& registry,
                               const std::string& typeName) {
    for (const auto& c : object.Components()) {
        // A component on its way out is passed over, so it cannot hide a live one of the same type
        // further on.
        if (c->IsBeingDestroyed())
            continue;
        if (registry.IsA(c->TypeName(), typeName))
            return c.get();
    }
    return nullptr;
}

json ReadField(Component& component, const FieldInfo& field) {
    return CodecOf(field).Inspect(field, field.address(&component));
}

// The cases run from the special to the general, and the first that settles the comparison
// returns. On a match `why` is left untouched, so callers should read it only after a false
// result.
bool FieldMatches(const json& expected, const json& actual, double tolerance, std::string* why) {
    auto mismatch = [&](const std::string& text) {
        if (why)
            *why = text;
        return false;
    };
    // {"between": [low, high]}: a number in that range, both ends included.
    if (expected.is_object() && expected.contains("between") && expected.size() == 1 && actual.is_number()) {
        // An object that is not a well-formed range falls through to the plain comparison at the
        // end, where it differs from any number and is reported as a mismatch.
        const json& range = expected["between"];
        if (range.is_array() && range.size() == 2 && range[0].is_number() && range[1].is_number()) {
            const double v = actual.get<double>();
            // The tolerance widens both ends: {"between": [1, 2]} with a tolerance of 0.1 accepts
            // 0.95 and 2.05 but not 2.2.
            if (v >= range[0].get<double>() - tolerance && v <= range[1].get<double>() + tolerance)
                return true;
            return mismatch("is " + actual.dump() + ", outside " + range.dump());
        }
    }
    if (expected.is_number() && actual.is_number()) {
        if (NumbersClose(expected.get<double>(), actual.get<double>(), tolerance))
            return true;
        return mismatch("is " + actual.dump());
    }
    if (expected.is_array() && actual.is_array()) {
        if (expected.size() != actual.size()) {
            return mismatch("has " + std::to_string(actual.size()) + " entries, not " +
                            std::to_string(expected.size()));
        }
        // A vector or a colour is shown whole, with every entry that is off.
        const bool numbers =
            std::all_of(actual.begin(), actual.end(), [](const json& v) { return v.is_number(); });
        // Lists of numbers gather the index of every bad entry, while other lists stop at the
        // first and prefix its index to the inner reason. Expected [1, 2, 3] against [1, 5, 9]
        // collects "1, 2" and reads "is [1,5,9] (off at entries 1, 2)"; the comma selects the
        // plural. Two empty lists match because nothing is collected.
        std::string off;
        for (size_t i = 0; i < expected.size(); ++i) {
            std::string inner;
            if (FieldMatches(expected[i], actual[i], tolerance, &inner))
                continue;
            if (!numbers)
                return mismatch("[" + std::to_string(i) + "] " + inner);
            off += (off.empty() ? "" : ", ") + std::to_string(i);
        }
        if (off.empty())
            return true;
        return mismatch("is " + actual.dump() + " (off at " +
                        (off.find(',') == std::string::npos ? "entry " : "entries ") + off + ")");
    }
    if (expected.is_string() && actual.is_string()) {
        const std::string& e = expected.get_ref<const std::string&>();
        const std::string& a = actual.get_ref<const std::string&>();
        if (e == a)
            return true;
        // A reference may be named by its target's bare name instead of the whole path.
        const size_t slash = a.rfind('/');
        // An expected "Key" fits "Room/Cabinet/Key", but "Cabinet/Key" does not, since an expected
        // text with a slash must be the whole path. The JSON does not tell references from other
        // texts, so this applies to any actual text containing a slash.
        if (e.find('/') == std::string::npos && slash != std::string::npos && a.substr(slash + 1) == e)
            return true;
        return mismatch("is " + actual.dump());
    }
    // Booleans, nulls, objects and values of differing kinds end up here and must be exactly
    // equal; the tolerance plays no part.
    if (expected == actual)
        return true;
    return mismatch("is " + actual.dump());
}

}  // namespace keyhole
