// Instances of another file's object tree: what an instance builds, how its members change
// the copy, where references inside it lead, and where problems inside prefab files are shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Reflection.h"
#include "engine/Scene.h"
#include "scenefile/SceneWriter.h"
#include "scenefile/WiringGraph.h"
#include "tests/scenefile/SceneFixture.h"

namespace keyhole::test {
namespace {

// A lock whose door reference and listener stay inside the prefab.
constexpr const char* kLockPrefab = R"({
  "object": {
    "name": "Lock",
    "id": "lock",
    "transform": {"position": [1, 2, 3]},
    "components": [{"type": "TestLock", "label": "plain", "requiredCount": 4, "door": "Lock/Door",
                    "partner": "#lock", "onOpen": [{"target": "Lock/Door:TestDrawer", "operation": "Open"}]}],
    "children": [{"name": "Door", "components": [{"type": "TestDrawer", "lock": "Lock"}]},
                 {"name": "Hinge"}]
  }
})";

// Fixture that works on real files: prefabs are written under the scenes folder and the scene text
// goes beside them, so an instance path such as prefabs/lock.prefab.json is given from the scene's
// folder. The lock prefab is there for each test; a test writes the other files it needs before it
// loads a scene that names them.
class PrefabTest : public SceneFileTest {
protected:
    void SetUp() override {
        // The override replaces the base SetUp, so it has to be called by hand, and first, because
        // the next lines already write below the scenes path.
        SceneFileTest::SetUp();
        std::filesystem::create_directories(scenes / "prefabs");
        WriteText(scenes / "prefabs/lock.prefab.json", kLockPrefab);
    }
    // Each call overwrites the same room.scene.json, so a test can load several texts in turn. The
    // text is written unchanged, which is what lets a test expect exact line and column numbers in
    // problems.
    SceneBuild Load(const std::string& text) {
        WriteText(scenes / "room.scene.json", text);
        return BuildSceneFile(engine, scenes / "room.scene.json");
    }
};

// Two instances of one prefab stand side by side: Front changes nearly everything it can, the
// second changes nothing. The second is the control, because a change that leaked into shared
// prefab data would show up in it.
TEST_F(PrefabTest, AnInstanceBuildsTheTreeWithItsOwnChanges) {
    SceneBuild b = Load(R"({"objects": [
      {"name": "Room", "children": [
        {"instance": "prefabs/lock.prefab.json", "name": "Front",
         "transform": {"position": [0, 0, 5]},
         "components": [{"type": "TestLock", "label": "front"}, {"type": "TestDrawer"}],
         "children": [{"name": "Door", "rename": "Gate", "tag": "Player"}, {"name": "Bell"}]},
        {"instance": "prefabs/lock.prefab.json"}
      ]}]})");
    ASSERT_TRUE(b.Ok()) << Problems(b);
    FinishScene(b);
    Scene& s = *b.scene;
    SceneObject* front = FindPath(s, "Room/Front");
    SceneObject* plain = FindPath(s, "Room/Lock");
    // Both pointers are dereferenced from here on, so a missing object has to end the test instead
    // of crashing it.
    ASSERT_TRUE(front && plain);
    // Changed fields, the rest as in the prefab; the transform only where it is written.
    auto* lock = front->GetComponent<TestLock>();
    EXPECT_EQ(lock->label, "front");
    EXPECT_EQ(lock->requiredCount, 4);
    // A written position replaces the prefab's and is not added to it: (1, 2, 3) with (0, 0, 5)
    // gives (0, 0, 5), not (1, 2, 8).
    EXPECT_EQ(front->GetTransform().LocalPosition(), Vec3(0, 0, 5));
    EXPECT_EQ(plain->GetTransform().LocalPosition(), Vec3(1, 2, 3));
    EXPECT_EQ(plain->GetComponent<TestLock>()->label, "plain");
    // Added component and child, renamed child with a changed tag.
    EXPECT_NE(front->GetComponent<TestDrawer>(), nullptr);
    // The drawer on the child Door must not count here: the lookup is expected to see the
    // components of the object itself, and the added drawer belongs to Front alone.
    EXPECT_EQ(plain->GetComponent<TestDrawer>(), nullptr);
    ASSERT_NE(FindPath(s, "Room/Front/Bell"), nullptr);
    SceneObject* gate = FindPath(s, "Room/Front/Gate");
    ASSERT_NE(gate, nullptr);
    EXPECT_EQ(gate->Tag(), "Player");
    EXPECT_EQ(FindPath(s, "Room/Front/Door"), nullptr);
    // Door (now Gate), Hinge and Bell. A rename that added a child instead of changing the
    // existing one would give four.
    EXPECT_EQ(front->GetTransform().ChildCount(), 3u);
    // References written in the prefab lead inside each instance, ids included.
    EXPECT_EQ(lock->door.TryGet(), gate);
    // Both instances carry the id "lock" in one scene, so an id has to be looked up within its own
    // instance. Here the component refers to itself.
    EXPECT_EQ(lock->partner.TryGet(), lock);
    EXPECT_EQ(plain->GetComponent<TestLock>()->door.TryGet(), FindPath(s, "Room/Lock/Door"));
    EXPECT_EQ(gate->GetComponent<TestDrawer>()->lock.TryGet(), lock);
    EXPECT_EQ(lock->onOpen.PersistentListeners().size(), 1u);
    // The scene knows which objects are instances.
    ASSERT_EQ(b.data.instances.count(front), 1u);
    EXPECT_EQ(b.data.instances.at(front).file, "prefabs/lock.prefab.json");
    // The instance gave no "object" member, so the recorded name is that of the prefab's only
    // root.
    EXPECT_EQ(b.data.instances.at(front).object, "Lock");
    // JSON pointer to the place in the scene file: first entry of objects, first entry of its
    // children.
    EXPECT_EQ(b.data.instances.at(front).at.pointer, "/objects/0/children/0");
}

