/*
 * Checks that a built scene survives being written as text and built again. Scenes come from the
 * sample file or from short JSON strings through Load, go through WriteScene or SceneWriter, and
 * are then compared object by object, as JSON, or through a resolved reference. References point
 * into their own scene, so the two scenes are compared by their written form and not by address.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include "engine/Scene.h"
#include "scenefile/SceneWriter.h"
#include "tests/scenefile/SceneFixture.h"

namespace keyhole::test {
namespace {

// Walks up the parents and puts each name in front, so a Hinge under Door gives "Door/Hinge"; a
// root gives its bare name.
std::string PathOf(const SceneObject& o) {
    std::string p = o.Name();
    for (const SceneObject* a = o.Parent(); a; a = a->Parent())
        p = a->Name() + "/" + p;
    return p;
}

class WriterTest : public SceneFileTest {
protected:
    // A failed build is reported with all its problems and the text, but is still returned, since
    // EXPECT does not end the test.
    SceneBuild Load(const std::string& text) {
        SceneBuild b = Build(text);
        std::string all;
        for (const auto& p : b.problems)
            all += FormatProblem(p) + "\n";
        EXPECT_TRUE(b.Ok()) << all << text;
        return b;
    }
};

TEST_F(WriterTest, RoundTripGivesTheSameSceneFieldByField) {
    SceneBuild first = BuildSceneFile(engine, DataDir() / "workshop.scene.json");
    ASSERT_TRUE(first.Ok());
    const std::string written = WriteScene(*first.scene, first.data, registry);
    SceneBuild second = Load(written);
    ASSERT_TRUE(second.Ok());

    const auto& a = first.scene->Objects();
    const auto& b = second.scene->Objects();
    ASSERT_EQ(a.size(), b.size());
    // Each writer is tied to its own scene and data, so that a reference is written in terms of
    // the scene it belongs to.
    SceneWriter wa(*first.scene, first.data, registry);
    SceneWriter wb(*second.scene, second.data, registry);
    size_t fieldsCompared = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        const SceneObject& oa = *a[i];
        const SceneObject& ob = *b[i];
        SCOPED_TRACE(PathOf(oa));
        EXPECT_EQ(PathOf(oa), PathOf(ob));
        EXPECT_EQ(oa.Tag(), ob.Tag());
        EXPECT_EQ(oa.Layer(), ob.Layer());
        EXPECT_EQ(oa.ActiveSelf(), ob.ActiveSelf());
        EXPECT_EQ(oa.IsTemplate(), ob.IsTemplate());
        EXPECT_EQ(oa.GetTransform().LocalPosition(), ob.GetTransform().LocalPosition());
        EXPECT_EQ(oa.GetTransform().LocalScale(), ob.GetTransform().LocalScale());
        const Quat qa = oa.GetTransform().LocalRotation();
        const Quat qb = ob.GetTransform().LocalRotation();
        // A quaternion and its negative are the same rotation, so the dot product may be 1 or -1;
        // the tolerance allows for rounding in the written text.
        EXPECT_NEAR(std::abs(glm::dot(qa, qb)), 1.0f, 1e-6f);
        ASSERT_EQ(oa.Components().size(), ob.Components().size());
        for (size_t c = 0; c < oa.Components().size(); ++c) {
            const Component& ca = *oa.Components()[c];
            const Component& cb = *ob.Components()[c];
            ASSERT_STREQ(ca.TypeName(), cb.TypeName());
            for (const FieldInfo& f : registry.TypeOf(ca)->fields) {
                EXPECT_EQ(wa.Field(ca, f), wb.Field(cb, f)) << ca.TypeName() << "." << f.name;
                ++fieldsCompared;
            }
        }
    }
    // Guards against a pass in which the loops found next to nothing to compare.
    EXPECT_GT(fieldsCompared, 30u);
    EXPECT_EQ(second.data.inputActions.size(), first.data.inputActions.size());
    EXPECT_EQ(second.data.assets.size(), first.data.assets.size());
    // Writing the reloaded scene gives the same text again.
    EXPECT_EQ(WriteScene(*second.scene, second.data, registry), written);
}

TEST_F(WriterTest, WritesOnlyWhatDiffersFromDefaults) {
    SceneBuild b = Load(R"({"objects": [{"name": "A", "components": [
        {"type": "AudioSource", "volume": 1, "loop": true},
        {"type": "TestLock", "requiredCount": 3, "label": "x"}]}]})");
    const auto doc = SceneWriter(*b.scene, b.data, registry).Document();
    const auto& obj = doc["objects"][0];
    EXPECT_FALSE(obj.contains("tag"));
    EXPECT_FALSE(obj.contains("transform"));
    EXPECT_EQ(obj["components"][0].dump(), R"({"type":"AudioSource","loop":true})");
    // requiredCount is left out although the file gives it, because 3 is TestLock's own default;
    // only the label differs.
    EXPECT_EQ(obj["components"][1].dump(), R"({"type":"TestLock","label":"x"})");
}

// Both roots have the path "A", so a reference written as that path could not tell them apart.
TEST_F(WriterTest, AmbiguousPathsGetIdsSoReferencesSurvive) {
    SceneBuild b = Load(R"({"objects": [{"name": "A"}, {"name": "A", "id": "second"},
        {"name": "B", "components": [{"type": "TestLock", "door": "#second"}]}]})");
    const std::string text = WriteScene(*b.scene, b.data, registry);
    SceneBuild again = Load(text);
    ASSERT_TRUE(again.Ok());
    // The roots are built in file order: index 1 is the second A and index 2 is B. Comparing
    // addresses proves that the door leads to the second A, not merely to some object of that
    // name.
    auto* lock = again.scene->Objects()[2]->GetComponent<TestLock>();
    EXPECT_EQ(lock->door.TryGet(), again.scene->Objects()[1].get());
}

}  // namespace
}  // namespace keyhole::test
