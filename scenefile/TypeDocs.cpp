#include "scenefile/TypeDocs.h"

#include <cstdio>
#include <sstream>

#include "engine/ArgumentCodec.h"
#include "engine/CallbackInfo.h"
#include "engine/Component.h"
#include "engine/Engine.h"
#include "engine/FieldCodec.h"
#include "engine/FieldInfo.h"
#include "engine/OperationInfo.h"
#include "engine/ProjectSettings.h"
#include "engine/Ref.h"
#include "engine/Scene.h"
#include "engine/TypeInfo.h"
#include "engine/TypeRegistry.h"
#include "engine/Value.h"

namespace keyhole {

using ojson = nlohmann::ordered_json;

namespace {

std::string Number(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string ElementKindText(const FieldInfo& f, FieldKind kind, const FieldCodec& codec) {
    switch (kind) {
        case FieldKind::Ref:
            return "reference to " + f.targetType;
        case FieldKind::Asset:
            return "asset id of " + f.targetType;
        case FieldKind::Enum: {
            std::string out = "enum:";
            for (size_t i = 0; i < f.enumNames.size(); ++i)
                out += (i ? ", " : " ") + f.enumNames[i];
            return out;
        }
        case FieldKind::Int:
        case FieldKind::Float:
            if (f.range)
                return std::string(codec.Name()) + " (" + Number(f.range->first) + " to " +
                       Number(f.range->second) + ")";
            if (f.authoringRange)
                return std::string(codec.Name()) + " (authored " + Number(f.authoringRange->first) + " to " +
                       Number(f.authoringRange->second) + ")";
            return codec.Name();
        default:
            return codec.Name();
    }
}

// A default as a scene file writes it, with nothing to name: references and assets are
// written as null, events as empty lists.
class DefaultsWriter : public FieldWriteContext {
public:
    explicit DefaultsWriter(const ProjectSettings& settings) : settings_(settings) {}
    ojson Reference(const FieldInfo&, const RefBase&) override { return nullptr; }
    std::string AssetId(const std::shared_ptr<Asset>&) override { return {}; }
    ojson Event(const FieldInfo&, const void*) override { return ojson::array(); }
    const ProjectSettings& Settings() const override { return settings_; }

private:
    const ProjectSettings& settings_;
};

std::string Anchor(const std::string& name) {
    std::string out;
    for (char c : name)
        out += static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    return out;
}

}  // namespace

std::string MarkdownCell(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '|')
            out += "\\|";
        else if (c == '\n')
            out += ' ';
        else
            out += c;
    }
    return out;
}

std::string FieldKindText(const FieldInfo& f) {
    if (f.kind == FieldKind::Event) {
        const std::string arg = ArgumentCodecOf(f.eventArg).Text();
        return f.eventArg == ValueKind::None ? "scene event" : "scene event (passes " + arg + ")";
    }
    const std::string area = f.IsTextArea() ? " (multi-line)" : "";
    if (f.kind == FieldKind::List)
        return "list of " + ElementKindText(f, f.elementKind, ElementCodecOf(f)) + area;
    return ElementKindText(f, f.kind, CodecOf(f)) + area;
}

std::string OperationText(const OperationInfo& op) {
    if (op.arg == ValueKind::None)
        return op.name + "()";
    if (op.arg == ValueKind::Object)
        return op.name + "(" + (op.argType.empty() ? std::string("SceneObject") : op.argType) + ")";
    return op.name + "(" + ValueKindName(op.arg) + ")";
}

namespace {
// The help text, with the frame and units of a vector or rotation after it.
std::string HelpWithUnits(const FieldInfo& f) {
    if (f.units.empty())
        return f.tooltip;
    if (!f.tooltip.empty())
        return f.tooltip + " (" + f.units + ")";
    std::string out = f.units;
    out[0] = static_cast<char>(out[0] >= 'a' && out[0] <= 'z' ? out[0] - 'a' + 'A' : out[0]);
    return out;
}
}  // namespace