TEST_F(PrefabTest, AnObjectOfAnotherSceneCanBeInstancedAndInstancesNest) {
    // With two roots, this file can only be instanced by saying which object is meant. The door
    // path starts at Shelf, above the Box that gets instanced, to show that such a path still
    // leads inside the copy.
    WriteText(scenes / "gallery.scene.json", R"({"objects": [
      {"name": "Shelf", "children": [{"name": "Box", "components": [{"type": "TestLock", "door": "Shelf/Box/Lid"}],
                                      "children": [{"name": "Lid"}]}]},
      {"name": "Other"}]})");
    // The paths inside this prefab are also relative to the scene's folder, not to the prefabs
    // folder the file lies in.
    WriteText(scenes / "prefabs/pair.prefab.json", R"({"object": {"name": "Pair", "children": [
      {"instance": "prefabs/lock.prefab.json", "name": "A"},
      {"instance": "gallery.scene.json", "object": "Shelf/Box", "name": "B"}]}})");
    // The label change passes through two levels: the scene changes A, which the pair prefab
    // itself instances from the lock prefab.
    SceneBuild b = Load(R"({"objects": [{"instance": "prefabs/pair.prefab.json",
        "children": [{"name": "A", "components": [{"type": "TestLock", "label": "changed from the scene"}]}]}],
      "templates": [{"instance": "prefabs/lock.prefab.json", "name": "Spare"}]})");
    ASSERT_TRUE(b.Ok()) << Problems(b);
    FinishScene(b);
    Scene& s = *b.scene;
    SceneObject* box = FindPath(s, "Pair/B");
    ASSERT_NE(box, nullptr);
    // "Shelf/Box/Lid" was written in the gallery, where Box sits below Shelf. In this scene there
    // is no Shelf, and the same reference has to arrive at Pair/B/Lid.
    EXPECT_EQ(box->GetComponent<TestLock>()->door.TryGet(), FindPath(s, "Pair/B/Lid"));
    SceneObject* a = FindPath(s, "Pair/A");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->GetComponent<TestLock>()->label, "changed from the scene");
    EXPECT_EQ(a->GetComponent<TestLock>()->door.TryGet(), FindPath(s, "Pair/A/Door"));
    // A template instance copies at run time with its references inside the copy.
    SceneObject* spare = FindPath(s, "Spare");
    ASSERT_TRUE(spare && spare->IsTemplate());
    SceneObject& copy = s.CopyTemplate(*spare);
    // Child 0 is the Door, the first child in the prefab. Comparing with the copy's own child
    // catches a reference that still points at the door of the template Spare.
    EXPECT_EQ(copy.GetComponent<TestLock>()->door.TryGet(), &copy.GetTransform().Child(0)->Owner());
}

