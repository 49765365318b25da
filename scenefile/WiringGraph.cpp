#include "scenefile/WiringGraph.h"

#include <sstream>
#include <unordered_map>
#include <vector>

#include "engine/ArgumentCodec.h"
#include "engine/CallInto.h"
#include "engine/Connection.h"
#include "engine/FieldCodec.h"
#include "engine/JsonValues.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole {

namespace {

std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

std::string PathOf(const SceneObject& o) {
    std::string p = o.Name();
    for (const SceneObject* a = o.Parent(); a; a = a->Parent())
        p = a->Name() + "/" + p;
    return p;
}

const SceneObject* OwnerOf(const EngineObject* t) {
    if (auto* so = dynamic_cast<const SceneObject*>(t))
        return so;
    if (auto* tr = dynamic_cast<const Transform*>(t))
        return &tr->Owner();
    if (auto* c = dynamic_cast<const Component*>(t))
        return &c->Owner();
    return nullptr;
}

std::string ArgumentText(const PersistentListener& l) {
    if (l.dynamicArgument)
        return "(event value)";
    const std::string text =
        ArgumentCodecOf(l.operation->arg)
            .Format(l.fixed, [](const EngineObject* o) -> nlohmann::ordered_json {
                const SceneObject* owner = OwnerOf(o);
                return owner ? nlohmann::ordered_json(PathOf(*owner)) : nlohmann::ordered_json(nullptr);
            });
    return text.empty() ? "" : "(" + text + ")";
}

class GraphWriter {
public:
    GraphWriter(const Scene& scene, const TypeRegistry& registry) : scene_(scene), registry_(registry) {}

    std::string Run() {
        for (const auto& o : scene_.Objects()) {
            if (!o)
                continue;
            for (const auto& c : o->Components())
                Visit(*c);
        }
        std::ostringstream out;
        out << "digraph \"" << Escape(scene_.Name()) << "\" {\n";
        out << "  rankdir=LR;\n  node [shape=box, style=rounded, fontname=\"Helvetica\"];\n"
               "  edge [fontname=\"Helvetica\", fontsize=10];\n";
        // Nodes grouped by object, one cluster per object.
        std::vector<const SceneObject*> order;
        std::unordered_map<const SceneObject*, std::vector<const EngineObject*>> byObject;
        for (const EngineObject* n : nodeOrder_) {
            const SceneObject* o = OwnerOf(n);
            if (!byObject.count(o))
                order.push_back(o);
            byObject[o].push_back(n);
        }
        size_t cluster = 0;
        for (const SceneObject* o : order) {
            out << "  subgraph cluster_" << cluster++ << " {\n";
            out << "    label=\"" << Escape(PathOf(*o)) << "\";\n";
            if (IsInTemplate(*o))
                out << "    style=filled; color=lightgrey;\n";
            for (const EngineObject* n : byObject[o]) {
                std::string label = n == o ? "(object)" : n->TypeName();
                // Code callbacks have no wiring in the file: they are listed on their component.
                if (const TypeInfo* t = n == o ? nullptr : registry_.Find(n->TypeName())) {
                    for (const CallbackInfo& cb : t->callbacks)
                        label += "\n" + cb.name + " (code callback)";
                }
                out << "    " << nodes_[n] << " [label=\"" << Escape(label) << "\"];\n";
            }
            out << "  }\n";
        }
        for (const std::string& e : edges_)
            out << "  " << e << "\n";
        out << "}\n";
        return out.str();
    }

private:
    static bool IsInTemplate(const SceneObject& o) {
        for (const SceneObject* a = &o; a; a = a->Parent()) {
            if (a->IsTemplate())
                return true;
        }
        return false;
    }

    const std::string& Node(const EngineObject* o) {
        auto it = nodes_.find(o);
        if (it != nodes_.end())
            return it->second;
        nodeOrder_.push_back(o);
        return nodes_[o] = "n" + std::to_string(nodes_.size() + 1);
    }

    void Edge(const EngineObject* from, const EngineObject* to, const std::string& label, bool dashed) {
        // Transforms are drawn as their objects.
        if (auto* tr = dynamic_cast<const Transform*>(to))
            to = &tr->Owner();
        const std::string a = Node(from);
        const std::string b = Node(to);
        edges_.push_back(a + " -> " + b + " [label=\"" + Escape(label) + "\"" +
                         (dashed ? ", style=dashed" : "") + "];");
    }

    void Visit(const Component& c) {
        const TypeInfo* type = registry_.TypeOf(c);
        if (!type)
            return;
        void* self = const_cast<Component*>(&c);
        if (!type->callbacks.empty())
            Node(&c);
        for (const FieldInfo& f : type->fields) {
            void* slot = f.address(self);
            if (f.kind == FieldKind::Event) {
                for (const PersistentListener& l :
                     static_cast<SceneEventBase*>(slot)->PersistentListeners()) {
                    const EngineObject* t = l.target.TryGetBase();
                    if (!t || !l.operation)
                        continue;
                    Edge(&c, t, f.name + " → " + l.operation->name + ArgumentText(l), false);
                }
            } else {
                CodecOf(f).VisitReferences(f, slot, f.name,
                                           [&](const RefBase& ref, const std::string& label) {
                                               if (const EngineObject* t = ref.TryGetBase())
                                                   Edge(&c, t, label, true);
                                           });
            }
        }
    }

    const Scene& scene_;
    const TypeRegistry& registry_;
    std::unordered_map<const EngineObject*, std::string> nodes_;
    std::vector<const EngineObject*> nodeOrder_;
    std::vector<std::string> edges_;
};

}  // namespace

std::string WriteWiringGraph(const Scene& scene, const TypeRegistry& registry) {
    return GraphWriter(scene, registry).Run();
}

}  // namespace keyhole