std::string FieldDescription(const FieldInfo& f) {
    std::string out = HelpWithUnits(f);
    if (out.empty()) {
        out = FieldKindText(f);
        out[0] = static_cast<char>(out[0] >= 'a' && out[0] <= 'z' ? out[0] - 'a' + 'A' : out[0]);
        out += ".";
    }
    if (f.required)
        out += f.kind == FieldKind::List ? " Required: every entry must be set." : " Required: must be set.";
    return out;
}

TypeDefaults::TypeDefaults(const TypeRegistry& registry, const ProjectSettings& settings)
    : settings_(settings), engine_(std::make_unique<Engine>(&registry)) {}

TypeDefaults::~TypeDefaults() {
    instances_.clear();
    scene_.reset();
}

const Component* TypeDefaults::Instance(const TypeInfo& type) {
    if (auto it = instances_.find(type.name); it != instances_.end())
        return it->second;
    if (!scene_) {
        scene_ = std::make_unique<Scene>(*engine_, "defaults");
        object_ = &scene_->CreateObject("defaults");
    }
    const Component* c = type.isComponent && type.create ? type.create(*object_) : nullptr;
    instances_[type.name] = c;
    return c;
}

ojson TypeDefaults::Of(const TypeInfo& type, const FieldInfo& field) {
    const Component* c = Instance(type);
    if (!c)
        return nullptr;
    if (field.kind == FieldKind::Event)
        return ojson::array();
    DefaultsWriter writer(settings_);
    return CodecOf(field).Write(field, field.address(const_cast<Component*>(c)), writer);
}

