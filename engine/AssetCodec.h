#pragma once
// Asset kinds: each kind of asset a scene file lists (textures, materials, sound and video
// clips, input actions, ...) has one codec, registered once in the type registry, that reads
// it from its section of the file's "assets", writes it back and describes it in the schema.
// The scene loader, writer and schema only go through the registered kinds (see
// docs/architecture.md, "Adding an asset kind").
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

namespace keyhole {

class Asset;
struct JsonNode;

/// What an asset codec needs from the reader of a file.
class AssetReadContext {
public:
    virtual ~AssetReadContext() = default;
    /// Records a problem at a byte offset of the file; `pointer` is the value's JSON pointer.
    virtual void ProblemAt(size_t offset, const std::string& pointer, std::string message) = 0;
    /// An asset listed earlier in the file (sections are read in registration order), or
    /// nullptr.
    virtual std::shared_ptr<Asset> EarlierAsset(std::string_view id) const = 0;
    /// " — did you mean 'x'?" over the ids read so far, or empty.
    virtual std::string AssetSuggestion(const std::string& id) const = 0;

    void Problem(const JsonNode& at, const std::string& pointer, std::string message);
    /// Reports members of `object` not in `allowed` ("unknown member 'x' in a texture").
    void CheckMembers(const JsonNode& object, const std::string& pointer,
                      const std::vector<std::string>& allowed, const std::string& owner);
    /// Reads the optional "file" member: a relative path inside the scenes folder.
    bool ReadFile(const JsonNode& n, const std::string& pointer, std::string& path);
    /// Reads an optional member that is a number of at least 0.
    bool ReadNonNegative(const JsonNode& n, const char* key, const std::string& pointer, float& out);
    /// Reads an optional member that is a whole number of at least 0.
    bool ReadSize(const JsonNode& n, const char* key, const std::string& pointer, int& out);
};

/// What an asset codec needs from the writer of a file.
class AssetWriteContext {
public:
    virtual ~AssetWriteContext() = default;
    /// The id another asset is written under, or empty when it is not in the file.
    virtual std::string IdOf(const Asset& asset) const = 0;
};

/// One kind of asset. Codecs are registered in TypeRegistry::RegisterAssetKind.
class AssetCodec {
public:
    virtual ~AssetCodec() = default;
    /// The asset type's name (Asset::TypeName of what Read makes).
    virtual const char* TypeName() const = 0;
    /// The member of "assets" listing this kind ("textures").
    virtual const char* Section() const = 0;
    /// "a texture", for messages.
    virtual const char* Article() const = 0;
    /// Members besides "id" and "name".
    virtual std::vector<std::string> Members() const = 0;
    /// Makes the asset from its entry (its members already checked against Members);
    /// problems go to the context. Never returns nullptr.
    virtual std::shared_ptr<Asset> Read(const JsonNode& n, const std::string& pointer,
                                        AssetReadContext& context) const = 0;
    /// Writes the members besides "id" and "name" that differ from a new asset's.
    virtual void Write(const Asset& asset, nlohmann::ordered_json& out, AssetWriteContext& context) const = 0;
    /// Schemas of the members besides "id" and "name".
    virtual nlohmann::ordered_json MemberSchemas() const = 0;
};

/// Registers the engine's asset kinds: textures, materials, sounds and videos, in that order
/// (materials name textures).
class TypeRegistry;
void RegisterEngineAssetKinds(TypeRegistry& registry);

}  // namespace keyhole
