/*
 * Turns a built scene into Graphviz dot text showing which components call, refer to or fit which
 * others. The writer first gathers nodes and edges by walking component fields through the type
 * registry, then adds the key and plug matches, folds closed instances into single nodes, works
 * out what the focus leaves visible, and writes the text last. That order matters, because folding
 * rewrites the node and edge lists that the later steps read. The scene itself is only read,
 * although field access goes through const casts. A focus that names no object stops the work
 * before anything is gathered.
 */
#include "scenefile/WiringGraph.h"

#include <sstream>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "engine/ArgumentCodec.h"
#include "engine/CallInto.h"
#include "engine/ClosestName.h"
#include "engine/Connection.h"
#include "engine/FieldCodec.h"
#include "engine/JsonValues.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneEvent.h"
#include "engine/Signal.h"

namespace keyhole {

namespace {

// Makes text fit for a quoted dot string: `say "hi"` becomes `say \"hi\"`. Names come from the
// scene, so an unescaped quote would end the label early and break the whole graph.
std::string Escape(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        // A real line break becomes backslash and n, which dot draws as a new line; the multi-line
        // labels built in WriteCluster depend on this.
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

// Names from the root down, joined by slashes: a Lock under Door under Room gives
// "Room/Door/Lock". A root object's path is just its name.
std::string PathOf(const SceneObject& o) {
    std::string p = o.Name();
    for (const SceneObject* a = o.Parent(); a; a = a->Parent())
        p = a->Name() + "/" + p;
    return p;
}

// Maps a scene object, transform or component to the scene object it belongs to. Null gives null,
// since a dynamic_cast of null is null, and so does any other kind of object.
const SceneObject* OwnerOf(const EngineObject* t) {
    if (auto* so = dynamic_cast<const SceneObject*>(t))
        return so;
    if (auto* tr = dynamic_cast<const Transform*>(t))
        return &tr->Owner();
    if (auto* c = dynamic_cast<const Component*>(t))
        return &c->Owner();
    return nullptr;
}

// The listener must have an operation, because its argument type selects the codec; Visit skips
// listeners without one before calling this.
std::string ArgumentText(const PersistentListener& l) {
    if (l.dynamicArgument)
        return "(event value)";
    const std::string text =
        ArgumentCodecOf(l.operation->arg)
            .Format(l.fixed, [](const EngineObject* o) -> nlohmann::ordered_json {
                // An object argument is written as the path of its scene object, so a component
                // argument reads the same as its owner. No owner gives JSON null.
                const SceneObject* owner = OwnerOf(o);
                return owner ? nlohmann::ordered_json(PathOf(*owner)) : nlohmann::ordered_json(nullptr);
            });
    return text.empty() ? "" : "(" + text + ")";
}

// A key and a lock, or a plug and a socket, that fit: the two carry the same identifier.
struct Fit {
    const char* fromType;
    const char* fromField;
    const char* toType;
    const char* toField;
    const char* what;
};

// Types and fields are named as text and matched at run time, so the compiler does not notice when
// one is renamed. A new pair that fits by a shared identifier needs just a row here.
constexpr Fit kFits[] = {
    {"VRKey", "keyID", "LockableObject", "requiredKeyID", "key"},
    {"VRKey", "keyID", "VRLockableDrawer", "requiredKeyID", "key"},
    {"PlugID", "plugID", "SocketPuzzleSlot", "correctPlugID", "plug"},
};

// Holds references to the scene, registry and options, which must outlive it. One writer serves
// one Run: nodes and edges pile up in its members, so a second Run would add the edges again.
class GraphWriter {
public:
    GraphWriter(const Scene& scene, const TypeRegistry& registry, const WiringGraphOptions& options)
        : scene_(scene), registry_(registry), options_(options) {}

    std::string Run() {
        for (const auto& o : scene_.Objects()) {
            if (!o)
                continue;
            for (const auto& c : o->Components())
                Visit(*c);
        }
        // Fits come before closing, so that a key inside a closed instance also has its edge led
        // to the instance's box.
        AddFits();
        CloseInstances();
        const std::unordered_set<const EngineObject*> shown = Shown();
        std::ostringstream out;
        out << "digraph \"" << Escape(scene_.Name()) << "\" {\n";
        // Edge labels are laid out with the graph (plain labels, not xlabels placed afterwards),
        // so dot keeps them off nodes and off the clusters' titles; titles sit top left.
        out << "  rankdir=LR;\n"
               "  graph [fontname=\"Helvetica\", fontsize=12, labeljust=l, labelloc=t];\n"
               "  node [shape=box, style=rounded, fontname=\"Helvetica\"];\n"
               "  edge [fontname=\"Helvetica\", fontsize=10];\n";
        // Objects nested by parent: a cluster per object that has nodes or holds objects that do.
        std::unordered_map<const SceneObject*, std::vector<const EngineObject*>> byObject;
        // Objects that need a cluster: the owners of shown nodes and all their ancestors, so that
        // nesting is complete from the root down.
        std::unordered_set<const SceneObject*> needed;
        for (const EngineObject* n : nodeOrder_) {
            if (!shown.count(n))
                continue;
            const SceneObject* o = OwnerOf(n);
            byObject[o].push_back(n);
            // The climb stops at the first ancestor already present, because whoever inserted it
            // also inserted everything above it. After Room/Door/Lock, a node in Room/Door/Handle
            // adds Handle and stops at Door.
            for (const SceneObject* a = o; a && needed.insert(a).second; a = a->Parent()) {
            }
        }
        // One counter shared by the whole recursion, so cluster names stay unique across different
        // roots.
        size_t cluster = 0;
        for (const auto& o : scene_.Objects()) {
            if (o && !o->Parent() && needed.count(o.get()))
                WriteCluster(*o, byObject, needed, 1, cluster, out);
        }
        // Both ends must be shown; otherwise dot would create a bare node from an identifier that
        // no cluster declared.
        for (const Edge& e : edges_) {
            if (!shown.count(e.from) || !shown.count(e.to))
                continue;
            out << "  " << nodes_[e.from] << " -> " << nodes_[e.to] << " [label=\"" << Escape(e.label) << "\""
                << e.style << "];\n";
        }
        out << "}\n";
        return out.str();
    }

    /// Empty when the focus names an object of the scene, else a sentence saying it does not.
    std::string FocusProblem() const {
        // The paths are gathered just for the failure case, to offer close matches to what was
        // typed.
        if (options_.focus.empty() || FocusObject())
            return {};
        std::vector<std::string> paths;
        for (const auto& o : scene_.Objects()) {
            if (o)
                paths.push_back(PathOf(*o));
        }
        return "no object '" + options_.focus + "' in the scene" + DidYouMean(options_.focus, paths);
    }

private:
    struct Edge {
        const EngineObject* from;
        const EngineObject* to;
        std::string label;
        std::string style;
    };

    // The object itself counts too, so each cluster below a template is greyed as well as the
    // template's own.
    static bool IsInTemplate(const SceneObject& o) {
        for (const SceneObject* a = &o; a; a = a->Parent()) {
            if (a->IsTemplate())
                return true;
        }
        return false;
    }

    // The object --focus names: by path, else by a name only one object has.
    const SceneObject* FocusObject() const {
        const SceneObject* byName = nullptr;
        size_t named = 0;
        for (const auto& o : scene_.Objects()) {
            if (!o)
                continue;
            // A full path wins at once, even after a name match. With a root Lock and a Door/Lock,
            // the focus "Lock" means the root, whose path is exactly that.
            if (PathOf(*o) == options_.focus)
                return o.get();
            if (o->Name() == options_.focus) {
                byName = o.get();
                ++named;
            }
        }
        // Two objects sharing the name leave the choice open, so neither is taken and the caller
        // reports a problem.
        return named == 1 ? byName : nullptr;
    }

    // The nodes drawn: all of them, or with a focus, the focus object's (and its
    // descendants') and those joined to them by an edge.
    std::unordered_set<const EngineObject*> Shown() const {
        // Works on the node and edge lists as they are after closing, so with a focus a closed
        // instance is kept or dropped as one node.
        std::unordered_set<const EngineObject*> out;
        const SceneObject* focus = options_.focus.empty() ? nullptr : FocusObject();
        if (!focus) {
            out.insert(nodeOrder_.begin(), nodeOrder_.end());
            return out;
        }
        auto inFocus = [focus](const EngineObject* n) {
            for (const SceneObject* a = OwnerOf(n); a; a = a->Parent()) {
                if (a == focus)
                    return true;
            }
            return false;
        };
        for (const EngineObject* n : nodeOrder_) {
            if (inFocus(n))
                out.insert(n);
        }
        // Neighbours are one edge away and no further: with A → B → C and the focus on A, B is
        // shown and C is not. Edges from B to other shown nodes are still drawn.
        for (const Edge& e : edges_) {
            if (inFocus(e.from) || inFocus(e.to)) {
                out.insert(e.from);
                out.insert(e.to);
            }
        }
        return out;
    }

    // Writes one object's cluster, its own nodes first, then its children's clusters inside it.
    // Graphviz draws a subgraph as a box when its name begins with "cluster".
    void WriteCluster(const SceneObject& o,
                      std::unordered_map<const SceneObject*, std::vector<const EngineObject*>>& byObject,
                      const std::unordered_set<const SceneObject*>& needed, int depth, size_t& cluster,
                      std::ostringstream& out) {
        const std::string indent(static_cast<size_t>(depth) * 2, ' ');
        out << indent << "subgraph cluster_" << cluster++ << " {\n";
        out << indent << "  label=\"" << Escape(o.Name()) << "\";\n";
        if (IsInTemplate(o))
            out << indent << "  style=filled; color=lightgrey;\n";
        // Indexing adds an empty list for an object that is needed just as an ancestor, which is
        // why the map is not const.
        for (const EngineObject* n : byObject[&o]) {
            std::string label = n == &o ? "(object)" : n->TypeName();
            if (auto closed = closed_.find(&o); n == &o && closed != closed_.end())
                label = "instance of " + closed->second + "\n(--open '" + PathOf(o) + "' draws its inside)";
            // Code callbacks have no wiring in the file: they are listed on their component.
            if (const TypeInfo* t = n == &o ? nullptr : registry_.Find(n->TypeName())) {
                for (const CallbackInfo& cb : t->callbacks)
                    label += "\n" + cb.name + " (code callback)";
            }
            out << indent << "  " << nodes_[n] << " [label=\"" << Escape(label) << "\"];\n";
        }
        // Children whose subtree holds no shown node are skipped, so no empty boxes appear.
        for (const Transform* child : o.GetTransform().Children()) {
            if (needed.count(&child->Owner()))
                WriteCluster(child->Owner(), byObject, needed, depth + 1, cluster, out);
        }
        out << indent << "}\n";
    }

    // The closed instance outermost around `n`'s object, drawn in its place; else `n`.
    const EngineObject* Collapsed(const EngineObject* n) const {
        // The climb goes on to the root, and the last match wins. With Room and Room/Cabinet both
        // closed, a lock in Cabinet becomes Room; with Room opened, it becomes Cabinet.
        const EngineObject* out = n;
        for (const SceneObject* a = OwnerOf(n); a; a = a->Parent()) {
            if (closed_.count(a))
                out = a;
        }
        return out;
    }

    bool IsOpened(const SceneObject& o) const {
        // A name opens every instance that bears it, while a path is more exact. Opening an inner
        // instance shows nothing while one around it stays closed, since Collapsed takes the
        // outermost.
        for (const std::string& name : options_.open) {
            if (name == "*" || name == PathOf(o) || name == o.Name())
                return true;
        }
        return false;
    }

    // Each instance not opened becomes one node: what is inside it is drawn as the instance,
    // and edges that stay inside it are left out.
    void CloseInstances() {
        // From here on closed_ holds just the instances drawn as a box. When there are none, the
        // gathered lists stay as they are.
        for (const auto& [object, file] : options_.instances) {
            if (!IsOpened(*object))
                closed_[object] = file;
        }
        if (closed_.empty())
            return;
        std::vector<const EngineObject*> order;
        std::unordered_set<const EngineObject*> seen;
        for (const EngineObject* n : nodeOrder_) {
            const EngineObject* c = Collapsed(n);
            // The instance object may never have been an edge's target and so have no identifier
            // yet. Entries are not removed from nodes_, so its size plus one is always a fresh
            // number.
            if (!nodes_.count(c))
                nodes_[c] = "n" + std::to_string(nodes_.size() + 1);
            // Several components of one instance fold to the same node, which is listed once, at
            // the place of the first.
            if (seen.insert(c).second)
                order.push_back(c);
        }
        nodeOrder_ = std::move(order);
        std::vector<Edge> edges;
        for (Edge e : edges_) {
            const EngineObject* from = Collapsed(e.from);
            const EngineObject* to = Collapsed(e.to);
            // Drops an edge whose ends met through folding. A component that refers to itself
            // outside any closed instance keeps its loop, because neither end moved.
            if (from == to && (from != e.from || to != e.to))
                continue;
            e.from = from;
            e.to = to;
            edges.push_back(std::move(e));
        }
        edges_ = std::move(edges);
    }

    // Returns the object's identifier, creating it on first use: n1, n2 and so on. This is what
    // makes an object take part in the graph.
    const std::string& Node(const EngineObject* o) {
        auto it = nodes_.find(o);
        if (it != nodes_.end())
            return it->second;
        nodeOrder_.push_back(o);
        return nodes_[o] = "n" + std::to_string(nodes_.size() + 1);
    }

    void AddEdge(const EngineObject* from, const EngineObject* to, const std::string& label,
                 std::string style) {
        // Transforms are drawn as their objects.
        if (auto* tr = dynamic_cast<const Transform*>(to))
            to = &tr->Owner();
        // Both ends are registered before the edge is stored, so Run can look up an identifier for
        // whatever an edge names. Parallel edges are kept: two listeners on one target give two
        // arrows.
        Node(from);
        Node(to);
        edges_.push_back({from, to, label, std::move(style)});
    }

    // Reads a string field by name through reflection. An unregistered type, an unknown field or a
    // field of another kind gives an empty string. The const cast is there for the accessor's
    // signature; the value is copied out.
    std::string StringField(const Component& c, const char* name) const {
        const TypeInfo* type = registry_.TypeOf(c);
        const FieldInfo* f = type ? type->FindField(name) : nullptr;
        if (!f || f->kind != FieldKind::String)
            return {};
        return *static_cast<const std::string*>(f->address(const_cast<Component*>(&c)));
    }

    // A dashed, coloured edge from each key (plug) to each lock (socket) it fits, labelled
    // with the identifier they share.
    void AddFits() {
        for (const Fit& fit : kFits) {
            std::vector<const Component*> from, to;
            for (const auto& o : scene_.Objects()) {
                if (!o)
                    continue;
                for (const auto& c : o->Components()) {
                    if (registry_.IsA(c->TypeName(), fit.fromType))
                        from.push_back(c.get());
                    // The receiving side is compared by exact type name, unlike the carrying side
                    // above, so a type matches just the rows that spell it out.
                    if (c->TypeName() == std::string_view(fit.toType))
                        to.push_back(c.get());
                }
            }
            // Every carrier is tried against every receiver, so one key that fits three drawers
            // gets three edges.
            for (const Component* a : from) {
                for (const Component* b : to) {
                    const std::string id = StringField(*a, fit.fromField);
                    if (id == StringField(*b, fit.toField))
                        AddEdge(a, b, std::string(fit.what) + " \"" + id + "\"",
                                ", style=dashed, color=\"#2e7d32\", fontcolor=\"#2e7d32\", penwidth=1.5");
                }
            }
        }
    }

    // A reference the component finds on its own object when it is created (run-time state, so
    // empty in a scene that was only built): the one component of the field's type beside it.
    const Component* FoundOnOwnObject(const Component& c, const FieldInfo& f, void* slot) const {
        // A reference to any component (who claimed a sound) is not one looked up by its type.
        if (!f.readOnly || f.kind != FieldKind::Ref || f.targetType == "Component" ||
            static_cast<const RefBase*>(slot)->TryGetBase())
            return nullptr;
        // Reached when the field is a read-only reference to a specific type and is still empty; a
        // reference already set is left to the ordinary dashed edge in Visit.
        const Component* found = nullptr;
        for (const auto& other : c.Owner().Components()) {
            if (other.get() == &c || !registry_.IsA(other->TypeName(), f.targetType))
                continue;
            if (found)
                return nullptr;  // two of that type: which one it takes is not known here
            found = other.get();
        }
        return found;
    }

    void Visit(const Component& c) {
        // Components of a type the registry does not know are left out, since their fields cannot
        // be listed.
        const TypeInfo* type = registry_.TypeOf(c);
        if (!type)
            return;
        void* self = const_cast<Component*>(&c);
        // Callbacks earn a component its node even when no edge touches it, so that they are still
        // listed in the graph.
        if (!type->callbacks.empty())
            Node(&c);
        for (const FieldInfo& f : type->fields) {
            void* slot = f.address(self);
            if (f.kind == FieldKind::Event) {
                for (const PersistentListener& l :
                     static_cast<SceneEventBase*>(slot)->PersistentListeners()) {
                    // A listener with no live target or no operation has nothing to point at and
                    // draws no edge.
                    const EngineObject* t = l.target.TryGetBase();
                    if (!t || !l.operation)
                        continue;
                    AddEdge(&c, t, f.name + " → " + l.operation->name + ArgumentText(l), "");
                }
            } else if (f.kind == FieldKind::String && f.name.size() > 3 && f.name.ends_with("Tag")) {
                // A tag a component asks for ("requiredTag"): a dotted edge to every object
                // that carries it.
                const std::string& tag = *static_cast<const std::string*>(slot);
                // No tag asked for means no edges, rather than one to each object whose tag is
                // also unset.
                if (tag.empty())
                    continue;
                for (const auto& o : scene_.Objects()) {
                    if (o && o->CompareTag(tag))
                        AddEdge(&c, o.get(), "tag \"" + tag + "\"",
                                ", style=dotted, color=\"#1565c0\", fontcolor=\"#1565c0\"");
                }
            } else if (const Component* found = FoundOnOwnObject(c, f, slot)) {
                AddEdge(&c, found, f.name, ", style=dotted, color=\"#616161\", fontcolor=\"#616161\"");
            } else {
                // The remaining kinds go to their codec, which reports the references a field
                // holds, each with its own label. Unset ones draw nothing.
                CodecOf(f).VisitReferences(f, slot, f.name,
                                           [&](const RefBase& ref, const std::string& label) {
                                               if (const EngineObject* t = ref.TryGetBase())
                                                   AddEdge(&c, t, label, ", style=dashed");
                                           });
            }
        }
    }

    const Scene& scene_;
    const TypeRegistry& registry_;
    const WiringGraphOptions& options_;
    // Identifier of each node by object. Hash order is arbitrary, so this map is used for lookup
    // and never walked to write output.
    std::unordered_map<const EngineObject*, std::string> nodes_;
    // Nodes in the order they were first met, which keeps the order of boxes in the text tied to
    // the scene's order rather than to hashing.
    std::vector<const EngineObject*> nodeOrder_;
    std::vector<Edge> edges_;
    // Closed instance to the file it comes from; empty until CloseInstances runs.
    std::unordered_map<const SceneObject*, std::string> closed_;
};

}  // namespace

// The temporary options live until the call returns, which is long enough for the writer that
// refers to them.
std::string WriteWiringGraph(const Scene& scene, const TypeRegistry& registry) {
    return WriteWiringGraph(scene, registry, WiringGraphOptions{});
}

// The problem text is set on success too, to empty, so a caller may reuse one string. A caller
// that passes no pointer can still tell failure by the empty result, since a written graph has at
// least its header.
std::string WriteWiringGraph(const Scene& scene, const TypeRegistry& registry,
                             const WiringGraphOptions& options, std::string* problem) {
    GraphWriter writer(scene, registry, options);
    const std::string focusProblem = writer.FocusProblem();
    if (problem)
        *problem = focusProblem;
    if (!focusProblem.empty())
        return {};
    return writer.Run();
}

}  // namespace keyhole