std::string GenerateComponentDocs(const TypeRegistry& registry, const ProjectSettings& settings) {
    TypeDefaults defaults(registry, settings);
    std::ostringstream out;
    out << "# Component reference\n\n"
           "<!-- Generated by `keyhole docs` from the component registry; do not edit by hand. -->\n\n"
           "Every component type a scene file can use, with what it is for and everything a scene\n"
           "file sets on it. How to read an entry:\n\n"
           "- **A component in a scene file** is an object in an object's `\"components\"` list:\n"
           "  `{\"type\": \"LockableObject\", \"requiredKeyID\": \"CAB-1\", \"handleGrab\": "
           "\"Cabinet/Handle\"}`.\n"
           "  Fields left out keep the **default** shown (the value of a new component). A field whose\n"
           "  name is `type` or `fields` goes inside `\"fields\": {…}`. Every component also has `enabled`.\n"
           "- **Kind** says how a value is written: `bool`, `integer`, `number` (with its range when it\n"
           "  has one), `string`, `vector` `[x, y, z]`, `vector2` `[x, y]`, `rotation` (Euler degrees\n"
           "  `[x, y, z]` or a quaternion), `colour` (`[r, g, b, a]` or `\"#rrggbb\"`), `enum` (one of the\n"
           "  names listed), `layer mask` (a list of layer names, `\"Everything\"`, `\"Nothing\"` or the\n"
           "  bits), `tag` (a tag of the project), `reference to T` (the path of an object, "
           "`\"Room/Door\"`,\n"
           "  `\"#id\"`, or `\"Room/Door:T\"` for a component of that type; `null` for none), `asset id of "
           "T`\n"
           "  (the id of an asset in the file's `\"assets\"`), and `list of …`.\n"
           "- **Group** is the heading an editor shows the field under; **Help** is its help text.\n"
           "  *Required* references must be set: the component stops where it reads an empty one, and\n"
           "  `keyhole check` warns about it.\n"
           "- **Operations** are what scene events can call on the component: a listener\n"
           "  `{\"target\": \"Lamp\", \"operation\": \"Flip\"}` (with `\"argument\": …` for a fixed argument "
           "of the\n"
           "  kind shown, or `\"dynamic\": true` to pass the event's own value).\n"
           "- **Scene events** are the component's events that listeners are wired to, in the file, as\n"
           "  a field holding the list of listeners: `\"onClick\": [{\"target\": \"Door\", \"operation\": "
           "\"Open\"}]`.\n"
           "- **Code callbacks** are raised for code (and watched by playthroughs); scene files do not\n"
           "  wire them.\n"
           "- **Run-time state** is shown by playthroughs and inspectors but never set in a file.\n\n"
           "The file format itself is in [scene-format.md](scene-format.md); a room built step by step\n"
           "is in [tutorial.md](tutorial.md).\n\n";
    out << "## Types\n\n| Type | Purpose |\n|---|---|\n";
    for (const TypeInfo* t : registry.Types()) {
        if (t->isComponent)
            out << "| [" << t->name << "](#" << Anchor(t->name) << ") | " << MarkdownCell(t->purpose)
                << " |\n";
    }
    out << "\nObjects themselves (not components) are `"
        << "SceneObject` and `Transform`";
    if (const TypeInfo* so = registry.Find("SceneObject")) {
        out << "; operations of `SceneObject`:";
        for (const OperationInfo& op : so->operations)
            out << " `" << OperationText(op) << "`";
    }
    out << ".\n";
    for (const TypeInfo* t : registry.Types()) {
        if (!t->isComponent)
            continue;
        out << "\n## " << t->name << "\n\n" << t->purpose << "\n";
        if (!t->usage.empty())
            out << "\n" << t->usage << "\n";
        if (!t->base.empty())
            out << "\nBased on [" << t->base << "](#" << Anchor(t->base)
                << "): has its fields, operations and "
                << "callbacks too.\n";
        bool anyField = false;
        bool anyEvent = false;
        std::vector<const FieldInfo*> state;
        for (const FieldInfo& f : t->fields) {
            if (f.readOnly) {
                state.push_back(&f);
                continue;
            }
            if (f.kind == FieldKind::Event) {
                anyEvent = true;
                continue;
            }
            if (!anyField) {
                out << "\n| Field | Kind | Default | Group | Help |\n|---|---|---|---|---|\n";
                anyField = true;
            }
            out << "| `" << f.name << "` | " << MarkdownCell(FieldKindText(f)) << " | `"
                << MarkdownCell(defaults.Of(*t, f).dump()) << "` | " << MarkdownCell(f.group) << " | "
                << MarkdownCell(HelpWithUnits(f))
                << (f.required ? std::string(f.tooltip.empty() ? "" : " ") + "*Required.*" : "") << " |\n";
        }
        if (anyEvent) {
            out << "\n**Scene events:**\n\n";
            for (const FieldInfo& f : t->fields) {
                if (f.kind != FieldKind::Event || f.readOnly)
                    continue;
                out << "- `" << f.name << "` — " << FieldKindText(f);
                if (!f.group.empty())
                    out << ", group " << f.group;
                if (!f.tooltip.empty())
                    out << ": " << f.tooltip;
                out << "\n";
            }
        }
        if (!t->operations.empty()) {
            out << "\n**Operations:**";
            for (const OperationInfo& op : t->operations)
                out << " `" << OperationText(op) << "`";
            out << "\n";
        }
        if (!t->callbacks.empty()) {
            out << "\n**Code callbacks:**";
            for (const CallbackInfo& cb : t->callbacks)
                out << " `" << cb.name << "`";
            out << "\n";
        }
        if (!state.empty()) {
            out << "\n**Run-time state:**";
            for (const FieldInfo* f : state) {
                out << " `" << f->name << "` (" << FieldKindText(*f);
                // Vectors and rotations say their frame and units.
                if (!f->units.empty())
                    out << ", " << MarkdownCell(f->units);
                out << ")";
            }
            out << "\n";
        }
    }
    return out.str();
}

}  // namespace keyhole
