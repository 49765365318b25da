// The wiring graph of a room: keys and plugs drawn to what they fit, --focus, and the dot
// text that Graphviz reads.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>

#include "app/Commands.h"
#include "engine/Engine.h"
#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "runtime/Runtime.h"
#include "scenefile/SceneFile.h"
#include "scenefile/WiringGraph.h"

namespace keyhole {
namespace {

// Checks the dot text of the wiring graph by searching it for labels and edge attributes, on small
// rooms written inline and on the bundled scenes. The fixture fills a type registry and sets up an
// engine for each test. Its helper builds a scene from JSON text and returns only the graph text,
// so the scene lives no longer than that call. The last test parses the text back into edges and
// compares them with the references that live components hold after one engine step, so the graph
// has to be taken before the scene is installed.
const std::filesystem::path kSource = KEYHOLE_SOURCE_DIR;

class GraphCommandTest : public ::testing::Test {
protected:
    // The registry is filled before the runtime receives its address. A failed ASSERT here is
    // fatal, so the test body doesn't run on a half-prepared engine.
    void SetUp() override {
        BuildTypeRegistry(registry);
        engine = MakeRuntime({.registry = &registry});
        std::ostringstream err;
        ASSERT_TRUE(SetUpProject(*engine, kSource / "scenes/project.json", {}, err)) << err.str();
    }
    // Returns an empty string both when the scene doesn't build and when the writer draws nothing,
    // as for an unknown focus. A caller that wants to tell the two apart passes `problem`. The
    // build check is an EXPECT because gtest's ASSERT macros can't be used in a function that
    // returns a value.
    std::string Graph(const std::string& text, const std::string& focus = "",
                      std::string* problem = nullptr) {
        SceneBuild build = BuildScene(*engine, text, "room.scene.json");
        EXPECT_TRUE(build.Ok()) << (build.problems.empty() ? "" : FormatProblem(build.problems[0]));
        if (!build.Ok())
            return {};
        return WriteWiringGraph(*build.scene, registry, {.focus = focus}, problem);
    }
    // Declared before the engine, which keeps a pointer to it: members are destroyed in reverse
    // order, so the engine goes first.
    TypeRegistry registry;
    std::unique_ptr<Engine> engine;
};

// The cabinet asks for key CAB-1 and the socket for plug P1, so ("CAB-1", "P1") fits both and
// ("cab-1", "P2") fits neither. The identifiers go into the JSON unescaped and must not hold
// quotes or backslashes.
std::string Room(const std::string& keyID, const std::string& plugID) {
    return R"({"objects": [
  {"name": "Key", "components": [{"type": "VRKey", "keyID": ")" +
           keyID + R"("}]},
  {"name": "Cabinet", "components": [{"type": "LockableObject", "requiredKeyID": "CAB-1"}],
   "children": [{"name": "Key Socket", "components": [{"type": "SocketInteractor"},
                 {"type": "KeySocketUnlocker", "socket": "Cabinet/Key Socket", "lockable": "Cabinet"}]}]},
  {"name": "Plug", "components": [{"type": "PlugID", "plugID": ")" +
           plugID + R"("}]},
  {"name": "Plug Socket", "components": [{"type": "SocketInteractor"},
     {"type": "SocketPuzzleSlot", "socket": "Plug Socket", "correctPlugID": "P1"}]},
  {"name": "Lamp", "components": [{"type": "Light"}, {"type": "ToggleLight"}]},
  {"name": "Switch", "components": [{"type": "XRButton", "OnPress": [{"target": "Lamp", "operation": "Flip"}]}]}
]})";
}