// Every object of a built scene with its settings and every field as the writer gives it,
// one object a line: two scenes that read the same here build the same.
std::string Everything(const SceneBuild& b, const TypeRegistry& registry) {
    SceneWriter writer(*b.scene, b.data, registry);
    std::string out;
    for (const auto& o : b.scene->Objects()) {
        std::string path = o->Name();
        // Walks up to the root and puts each parent's name in front, so objects with the same name
        // under different parents get different lines.
        for (const SceneObject* a = o->Parent(); a; a = a->Parent())
            path = a->Name() + "/" + path;
        const Transform& t = o->GetTransform();
        out += path + " tag=" + o->Tag() + " layer=" + std::to_string(o->Layer()) +
               " active=" + std::to_string(o->ActiveSelf()) + " at=" + std::to_string(t.LocalPosition().x) +
               "," + std::to_string(t.LocalPosition().y) + "," + std::to_string(t.LocalPosition().z) +
               " turn=" + std::to_string(t.LocalRotation().w) + " scale=" + std::to_string(t.LocalScale().x);
        for (const auto& c : o->Components()) {
            out += std::string(" ") + c->TypeName() + "{";
            // Fields go through the writer, not through raw memory, so a reference is compared by
            // how it is written; pointers would differ between two builds of the same scene.
            // Objects, components and fields keep their stored order, so a changed order counts as
            // a difference too.
            for (const FieldInfo& f : registry.TypeOf(*c)->fields)
                out += f.name + "=" + writer.Field(*c, f).dump() + " ";
            out += "}";
        }
        out += "\n";
    }
    return out;
}

// Round trip in two steps: the writer must give back exactly the text that was loaded, and that
// output must build an equal scene. The first step shows that nothing superfluous is written, the
// second that nothing is lost.
TEST_F(PrefabTest, AnInstanceIsWrittenBackAsWhatItInstancesAndWhatDiffers) {
    // This prefab names its inner instance A, while the next one leaves the name out, so a change
    // to the inner object has to be matched by a given name in one and by the instanced object's
    // name in the other.
    WriteText(scenes / "prefabs/pair.prefab.json", R"({"object": {"name": "Pair", "children": [
      {"instance": "prefabs/lock.prefab.json", "name": "A"}, {"name": "Spacer"}]}})");
    WriteText(scenes / "prefabs/unnamed.prefab.json",
              R"({"object": {"name": "Pair", "children": [{"instance": "prefabs/lock.prefab.json"}]}})");
    WriteText(scenes / "shelf.scene.json", R"({"objects": [{"name": "Shelf", "children": [{"name": "Box"}]},
      {"name": "Other"}]})");
    // The scene's objects as written; the writer gives them back member for member.
    const char* cases[] = {
        R"({"instance":"prefabs/lock.prefab.json"})",
        R"({"instance":"prefabs/lock.prefab.json","name":"Front"})",
        R"({"instance":"prefabs/lock.prefab.json","components":[{"type":"TestLock","label":"front"}]})",
        R"({"instance":"prefabs/lock.prefab.json","transform":{"position":[1,2,5]}})",
        R"({"instance":"prefabs/lock.prefab.json","transform":{"scale":[2,2,2]}})",
        R"({"instance":"prefabs/lock.prefab.json","tag":"Player","active":false})",
        R"({"instance":"prefabs/lock.prefab.json","children":[{"name":"Door","rename":"Gate"}]})",
        R"({"instance":"prefabs/lock.prefab.json","children":[{"name":"Hinge","active":false}]})",
        R"({"instance":"prefabs/lock.prefab.json","children":[{"name":"Bell","components":[{"type":"TestDrawer"}]}]})",
        R"({"instance":"prefabs/lock.prefab.json","children":[{"name":"Hinge"},{"name":"Hinge","id":"object-1","tag":"Player"}]})",
        R"({"instance":"prefabs/lock.prefab.json","components":[{"type":"TestLock"},{"type":"TestLock","label":"second"}]})",
        R"({"instance":"prefabs/lock.prefab.json","components":[{"type":"TestDrawer","lock":"Lock"}]})",
        R"({"instance":"prefabs/lock.prefab.json","children":[{"instance":"prefabs/lock.prefab.json","name":"Inner"}]})",
        R"({"instance":"prefabs/pair.prefab.json"})",
        R"({"instance":"prefabs/lock.prefab.json"},{"instance":"prefabs/lock.prefab.json","active":false})",
        R"({"instance":"prefabs/pair.prefab.json","children":[{"name":"A","components":[{"type":"TestLock","label":"x"}]}]})",
        R"({"instance":"prefabs/pair.prefab.json","children":[{"name":"A","children":[{"name":"Door","rename":"Gate"}]}]})",
        R"({"instance":"prefabs/unnamed.prefab.json","children":[{"name":"Lock","components":[{"type":"TestLock","label":"inner"}]}]})",
        R"({"instance":"shelf.scene.json","object":"Shelf"})",
        R"({"instance":"shelf.scene.json","object":"Shelf/Box","name":"Crate"})",
    };
    for (const char* instance : cases) {
        SCOPED_TRACE(instance);
        // The case is spliced in as raw text between the brackets, which is why one case can hold
        // two objects separated by a comma.
        const std::string text = std::string(R"({"name":"room","objects":[)") + instance + "]}";
        SceneBuild first = Load(text);
        ASSERT_TRUE(first.Ok()) << Problems(first);
        // The ordered JSON type keeps members in the order they were added, and dump without
        // arguments writes no spaces, so the cases must be compact and in the writer's member
        // order. An entry without changes, such as the first of two Hinge children or of two
        // TestLock components, stands for the prefab's own one and keeps the second from being
        // matched to it.
        const nlohmann::ordered_json doc = SceneWriter(*first.scene, first.data, registry).Document();
        EXPECT_EQ(doc["objects"].dump(), std::string("[") + instance + "]");
        // And what it wrote builds the same scene.
        SceneBuild second = Load(WriteScene(*first.scene, first.data, registry));
        ASSERT_TRUE(second.Ok()) << Problems(second);
        EXPECT_EQ(Everything(second, registry), Everything(first, registry));
    }
    // An instance inside the prefab that gives no name is matched by the name of what it instances.
    SceneBuild nested = Load(R"({"objects": [{"instance": "prefabs/unnamed.prefab.json",
        "children": [{"name": "Lock", "components": [{"type": "TestLock", "label": "inner"}]}]}]})");
    ASSERT_TRUE(nested.Ok()) << Problems(nested);
    SceneObject* pair = FindPath(*nested.scene, "Pair");
    ASSERT_NE(pair, nullptr);
    // One child means the entry changed the instanced Lock; an entry that found no match would
    // have been added as a second child.
    EXPECT_EQ(pair->GetTransform().ChildCount(), 1u);
    SceneObject* lock = FindPath(*nested.scene, "Pair/Lock");
    ASSERT_NE(lock, nullptr);
    EXPECT_EQ(lock->GetComponent<TestLock>()->label, "inner");
    EXPECT_EQ(lock->GetComponent<TestLock>()->requiredCount, 4);
}

