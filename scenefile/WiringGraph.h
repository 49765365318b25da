#pragma once
// A scene's wiring as a Graphviz dot graph.
#include <string>

namespace keyhole {

class Scene;
class TypeRegistry;

/// Dot text of a digraph: a node for each component (labelled with its object's path and
/// type) or object that takes part in wiring; a solid edge from a component to the target
/// of each scene-event listener ("onClick → UnlockDoor"), and a dashed edge for each set
/// reference field ("lock"). Templates are drawn too, in a grey cluster.
std::string WriteWiringGraph(const Scene& scene, const TypeRegistry& registry);

}  // namespace keyhole
