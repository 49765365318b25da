/*
 * Stores type descriptions and asset codecs and answers lookups by name. A map owns each TypeInfo
 * on the heap, while a parallel list of raw pointers keeps registration order, so growth of either
 * container leaves the pointers valid.
 */
#include "engine/TypeRegistry.h"

#include <algorithm>
#include <utility>

#include "engine/ClosestName.h"

namespace keyhole {

TypeInfo& TypeRegistry::RegisterPlain(const std::string& name,
                                      std::function<bool(const EngineObject*)> isInstance) {
    auto info = std::make_unique<TypeInfo>();
    info->name = name;
    info->isInstance = std::move(isInstance);
    // Taken before the move below, which leaves `info` null.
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
    // Answered from the flag, so a component needs no described base chain to count.
    if (base == "Component") {
        const TypeInfo* t = Find(derived);
        return t && t->isComponent;
    }
    // An unregistered `derived` or base name makes Find return null, which ends the walk with
    // false.
    for (const TypeInfo* t = Find(derived); t; t = t->base.empty() ? nullptr : Find(t->base)) {
        if (t->name == base)
            return true;
    }
    return false;
}

std::vector<std::string> TypeRegistry::Suggest(std::string_view name) const {
    std::vector<std::pair<size_t, std::string>> scored;
    for (const TypeInfo* t : order_) {
        const size_t d = EditDistance(name, t->name);
        if (d <= 3)
            scored.emplace_back(d, t->name);
    }
    // Stable, so names at equal distance stay in registration order.
    std::stable_sort(scored.begin(), scored.end(), [](auto& x, auto& y) { return x.first < y.first; });
    std::vector<std::string> out;
    out.reserve(scored.size());
    for (auto& s : scored)
        out.push_back(s.second);
    return out;
}

void TypeRegistry::RegisterAssetKind(std::unique_ptr<AssetCodec> kind) {
    for (const auto& k : assetKinds_) {
        // A match on either name is enough to drop the newcomer, which is then destroyed with the
        // parameter.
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