TEST_F(GraphCommandTest, KeysAndPlugsAreDrawnToWhatTheyFit) {
    const std::string fits = Graph(Room("CAB-1", "P1"));
    // Inside a dot label a quote is written as \", which is why the raw string contains
    // backslashes.
    EXPECT_NE(fits.find(R"([label="key \"CAB-1\"", style=dashed, color=)"), std::string::npos) << fits;
    EXPECT_NE(fits.find(R"([label="plug \"P1\"", style=dashed, color=)"), std::string::npos) << fits;
    // The key socket's cluster sits inside the cabinet's.
    const size_t cabinet = fits.find("label=\"Cabinet\";");
    const size_t socket = fits.find("label=\"Key Socket\";");
    ASSERT_NE(cabinet, std::string::npos) << fits;
    // Fatal, because a missing title is npos, the largest size_t, and would pass the order check
    // below.
    ASSERT_NE(socket, std::string::npos) << fits;
    EXPECT_LT(cabinet, socket);
    // Takes the first closing brace after the cabinet's title. If the clusters were siblings, the
    // cabinet's own brace would come before the socket's title.
    EXPECT_EQ(fits.find("}", cabinet) > socket, true)
        << "the child's cluster opens before the parent's closes";
    // An identifier that differs: no fit edge (and the check warns instead).
    const std::string none = Graph(Room("cab-1", "P2"));
    // Stops before the identifier, so a fit edge for whatever key would be caught. "cab-1" differs
    // from "CAB-1" only in case, which makes this a check of case-sensitive matching too.
    EXPECT_EQ(none.find("key \\\""), std::string::npos) << none;
    EXPECT_EQ(none.find("plug \\\""), std::string::npos) << none;
}

TEST_F(GraphCommandTest, FocusDrawsOnlyWhatConnectsToTheObject) {
    const std::string all = Graph(Room("CAB-1", "P1"));
    // Shows that the lamp is in the full graph; without this its absence from the focused one
    // would prove nothing.
    EXPECT_NE(all.find("label=\"Lamp\";"), std::string::npos);
    const std::string focused = Graph(Room("CAB-1", "P1"), "Cabinet");
    EXPECT_NE(focused.find("label=\"Cabinet\";"), std::string::npos) << focused;
    EXPECT_NE(focused.find("label=\"Key\";"), std::string::npos) << "the key fits the cabinet";
    EXPECT_NE(focused.find("label=\"Key Socket\";"), std::string::npos) << "below the cabinet";
    // The lamp is wired only to the switch and the plug only fits the plug socket, so neither has
    // a path to the cabinet.
    EXPECT_EQ(focused.find("label=\"Lamp\";"), std::string::npos) << focused;
    EXPECT_EQ(focused.find("label=\"Plug\";"), std::string::npos) << focused;
    const std::string lamp = Graph(Room("CAB-1", "P1"), "Lamp");
    // The event belongs to the switch's button, so focusing on its target must also follow edges
    // that point into the object.
    EXPECT_NE(lamp.find("OnPress → Flip"), std::string::npos) << lamp;
    EXPECT_EQ(lamp.find("label=\"Cabinet\";"), std::string::npos) << lamp;
    std::string problem;
    // The scene itself builds, so the empty text comes from the writer refusing the focus.
    EXPECT_EQ(Graph(Room("CAB-1", "P1"), "Cabinett", &problem), "");
    EXPECT_EQ(problem, "no object 'Cabinett' in the scene — did you mean 'Cabinet'?");
}

TEST_F(GraphCommandTest, GraphvizReadsTheBundledRoomsGraph) {
    // The shell's `command -v` exits with 0 only if it finds the program.
    if (std::system("command -v dot >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "Graphviz (dot) is not installed";
    // The process id keeps test processes that run at the same time out of each other's folder.
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("keyhole-graph-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::ostringstream out, err;
    // The empty focus draws the whole room, the second one only what connects to the fuse box.
    for (const std::string focus : {"", "Fuse Box"}) {
        GraphOptions options{(kSource / "scenes/escape_room.scene.json").string(), "",
                             (dir / "room.dot").string()};
        options.focus = focus;
        ASSERT_EQ(RunGraph(options, out, err), kExitOk) << err.str();
        // The error stream goes to a file so that dot's warnings can be read back after it ends.
        const std::string cmd = "dot -Tsvg " + (dir / "room.dot").string() + " -o " +
                                (dir / "room.svg").string() + " 2>" + (dir / "dot.txt").string();
        const int status = std::system(cmd.c_str());
        std::ifstream warnings(dir / "dot.txt");
        // The extra parentheses around the first iterator keep the line from being parsed as a
        // function declaration.
        const std::string text((std::istreambuf_iterator<char>(warnings)), std::istreambuf_iterator<char>());
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << text;
        // dot can warn and still exit with 0, so the exit status alone is not enough.
        EXPECT_EQ(text, "") << "dot warned";
    }
    GraphOptions bad{(kSource / "scenes/escape_room.scene.json").string(), "", ""};
    bad.focus = "Nowhere";
    EXPECT_EQ(RunGraph(bad, out, err), kExitUsage);
    std::error_code ec;
    std::filesystem::remove_all(dir, ec);
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

TEST_F(GraphCommandTest, ATagAComponentAsksForIsDrawnToTheObjectsThatCarryIt) {
    const std::string dot = Graph(R"({"objects": [
  {"name": "Torch", "tag": "Player"},
  {"name": "Other", "tag": "Environment"},
  {"name": "Corner", "components": [{"type": "BoxCollider", "isTrigger": true},
     {"type": "OnTrigger", "requiredTag": "Player"}]}]})");
    EXPECT_NE(dot.find("[label=\"tag \\\"Player\\\"\", style=dotted"), std::string::npos) << dot;
    // Nothing asks for the tag "Environment" and the object has no wiring, so its name must not
    // occur anywhere in the text.
    EXPECT_EQ(dot.find("Other"), std::string::npos) << "only the objects that carry the tag\n" << dot;
}

// Each puzzle piece of the bundled room is one box until it is opened, and edges into it stay.
TEST_F(GraphCommandTest, ThePuzzlePiecesOfTheRoomAreBoxesThatOpen) {
    SceneBuild build = BuildSceneFile(*engine, kSource / "scenes/escape_room.scene.json");
    ASSERT_TRUE(build.Ok());
    WiringGraphOptions options;
    // Tells the writer which objects are prefab instances and which file each came from.
    for (const auto& [object, instance] : build.data.instances)
        options.instances[object] = instance.file;
    struct Case {
        const char* object;
        const char* prefab;
        const char* inside;  // a node only the opened instance shows
    };
    const Case cases[] = {
        {"Fuse Box", "fuse_box", "label=\"FuseBoxManager\""},
        {"Electric Panel", "electric_panel", "label=\"ElectricPanelManager\""},
        {"Cabinet", "key_lock", "label=\"KeySocketUnlocker\""},
        {"Drawer Chest", "drawer_lock", "label=\"DrawerKeySocket\""},
        {"Cabinet Key", "key", "label=\"VRKey\""},
        {"Plug P1", "plug", "label=\"PlugID\""},
        {"Fuse 1", "fuse", "label=\"XRGrabCollisionControl\""},
    };
    // Written while `open` is still empty; the loop compares each opened graph with this one.
    const std::string closed = WriteWiringGraph(*build.scene, registry, options);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.object);
        // The \\n is a backslash and an n in the dot text, the line break of a label, not a real
        // newline.
        const std::string box = std::string("instance of prefabs/") + c.prefab + ".prefab.json\\n(--open '" +
                                c.object + "' draws its inside)";
        EXPECT_NE(closed.find(box), std::string::npos) << closed;
        // Assignment replaces the previous name, so just one instance is open in each round.
        options.open = {c.object};
        const std::string open = WriteWiringGraph(*build.scene, registry, options);
        EXPECT_EQ(open.find(box), std::string::npos);
        EXPECT_NE(open.find(c.inside), std::string::npos) << open;
    }
    EXPECT_EQ(closed.find("label=\"FuseBoxManager\""), std::string::npos);
}

// "Object path: FromType -field-> ToType" for each dotted grey edge of a graph: a reference a
// component finds on its own object.
std::set<std::string> FoundEdges(const std::string& dot) {
    // Filled as lines are read, and edges look their ends up here, so a node's line has to come
    // before the edges that use it.
    std::map<std::string, std::string> nodes;  // id -> "path: Type"
    // A stack of the open clusters, each entry holding the full path of its object.
    std::vector<std::string> clusters;
    std::istringstream lines(dot);
    // The label is cut at the first quote or backslash, which leaves the type name when more label
    // lines follow it.
    const std::regex node(R"re(^\s*(n[0-9]+) \[label="([^"\\]*))re");
    const std::regex title(R"re(^\s*label="(.*)";$)re");
    // Style and colour together pick out the wanted edges. The pattern contains )" and so needs
    // the raw string's own delimiter.
    const std::regex edge(R"re((n[0-9]+) -> (n[0-9]+) \[label="([^"]*)", style=dotted, color="#616161")re");
    std::set<std::string> out;
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (line.find("subgraph cluster_") != std::string::npos) {
            // The title stands on a later line, so the entry starts empty and is filled when that
            // line is read.
            clusters.emplace_back();
        } else if (std::regex_search(line, m, title) && !clusters.empty()) {
            // With "Cabinet" below it on the stack, the title "Key Socket" becomes "Cabinet/Key
            // Socket".
            clusters.back() = (clusters.size() > 1 ? clusters[clusters.size() - 2] + "/" : "") + m[1].str();
        } else if (std::regex_search(line, m, node)) {
            nodes[m[1]] = (clusters.empty() ? "" : clusters.back()) + ": " + m[2].str();
        } else if (line == "  }" || line.ends_with("  }")) {
            // Cluster braces are indented; the graph's own closing brace is not, and doesn't get
            // here.
            if (!clusters.empty())
                clusters.pop_back();
        } else if (std::regex_search(line, m, edge)) {
            const std::string to = nodes[m[2]];
            // Drops the target's path: "Cabinet: LockableObject" becomes "LockableObject".
            out.insert(nodes[m[1]] + " -" + m[3].str() + "-> " + to.substr(to.find(": ") + 2));
        }
    }
    return out;
}

// The references components find beside them are drawn from the built scene, before anything
// runs: in every bundled scene, exactly those that the components hold once the scene has
// started (to components the file gives; not to ones they add themselves).
TEST_F(GraphCommandTest, TheReferencesComponentsFindOnTheirOwnObjectAreDrawn) {
    // Counts edges over all scenes, so the test can't pass by comparing only empty sets.
    size_t drawn = 0;
    for (const auto& e : std::filesystem::directory_iterator(kSource / "scenes")) {
        if (!e.path().string().ends_with(".scene.json"))
            continue;
        SCOPED_TRACE(e.path().filename().string());
        SceneBuild build = BuildSceneFile(*engine, e.path());
        ASSERT_TRUE(build.Ok());
        // The "*" opens all the instances, so that components inside prefabs show up as nodes.
        const std::set<std::string> graph =
            FoundEdges(WriteWiringGraph(*build.scene, registry, {.open = {"*"}}));
        // Taken before the first step, so components added while the scene starts are not in it.
        std::set<const Component*> written;
        for (const auto& o : build.scene->Objects())
            for (const auto& c : o ? o->Components() : decltype(o->Components()){})
                written.insert(c.get());
        Scene& scene = InstallScene(*engine, build);
        engine->Step(1.0f / 60.0f);
        std::set<std::string> found;
        for (const Component* c : written) {
            const TypeInfo* type = registry.TypeOf(*c);
            // A component whose type isn't in the registry counts as one with no fields.
            for (const FieldInfo& f : type ? type->fields : std::vector<FieldInfo>{}) {
                if (!f.readOnly || f.kind != FieldKind::Ref)
                    continue;
                // Null when the reference is unset or points to something other than a component;
                // the next condition skips both.
                const auto* target = dynamic_cast<const Component*>(
                    static_cast<const RefBase*>(f.address(const_cast<Component*>(c)))->TryGetBase());
                if (target && written.count(target) && &target->Owner() == &c->Owner()) {
                    std::string path = c->Owner().Name();
                    // Puts each parent's name in front, giving the same path form that FoundEdges
                    // builds from the clusters.
                    for (const SceneObject* a = c->Owner().Parent(); a; a = a->Parent())
                        path = a->Name() + "/" + path;
                    found.insert(path + ": " + std::string(c->TypeName()) + " -" + f.name + "-> " +
                                 std::string(target->TypeName()));
                }
            }
        }
        // Set equality fails on a missing edge as well as on one too many.
        EXPECT_EQ(graph, found);
        drawn += graph.size();
        (void)scene;
    }
    EXPECT_GT(drawn, 0u);
}

}  // namespace
}  // namespace keyhole
