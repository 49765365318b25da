/*
 * Holds the lookups behind the type registry. Each described type lives in a map by name, while a
 * second list of pointers keeps registration order for listing and suggestions. Fields, operations
 * and callbacks are found by scanning the type's own lists, and a miss gives nullptr. Misspelt
 * names are matched by edit distance, with one cutoff for type names and another for free
 * candidate lists.
 */
#include "engine/Reflection.h"

#include <algorithm>

namespace keyhole {

const char* FieldKindName(FieldKind k) {
    // Value fields bring their own codec, so no built-in one can supply the name.
    return k == FieldKind::Value ? "value" : BuiltinCodec(k).Name();
}

const char* ValueKindName(ValueKind k) {
    switch (k) {
        case ValueKind::None:
            return "none";
        case ValueKind::Bool:
            return "bool";
        case ValueKind::Int:
            return "int";
        case ValueKind::Float:
            return "float";
        case ValueKind::String:
            return "string";
        case ValueKind::Vec3:
            return "vector";
        case ValueKind::Color:
            return "colour";
        case ValueKind::Object:
            return "object";
        case ValueKind::Opaque:
            return "record";
    }
    return "?";
}

const FieldInfo* TypeInfo::FindField(std::string_view n) const {
    for (const auto& f : fields) {
        if (f.name == n)
            return &f;
    }
    return nullptr;
}

const OperationInfo* TypeInfo::FindOperation(std::string_view n) const {
    for (const auto& o : operations) {
        if (o.name == n)
            return &o;
    }
    return nullptr;
}

const CallbackInfo* TypeInfo::FindCallback(std::string_view n) const {
    for (const auto& c : callbacks) {
        if (c.name == n)
            return &c;
    }
    return nullptr;
}

TypeInfo& TypeRegistry::RegisterPlain(const std::string& name,
                                      std::function<bool(const EngineObject*)> isInstance) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->isInstance = std::move(isInstance);
    // Taken before the move below empties info; the TypeInfo itself stays at the same heap
    // address.
    TypeInfo& ref = *info;
    types_[name] = std::move(info);
    order_.push_back(&ref);
    return ref;
}

const TypeInfo* TypeRegistry::Find(std::string_view name) const {
    auto it = types_.find(name);
    return it == types_.end() ? nullptr : it->second.get();
}

bool TypeRegistry::IsA(std::string_view derived, std::string_view base) const {
    // Answered from the flag, because a component's base is empty unless its description names
    // one.
    if (base == "Component") {
        const TypeInfo* t = Find(derived);
        return t && t->isComponent;
    }
    // Walks up the base names, starting with the type itself, so a registered type is its own
    // ancestor; an empty or unregistered base ends the walk.
    for (const TypeInfo* t = Find(derived); t; t = t->base.empty() ? nullptr : Find(t->base)) {
        if (t->name == base)
            return true;
    }
    return false;
}

size_t EditDistance(std::string_view a, std::string_view b) {
    // Two rows suffice, as each cell needs only the row above and the cell to its left. Row 0 is
    // the cost of inserting j characters.
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t sub = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
        }
        // The finished row becomes prev, which is why the result is read from prev, even when a is
        // empty.
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

std::string ClosestName(std::string_view name, const std::vector<std::string>& candidates) {
    const size_t limit = std::max<size_t>(2, name.size() / 3);
    std::string best;
    // Starts one past the limit so that a distance equal to it still counts: 12 letters allow 4
    // edits, 5 letters allow 2. The strict comparison below keeps the earliest of equal
    // candidates.
    size_t bestD = limit + 1;
    for (const auto& c : candidates) {
        const size_t d = EditDistance(name, c);
        if (d < bestD) {
            bestD = d;
            best = c;
        }
    }
    return best;
}

std::vector<std::string> TypeRegistry::Suggest(std::string_view name) const {
    std::vector<std::pair<size_t, std::string>> scored;
    for (const TypeInfo* t : order_) {
        const size_t d = EditDistance(name, t->name);
        if (d <= 3)
            scored.emplace_back(d, t->name);
    }
    // Compares distances only; being stable, it leaves equally close names in registration order.
    std::stable_sort(scored.begin(), scored.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<std::string> out;
    for (auto& s : scored)
        out.push_back(s.second);
    return out;
}

void TypeRegistry::RegisterAssetKind(std::unique_ptr<AssetCodec> kind) {
    // A clash on either name drops the new kind, which is destroyed on return, so pointers from
    // FindAssetKind keep their target.
    for (const auto& k : assetKinds_) {
        if (std::string_view(k->TypeName()) == kind->TypeName() ||
            std::string_view(k->Section()) == kind->Section())
            return;
    }
    assetKinds_.push_back(std::move(kind));
}

const AssetCodec* TypeRegistry::FindAssetKind(std::string_view typeName) const {
    for (const auto& k : assetKinds_) {
        if (typeName == k->TypeName())
            return k.get();
    }
    return nullptr;
}

}  // namespace keyhole
