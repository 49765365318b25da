#pragma once
// Field codecs: each kind of field value (bool, number, vector, reference, asset, list, ...)
// has exactly one codec that reads it from a scene file (naming the place of every problem),
// writes it back, describes it in the JSON schema and shows it to playthroughs and
// inspectors (as JSON and as text). The scene loader, the writer, the schema, the scene
// query and the wiring graph all go through the codec a field was described with, so a new
// kind is one codec (see docs/architecture.md, "Adding a field kind").
#include <functional>
#include <memory>
#include <nlohmann/json_fwd.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "engine/ClosestName.h"

namespace keyhole {

struct FieldInfo;
struct JsonNode;
struct ProjectSettings;
class EngineObject;
class RefBase;
class Asset;
enum class FieldKind;

/// What a codec needs from the reader of a file: problem reporting and name resolution.
class FieldReadContext {
public:
    virtual ~FieldReadContext() = default;
    /// Records a problem at the place of `at`; `pointer` is the JSON pointer of the value.
    virtual void Problem(const JsonNode& at, const std::string& pointer, std::string message) = 0;
    /// The object a reference text names that `field` accepts; reports the problem and
    /// returns nullptr when there is none. `what` names the value in messages.
    virtual EngineObject* ResolveReference(const JsonNode& n, const std::string& pointer,
                                           const std::string& what, const FieldInfo& field) = 0;
    /// The asset with this id; reports the problem and returns nullptr when there is none.
    virtual std::shared_ptr<Asset> FindAsset(const JsonNode& n, const std::string& pointer,
                                             const std::string& what) = 0;
    /// Reads the persistent listeners of a scene event (`slot` is its SceneEventBase).
    virtual void ReadEvent(const FieldInfo& field, void* slot, const JsonNode& n,
                           const std::string& pointer) = 0;
    /// Layer and tag names.
    virtual const ProjectSettings& Settings() const = 0;
};

/// What a codec needs from the writer of a file: names for objects and assets.
class FieldWriteContext {
public:
    virtual ~FieldWriteContext() = default;
    /// The reference text of a target ("Room/Door", "#id", "Room/Door:DoorLock"), or null.
    virtual nlohmann::ordered_json Reference(const FieldInfo& field, const RefBase& ref) = 0;
    /// The id the asset is written under (a new one is made for an asset the file lacks).
    virtual std::string AssetId(const std::shared_ptr<Asset>& asset) = 0;
    /// The persistent listeners of a scene event as a list.
    virtual nlohmann::ordered_json Event(const FieldInfo& field, const void* slot) = 0;
    /// Layer and tag names.
    virtual const ProjectSettings& Settings() const = 0;
};

/// Receives each reference a value holds, with its label ("partner", "spawns[1]").
using ReferenceVisitor = std::function<void(const RefBase& ref, const std::string& label)>;

/// One kind of field value. Codecs are stateless singletons; `field` carries the hints
/// (range, enum names, target type) and the typed accessors, `slot` is the value's address.
class FieldCodec {
public:
    virtual ~FieldCodec() = default;
    /// Kind name for the schema ("x-kind") and messages: "bool", "vector", "reference", ...
    virtual const char* Name() const = 0;
    /// What a mismatching value is told it should be: "a bool", "a vector [x, y, z]".
    virtual std::string Expected(const FieldInfo& field) const = 0;
    /// Reads `n` into `slot`; a problem is reported (and the slot left alone) on bad input.
    /// `what` names the value in messages ("field 'speed'", "element 2 of field 'steps'").
    virtual void Read(const FieldInfo& field, void* slot, const JsonNode& n, const std::string& pointer,
                      const std::string& what, FieldReadContext& context) const = 0;
    /// The value as the scene file holds it; reading it back gives the same value.
    virtual nlohmann::ordered_json Write(const FieldInfo& field, const void* slot,
                                         FieldWriteContext& context) const = 0;
    /// JSON schema of the value.
    virtual nlohmann::ordered_json Schema(const FieldInfo& field) const = 0;
    /// The value as playthrough expectations compare it and an inspector shows it (vectors
    /// and colours as number lists, references as object paths, assets by name).
    virtual nlohmann::json Inspect(const FieldInfo& field, const void* slot) const = 0;
    /// Calls `visit` for every object reference the value holds (none by default; scene
    /// events' listeners are wiring, not references). `label` names the value.
    virtual void VisitReferences(const FieldInfo& field, const void* slot, const std::string& label,
                                 const ReferenceVisitor& visit) const;
};

/// Specialise for a value type that has a codec of its own (a field kind outside the
/// built-in ones): `static const FieldCodec& Get();`. Its fields get FieldKind::Value.
template <class E>
struct FieldCodecFor {};

/// The codec of a built-in kind.
const FieldCodec& BuiltinCodec(FieldKind kind);
/// The codec a field was described with (for lists: of the whole list).
const FieldCodec& CodecOf(const FieldInfo& field);
/// The codec of a list field's elements (the field's own codec for other fields).
const FieldCodec& ElementCodecOf(const FieldInfo& field);

/// The field's value as one line of text for an inspector (Inspect, as compact JSON).
std::string FormatField(const FieldInfo& field, const void* slot);
/// Parses text an inspector was given (scene-file JSON of the value) into the field;
/// problems go to the context. Returns false when the text is not JSON or a problem arose.
bool ParseField(const FieldInfo& field, void* slot, std::string_view text, FieldReadContext& context);

// Message helpers shared by the codecs and the readers of files.

/// "'name'".
std::string Quoted(std::string_view s);
/// "a, b, c".
std::string JoinNames(const std::vector<std::string>& names);
/// JSON pointer of a member or an element below `pointer`.
std::string PointerChild(const std::string& pointer, std::string_view token);
std::string PointerChild(const std::string& pointer, size_t index);

}  // namespace keyhole
