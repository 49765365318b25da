// The scene builder: references by path or id, and their types.
#include <algorithm>
#include <cfloat>
#include <climits>
#include <sstream>

#include "engine/JsonValues.h"
#include "scenefile/SceneBuilder.h"

namespace keyhole::scenebuild {

// Finds the scene object a reference names ("Room/Door", "#door"); `typePart` gets
// the part after ':' (empty when none).
SceneObject* Builder::ResolveObject(const JsonNode& n, const std::string& pointer, std::string& typePart) {
    std::string ref = n.text;
    typePart.clear();
    // The last colon splits the reference: "Room/Door:Light" leaves `ref` as "Room/Door" and
    // `typePart` as "Light". The type is checked before any object lookup, so a bad type is
    // reported even when the path would fail as well.
    if (const size_t colon = ref.rfind(':'); colon != std::string::npos) {
        typePart = ref.substr(colon + 1);
        ref.resize(colon);
        if (typePart.empty() || !registry_.Find(typePart)) {
            std::string msg = "unknown type " + Quoted(typePart) + " in reference " + Quoted(n.text);
            if (typePart.empty())
                msg = "reference " + Quoted(n.text) + " names no type after ':'";
            std::vector<std::string> names = ComponentTypeNames();
            names.push_back("Transform");
            names.push_back("SceneObject");
            Add(n, pointer, msg + (typePart.empty() ? "" : DidYouMean(typePart, names)));
            return nullptr;
        }
    }
    // Written in a prefab: the reference names an object of the same instance.
    if (const size_t source = SourceOf(n.offset); source != 0)
        return ResolveInInstance(source, n, pointer, ref);
    if (!ref.empty() && ref[0] == '#') {
        auto it = ids_.find(ref.substr(1));
        if (it != ids_.end())
            return it->second.first;
        // While speculating, a miss is not reported: `undecided_` is set and null returned, so
        // null with no message does not mean the reference is wrong.
        if (speculating_) {
            undecided_ = true;
            return nullptr;
        }
        // Stays empty once `pathSuggestionsLeft_` is spent; the error is still added then, only
        // without ids to suggest. PathSuggestion draws on the same budget.
        std::vector<std::string> ids;
        if (pathSuggestionsLeft_ > 0) {
            --pathSuggestionsLeft_;
            for (const auto& [k, v] : ids_)
                ids.push_back(k);
        }
        Add(n, pointer,
            "reference " + Quoted(n.text) + " not found: no scene object has id " + Quoted(ref.substr(1)) +
                DidYouMean(ref.substr(1), ids));
        return nullptr;
    }
    // Walk the path one name at a time from the roots, keeping every match.
    std::vector<SceneObject*> level{nullptr};
    // The list of objects that matched the first name. It stays null when no root matches, and it
    // points into `children_` rather than holding a copy.
    const std::vector<SceneObject*>* roots = nullptr;
    size_t start = 0;
    // With two roots named "Room" that both hold a "Door", "Room/Door" goes from {null} to both
    // Rooms and then to both Doors, which is ambiguous. If only one Room has a Door, the reference
    // resolves although "Room" alone would not.
    while (true) {
        const size_t slash = ref.find('/', start);
        const std::string_view name = std::string_view(ref).substr(
            start, slash == std::string::npos ? std::string::npos : slash - start);
        std::vector<SceneObject*> next;
        for (SceneObject* parent : level) {
            auto it = children_.find(ChildKey{parent, name});
            if (it != children_.end()) {
                next.insert(next.end(), it->second.begin(), it->second.end());
                if (!parent)
                    roots = &it->second;
            }
        }
        level.swap(next);
        if (level.empty() || slash == std::string::npos)
            break;
        start = slash + 1;
    }
    // Only a single match counts here; none and several are both left undecided. One match also
    // means the first step succeeded, so `roots` is not null below.
    if (speculating_) {
        if (level.size() != 1) {
            undecided_ = true;
            return nullptr;
        }
        // The answer depends on how many roots had the first name, so that count is kept for
        // RootsUnchanged. References in a row that start from the same list share one entry.
        if (rootChecks_.empty() || rootChecks_.back().first != roots)
            rootChecks_.emplace_back(roots, roots->size());
        return level.front();
    }
    if (level.empty()) {
        Add(n, pointer,
            "reference " + Quoted(n.text) + " not found: no scene object has the path " + Quoted(ref) +
                PathSuggestion(ref));
        return nullptr;
    }
    if (level.size() > 1) {
        Add(n, pointer,
            "reference " + Quoted(n.text) + " is ambiguous: " + std::to_string(level.size()) +
                " scene objects have the path " + Quoted(ref) + "; give one an \"id\" and use '#id'");
        return nullptr;
    }
    return level.front();
}

// Tells whether paths resolved while speculating still start from as many roots as before. Only
// sizes are compared, and the stored pointers need the lists in `children_` to stay where they
// are.
bool Builder::RootsUnchanged() const {
    for (const auto& [roots, size] : rootChecks_) {
        if (roots->size() != size)
            return false;
    }
    return true;
}

// Path of an object for messages, shortened when very long.
std::string Builder::PathOf(const SceneObject& o) {
    std::string p = o.Name();
    // Climbing stops once the text passes the limit, so a deep object does not cost a walk to its
    // root.
    for (const SceneObject* a = o.Parent(); a && p.size() <= kMaxShownPath; a = a->Parent())
        p = a->Name() + "/" + p;
    // The end is kept, as it holds the object's own name. The dots come on top, so a shortened
    // path is longer than `kMaxShownPath`; PathSuggestion uses that to drop such paths.
    if (p.size() > kMaxShownPath)
        p = "..." + p.substr(p.size() - kMaxShownPath);
    return p;
}

// "Did you mean" over every object path; only for the first few misses, since it
// compares against the whole scene.
std::string Builder::PathSuggestion(const std::string& ref) {
    // An overlong reference returns before the budget is touched.
    if (pathSuggestionsLeft_ == 0 || ref.size() > kMaxShownPath)
        return "";
    --pathSuggestionsLeft_;
    std::vector<std::string> all;
    for (const auto& o : scene_->Objects()) {
        std::string p = PathOf(*o);
        if (p.size() <= kMaxShownPath)
            all.push_back(std::move(p));
    }
    std::sort(all.begin(), all.end());
    return DidYouMean(ref, all);
}

bool Builder::IsOfType(const EngineObject* o, std::string_view type) const {
    // "Component" stands for every component class, so it is answered by a cast and not by the
    // registry.
    if (type == "Component")
        return dynamic_cast<const Component*>(o) != nullptr;
    const TypeInfo* t = registry_.Find(type);
    return t && t->isInstance && t->isInstance(o);
}

// The candidates a reference may mean, in preference order.
std::vector<EngineObject*> Builder::Candidates(SceneObject& o, const std::string& typePart) const {
    // The order matters: ResolveForField takes the first candidate its field accepts, so with no
    // type part the object comes before its transform, and both come before the components.
    std::vector<EngineObject*> out;
    if (typePart.empty() || typePart == SceneObject::kTypeName)
        out.push_back(&o);
    if (typePart.empty() || typePart == Transform::kTypeName)
        out.push_back(&o.GetTransform());
    for (const auto& c : o.Components()) {
        if (typePart.empty() || IsOfType(c.get(), typePart))
            out.push_back(c.get());
    }
    return out;
}

// Resolves the object, then picks the part of it that `f` accepts. A null from ResolveObject is
// passed on without a second message, since that call has reported the problem or set
// `undecided_`.
EngineObject* Builder::ResolveForField(const JsonNode& n, const std::string& pointer, const std::string& what,
                                       const FieldInfo& f) {
    std::string typePart;
    SceneObject* o = ResolveObject(n, pointer, typePart);
    if (!o)
        return nullptr;
    const std::vector<EngineObject*> candidates = Candidates(*o, typePart);
    for (EngineObject* c : candidates) {
        if (f.refAccepts(c))
            return c;
    }
    // The messages differ by cause: the named type exists on the object but does not suit the
    // field, the object lacks the named type, or no type was named and nothing on the object
    // suits.
    if (!typePart.empty() && !candidates.empty()) {
        Add(n, pointer,
            "reference of the wrong type: " + what + " takes a " + f.targetType + ", but " + Quoted(n.text) +
                " is a " + candidates.front()->TypeName());
    } else if (!typePart.empty()) {
        Add(n, pointer,
            "reference of the wrong type: " + Quoted(PathOf(*o)) + " has no " + typePart + " component (" +
                what + " takes a " + f.targetType + ")");
    } else {
        Add(n, pointer,
            "reference of the wrong type: " + what + " takes a " + f.targetType + ", but " + Quoted(n.text) +
                " has none");
    }
    return nullptr;
}

}  // namespace keyhole::scenebuild