// The same scene is drawn closed and then opened, so each text that must be absent in one drawing
// is required, or the reverse, in the other.
TEST_F(PrefabTest, TheGraphDrawsAnInstanceAsOneBoxUnlessItIsOpened) {
    SceneBuild b = Load(R"({"objects": [
      {"instance": "prefabs/lock.prefab.json", "name": "Front"},
      {"name": "Keeper", "components": [{"type": "TestDrawer", "lock": "Front"}]}]})");
    ASSERT_TRUE(b.Ok()) << Problems(b);
    FinishScene(b);
    WiringGraphOptions options;
    // The graph learns about instances through its options, so the objects recorded by the build
    // are handed over with the file name to show in the box.
    for (const auto& [object, instance] : b.data.instances)
        options.instances[object] = instance.file;
    const std::string closed = WriteWiringGraph(*b.scene, registry, options);
    EXPECT_NE(closed.find("instance of prefabs/lock.prefab.json"), std::string::npos) << closed;
    EXPECT_EQ(closed.find("label=\"Door\""), std::string::npos) << "its inside is hidden\n" << closed;
    EXPECT_EQ(closed.find("onOpen"), std::string::npos) << "edges inside it are left out\n" << closed;
    // This is Keeper's drawer, outside the instance, pointing at the lock on Front.
    EXPECT_NE(closed.find("[label=\"lock\", style=dashed]"), std::string::npos) << "edges into it stay\n"
                                                                                << closed;
    // "*" opens every instance and "Front" opens one by name; with a single instance in the scene
    // both must give the same result.
    for (const char* name : {"*", "Front"}) {
        options.open = {name};
        const std::string open = WriteWiringGraph(*b.scene, registry, options);
        EXPECT_EQ(open.find("instance of"), std::string::npos) << open;
        EXPECT_NE(open.find("label=\"Door\""), std::string::npos) << open;
        EXPECT_NE(open.find("onOpen → Open"), std::string::npos) << open;
    }
}

