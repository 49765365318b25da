#pragma once
// The type registry: every component type describes its fields (with authoring hints) and
// its public operations. The scene loader, the validator, template copies, the schema and
// the wiring graph all read it. Types describe themselves through TypeBuilder
// (engine/Reflection.h), which also defines Register.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/AssetCodec.h"
#include "engine/EngineObject.h"
#include "engine/TypeInfo.h"

namespace keyhole {

class TypeRegistry {
public:
    /// Registers T (a component with `Describe`) under T::kTypeName.
    template <class T>
    TypeInfo& Register();
    /// Registers a type that is not a component (SceneObject, Transform).
    TypeInfo& RegisterPlain(const std::string& name, std::function<bool(const EngineObject*)> isInstance);
    const TypeInfo* Find(std::string_view name) const;
    const TypeInfo* TypeOf(const EngineObject& obj) const { return Find(obj.TypeName()); }
    /// True when `derived` is `base` or describes it as an ancestor.
    bool IsA(std::string_view derived, std::string_view base) const;
    /// Every type in registration order.
    const std::vector<const TypeInfo*>& Types() const { return order_; }
    /// Closest registered type names to a misspelt one, best first (edit distance <= 3).
    std::vector<std::string> Suggest(std::string_view name) const;

    /// Adds an asset kind; a second kind for the same asset type or section is ignored.
    void RegisterAssetKind(std::unique_ptr<AssetCodec> kind);
    /// Asset kinds in registration order (the order their sections are read and written).
    const std::vector<std::unique_ptr<AssetCodec>>& AssetKinds() const { return assetKinds_; }
    /// The kind of an asset type ("Texture"), or nullptr.
    const AssetCodec* FindAssetKind(std::string_view typeName) const;

private:
    std::vector<std::unique_ptr<AssetCodec>> assetKinds_;
    std::map<std::string, std::unique_ptr<TypeInfo>, std::less<>> types_;
    std::vector<const TypeInfo*> order_;
};

}  // namespace keyhole
