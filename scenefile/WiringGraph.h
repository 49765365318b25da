#pragma once
// A scene's wiring as a Graphviz dot graph.
#include <map>
#include <string>
#include <vector>

namespace keyhole {

class Scene;
class SceneObject;
class TypeRegistry;

struct WiringGraphOptions {
    /// An object's path (or a name only one object has): draw only what connects to it and
    /// to the objects below it. Empty: the whole scene.
    std::string focus;
    /// Objects that instance another file's object tree, each with the file: each is drawn as
    /// one box, its inside hidden and its edges leading to the box, unless it is opened.
    std::map<const SceneObject*, std::string> instances;
    /// Instances drawn open, by path or name ("*": every one).
    std::vector<std::string> open;
};

/// Dot text of a digraph: a node for each component (labelled with its type and the code
/// callbacks it offers) or object that takes part in wiring, inside clusters nested like the
/// objects (titled with the object's name; templates in grey); a solid edge from a component
/// to the target of each scene-event listener ("onClick → UnlockDoor"), a dashed edge for
/// each set reference field ("lock"), a dotted grey edge for each reference a component finds
/// on its own object when it is created (a DoorUnlockListener's "door": the one DoorLock beside
/// it), and a dashed green edge from each key to each lock it
/// fits and from each plug to each socket it fits (`key "CAB-1"`). Edge labels are laid out
/// with the graph, so they keep off nodes and cluster titles.
std::string WriteWiringGraph(const Scene& scene, const TypeRegistry& registry);
/// The same with options; a focus that names no object gives "" and the reason in `problem`.
std::string WriteWiringGraph(const Scene& scene, const TypeRegistry& registry,
                             const WiringGraphOptions& options, std::string* problem = nullptr);

}  // namespace keyhole
