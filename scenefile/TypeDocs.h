#pragma once
// What the registry says about types, in words: each field's kind as text, its default
// value as a scene file writes it, and the component reference (docs/components.md) that
// `keyhole docs` generates. The schema's descriptions and defaults come from here too.
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

namespace keyhole {

class Component;
class Engine;
class Scene;
class SceneObject;
class TypeRegistry;
struct FieldInfo;
struct OperationInfo;
struct ProjectSettings;
struct TypeInfo;

/// "bool", "reference to SocketInteractor", "list of reference to FuseBoxSlot", "enum:
/// Linear, Smooth", "scene event (float)", "asset id of SoundClip".
std::string FieldKindText(const FieldInfo& field);
/// "Toggle()", "SetVolume(float)", "Spawn(SceneObject)".
std::string OperationText(const OperationInfo& op);
/// The field's help: its tooltip, else a sentence made from its kind; " Required: …" is
/// added for required fields.
std::string FieldDescription(const FieldInfo& field);

/// The default value of every field: the value of a freshly constructed component of the
/// type, written as a scene file holds it (references and assets as null, events as []).
class TypeDefaults {
public:
    TypeDefaults(const TypeRegistry& registry, const ProjectSettings& settings);
    ~TypeDefaults();
    /// The default of `field` of `type`; null when the type cannot be constructed.
    nlohmann::ordered_json Of(const TypeInfo& type, const FieldInfo& field);

private:
    const Component* Instance(const TypeInfo& type);
    const ProjectSettings& settings_;
    std::unique_ptr<Engine> engine_;
    std::unique_ptr<Scene> scene_;
    SceneObject* object_ = nullptr;
    std::map<std::string, const Component*> instances_;
};

/// `text` as one cell of a Markdown table: bars escaped, line breaks as spaces.
std::string MarkdownCell(const std::string& text);

/// The component reference in Markdown: an introduction on how to read it, then every
/// component type (by layer, in registration order) with its purpose, base, fields (kind,
/// default, group, help), operations with their arguments, scene events and code callbacks.
std::string GenerateComponentDocs(const TypeRegistry& registry, const ProjectSettings& settings);

}  // namespace keyhole
