/*
 * Describes the two test component types to the reflection registry, so that scene files can set
 * their fields and call their operations by the names given here. TestLock also reports its
 * lifecycle: each OnCreated and OnEnabled call appends a line to one log shared by the whole test
 * process. A test that compares that log has to clear it first, as lines from earlier scenes stay
 * in it.
 */
#include "tests/scenefile/TestTypes.h"

#include "engine/SceneObject.h"

namespace keyhole::test {

std::vector<std::string>& LifecycleLog() {
    static std::vector<std::string> log;
    return log;
}

void TestLock::Describe(TypeBuilder<TestLock>& type) {
    type.Field("requiredCount", &TestLock::requiredCount).Range(0, 10).Group("Lock").Tooltip("Keys needed");
    type.Field("volume", &TestLock::volume).Range(0, 1);
    type.Field("weight", &TestLock::weight);
    type.Field("smallCount", &TestLock::smallCount);
    type.Field("locked", &TestLock::locked);
    type.Field("label", &TestLock::label);
    type.Field("offset", &TestLock::offset);
    type.Field("turn", &TestLock::turn);
    type.Field("tint", &TestLock::tint);
    // The names stand in the order of LockMode's enumerators: Closed is 0, Open 1, Broken 2. Keep
    // both lists in step when adding a mode.
    type.Field("mode", &TestLock::mode).Enum({"Closed", "Open", "Broken"});
    type.Field("hits", &TestLock::hits);
    type.Field("door", &TestLock::door);
    type.Field("hinge", &TestLock::hinge);
    type.Field("partner", &TestLock::partner);
    type.Field("lamp", &TestLock::lamp);
    type.Field("glass", &TestLock::glass);
    type.Field("clip", &TestLock::clip);
    type.Field("spawns", &TestLock::spawns);
    type.Field("steps", &TestLock::steps);
    type.Field("points", &TestLock::points);
    type.Field("materials", &TestLock::materials);
    type.Field("onOpen", &TestLock::onOpen);
    type.Field("onValue", &TestLock::onValue);
    type.Field("onColour", &TestLock::onColour);
    type.Field("opened", &TestLock::opened).ReadOnly();
    type.Operation("Open", &TestLock::Open);
    type.Operation("SetVolume", &TestLock::SetVolume);
    type.Operation("SetLabel", &TestLock::SetLabel);
    type.Operation("SetLocked", &TestLock::SetLocked);
    type.Operation("SetCount", &TestLock::SetCount);
    type.Operation("Aim", &TestLock::Aim);
}

void TestLock::OnCreated() {
    // Copies taken at this moment show a test whether listeners and field values were in place
    // before OnCreated ran; later changes to the fields do not reach them.
    listenersAtCreate = onOpen.PersistentListeners().size();
    countAtCreate = requiredCount;
    LifecycleLog().push_back("Created:" + Owner().Name());
}

void TestLock::OnEnabled() {
    LifecycleLog().push_back("Enabled:" + Owner().Name());
}

void TestDrawer::Describe(TypeBuilder<TestDrawer>& type) {
    type.Field("lock", &TestDrawer::lock);
    type.Operation("Open", &TestDrawer::Open);
}

}  // namespace keyhole::test
