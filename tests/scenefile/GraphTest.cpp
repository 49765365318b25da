/*
 * Builds scenes, writes them out as Graphviz DOT text and checks that text by searching for
 * fragments. One test loads the workshop scene and looks at how objects nest, how event and
 * reference edges are labelled, and that edges join declared nodes. The other builds a one-object
 * scene in which a code callback has to appear in the node's own label. The scenes are built but
 * not finished, so the graph is drawn from the loaded wiring without running a component.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <regex>

#include "scenefile/WiringGraph.h"
#include "tests/scenefile/SceneFixture.h"

namespace keyhole::test {
namespace {

class GraphTest : public SceneFileTest {};

TEST_F(GraphTest, DrawsEventsIntoOperationsAndReferencesBetweenComponents) {
    SceneBuild b = BuildSceneFile(engine, DataDir() / "workshop.scene.json");
    ASSERT_TRUE(b.Ok());
    const std::string dot = WriteWiringGraph(*b.scene, registry);
    // Searching backwards from position 0 can match at the start alone, so this checks how the
    // text begins.
    EXPECT_EQ(dot.rfind("digraph \"workshop\" {", 0), 0u) << dot;
    // Objects nest like the scene: Door's cluster inside Room's.
    const size_t room = dot.find("label=\"Room\";");
    const size_t door = dot.find("label=\"Door\";");
    ASSERT_NE(room, std::string::npos) << dot;
    ASSERT_NE(door, std::string::npos) << dot;
    EXPECT_LT(room, door);
    // A nested cluster carries the object's own name, not its full path.
    EXPECT_EQ(dot.find("label=\"Room/Door\""), std::string::npos) << dot;
    EXPECT_NE(dot.find("label=\"onOpen → Play\""), std::string::npos) << dot;
    // A fixed argument appears in the brackets; one passed on from the event appears as "event
    // value", as in the next check.
    EXPECT_NE(dot.find("label=\"onOpen → SetActive(false)\""), std::string::npos) << dot;
    EXPECT_NE(dot.find("label=\"onValue → SetVolume(event value)\""), std::string::npos) << dot;
    EXPECT_NE(dot.find("label=\"onClick → Open\""), std::string::npos) << dot;
    EXPECT_NE(dot.find("label=\"partner\", style=dashed"), std::string::npos) << dot;
    EXPECT_NE(dot.find("label=\"spawns[1]\", style=dashed"), std::string::npos) << dot;
    // Every edge joins two declared nodes.
    std::regex edge("(n[0-9]+) -> (n[0-9]+)");
    size_t edges = 0;
    for (auto it = std::sregex_iterator(dot.begin(), dot.end(), edge); it != std::sregex_iterator(); ++it) {
        // A node is declared on an indented line of its own, as in "    n3 [label=", so an edge to
        // an undeclared id fails here.
        EXPECT_NE(dot.find("    " + (*it)[1].str() + " [label="), std::string::npos);
        EXPECT_NE(dot.find("    " + (*it)[2].str() + " [label="), std::string::npos);
        ++edges;
    }
    // Without a lower bound the loop above would also pass on a graph with no edges.
    EXPECT_GE(edges, 10u);
}

// A component with a code callback and nothing else to draw.
class Alarm : public Component {
    KEYHOLE_COMPONENT(Alarm)
public:
    Callback OnRang;
};

void Alarm::Describe(TypeBuilder<Alarm>& type) {
    type.Callback("OnRang", &Alarm::OnRang);
}

TEST_F(GraphTest, ListsTheCodeCallbacksOfComponents) {
    // The type must be registered before the build, or the scene would be refused for an unknown
    // component type.
    registry.Register<Alarm>();
    SceneBuild b = Build(R"({"objects": [{"name": "Bell", "components": [{"type": "Alarm"}]}]})");
    ASSERT_TRUE(b.Ok());
    const std::string dot = WriteWiringGraph(*b.scene, registry);
    // The backslash and the n are two characters in the DOT text, where they stand for a line
    // break within a label.
    EXPECT_NE(dot.find("[label=\"Alarm\\nOnRang (code callback)\"];"), std::string::npos) << dot;
}

}  // namespace
}  // namespace keyhole::test