TEST_F(PrefabTest, ProblemsAreShownWhereTheyAreWritten) {
    WriteText(scenes / "prefabs/bad.prefab.json",
              "{\"object\": {\"name\": \"Bad\",\n  \"components\": [{\"type\": \"TestLock\", \"volume\": "
              "\"loud\"}]}}");
    WriteText(scenes / "prefabs/self.prefab.json",
              R"({"object": {"name": "Self", "children": [{"instance": "prefabs/self.prefab.json"}]}})");
    // Room is not part of this prefab's object tree, and a prefab may only refer to what lies
    // inside the instanced object.
    WriteText(scenes / "prefabs/outside.prefab.json",
              R"({"object": {"name": "Out", "components": [{"type": "TestLock", "door": "Room"}]}})");
    WriteText(scenes / "prefabs/two.prefab.json", R"({"objects": [{"name": "A"}, {"name": "B"}]})");
    // A chain of instances one deeper than allowed.
    for (size_t i = 0; i <= kMaxPrefabDepth; ++i)
        WriteText(scenes / "prefabs" / ("deep" + std::to_string(i) + ".prefab.json"),
                  R"({"object": {"name": "D", "children": [{"instance": "prefabs/deep)" +
                      std::to_string(i + 1) + R"(.prefab.json"}]}})");
    // The last file is a plain object, so the chain is complete and ends by itself. Only the depth
    // limit can reject it, not a missing file or a cycle.
    WriteText(scenes / "prefabs" / ("deep" + std::to_string(kMaxPrefabDepth + 1) + ".prefab.json"),
              R"({"object": {"name": "End"}})");
    const std::string prefab = (scenes / "prefabs/bad.prefab.json").string();
    const std::string room = (scenes / "room.scene.json").string();
    struct Case {
        std::string object;
        // Part of the problem text, not the whole: a case may stop where the rest of the message
        // does not matter, as with the cycle.
        std::string expected;
    };
    // The first two cases hold the same kind of mistake in different files. Written in the prefab,
    // it is shown there, with the instance's place in the scene added; written in the instance's
    // own changes, it is shown in the scene. The depth case spells out the number 8, while the
    // chain above follows kMaxPrefabDepth, so a new limit needs a new text here.
    const Case cases[] = {
        {R"({"instance": "prefabs/bad.prefab.json"})",
         prefab + ":2:49: field 'volume' expects a number, got a string (in the instance at " + room +
             ":1:14) (at /object/components/0/volume)"},
        {R"({"instance": "prefabs/lock.prefab.json", "components": [{"type": "TestLock", "volume": "x"}]})",
         room + ":1:101: field 'volume' expects a number"},
        {R"({"instance": "prefabs/missing.prefab.json"})",
         "cannot read the prefab file 'prefabs/missing.prefab.json'"},
        {R"({"instance": "../lock.prefab.json"})", "relative to the scene's folder (no '..', not absolute)"},
        {R"({"instance": "/etc/passwd"})", "relative to the scene's folder (no '..', not absolute)"},
        {R"({"instance": "prefabs/self.prefab.json"})", "instance cycle: "},
        {R"({"instance": "prefabs/deep0.prefab.json"})", "instances nest more than 8 deep"},
        {R"({"instance": "prefabs/outside.prefab.json"})",
         "reference 'Room' is outside the instanced object"},
        {R"({"instance": "prefabs/two.prefab.json"})", "has 2 root objects: name the one to instance"},
        {R"({"instance": "prefabs/two.prefab.json", "object": "C"})", "no object has the path 'C'"},
        {R"({"instance": "prefabs/lock.prefab.json", "children": [{"name": "Nope", "rename": "X"}]})",
         "no child 'Nope' in the instance to rename"},
        {R"({"instance": "prefabs/lock.prefab.json", "objct": "Lock"})",
         "unknown member 'objct' in an instance"},
    };
    for (const Case& c : cases) {
        // The text in front of the case is 13 characters long, so its opening brace is at column
        // 14, as in ":1:14" above. Changing this prefix shifts the expected columns.
        SceneBuild b = Load(R"({"objects": [)" + c.object + "]}");
        EXPECT_FALSE(b.Ok()) << c.object;
        EXPECT_NE(Problems(b).find(c.expected), std::string::npos) << c.object << "\n" << Problems(b);
    }
}

}  // namespace
}  // namespace keyhole::test
