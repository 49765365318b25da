// Ray switches by operation and by a held device button, and the hand model hidden while
// the hand holds something.
#include <string>
#include <vector>

#include "game/player/HideControllerModelOnGrab.h"
#include "game/player/HoldButtonEnableRay.h"
#include "game/player/RayModeManager.h"
#include "game/player/RayToggle.h"
#include "tests/game/GameWorld.h"
#include "xr/InputSystem.h"
#include "xr/Player.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"
#include "xr/XRNode.h"

namespace keyhole::testing {
namespace {

class RayAndHand : public GameWorld {
protected:
    RayAndHand() { Reset("rays"); }
};

TEST_F(RayAndHand, RayToggleStartsOffAndFollowsItsOperations) {
    SceneObject& rayObject = Make("Ray");
    auto* ray = rayObject.AddComponent<RayInteractor>();
    RayToggle* toggle = nullptr;
    Batch([&] {
        toggle = Make("Toggle").AddComponent<RayToggle>();
        toggle->ray = ray;
    });
    EXPECT_FALSE(ray->IsEnabled()) << "off after load whatever the scene said";
    toggle->RayOn();
    EXPECT_TRUE(ray->IsEnabled());
    EXPECT_TRUE(rayObject.ActiveSelf()) << "only the component switches";
    toggle->RayOff();
    EXPECT_FALSE(ray->IsEnabled());
}

TEST_F(RayAndHand, RayModeManagerShowsAndHidesTheWholeRayObject) {
    SceneObject& rayObject = Make("Left Ray");
    auto* manager = Make("Manager").AddComponent<RayModeManager>();
    manager->leftHandRay = &rayObject;
    manager->DisableRay();
    EXPECT_FALSE(rayObject.ActiveSelf());
    manager->EnableRay();
    EXPECT_TRUE(rayObject.ActiveSelf());
    manager->leftHandRay = nullptr;
    InFrame([&] { manager->EnableRay(); });
    EXPECT_EQ(Errors().size(), 1u) << "an empty required reference is reported";
}

TEST_F(RayAndHand, HeldPrimaryButtonKeepsTheRayObjectActive) {
    InputSystem& input = InputSystem::Of(engine);
    SceneObject& rayObject = Make("Left Ray");
    rayObject.AddComponent<HoldButtonEnableRay>();
    Step();
    EXPECT_FALSE(rayObject.ActiveSelf()) << "hidden by the set-up before the first frame tick";

    // No controller: once something shows the object, failed reads change nothing.
    rayObject.SetActive(true);
    Step(3);
    EXPECT_TRUE(rayObject.ActiveSelf());

    // A controller connected later is found without a restart; its released button hides.
    input.SetDeviceConnected(XRNode::LeftHand, true);
    Step();
    EXPECT_FALSE(rayObject.ActiveSelf());

    // Shown while the button is held; the first released frame hides it again.
    input.RawDevice(XRNode::LeftHand).primaryButton = true;
    rayObject.SetActive(true);
    Step(3);
    EXPECT_TRUE(rayObject.ActiveSelf());
    input.RawDevice(XRNode::LeftHand).primaryButton = false;
    Step();
    EXPECT_FALSE(rayObject.ActiveSelf());
}

TEST_F(RayAndHand, TheHandModelHidesWhileTheHandHoldsSomething) {
    SceneObject& hand = Make("Hand");
    SceneObject& model = GetScene().CreateObject("Hand Model", &hand.GetTransform());
    auto* interactor = hand.AddComponent<DirectInteractor>();
    HandModelHider* hider = nullptr;
    Batch([&] {
        hider = hand.AddComponent<HandModelHider>();
        hider->handModel = &model;
    });
    GrabInteractable& cup = Grabbable("Cup");
    GrabInteractable& mug = Grabbable("Mug");
    hider->SetEnabled(false);  // still hides and shows
    interaction->SelectEnter(*interactor, cup);
    EXPECT_FALSE(model.ActiveSelf());
    interaction->SelectExit(*interactor, cup);
    EXPECT_TRUE(model.ActiveSelf());

    // Handing the object to another interactor ends this hand's selection.
    interaction->SelectEnter(*interactor, mug);
    SocketInteractor& socket = Socket("Socket");
    Insert(socket, mug);
    EXPECT_TRUE(model.ActiveSelf());

    // Destroyed: the listeners go with it.
    GetScene().Destroy(*hider);
    Step();
    interaction->SelectEnter(*interactor, cup);
    EXPECT_TRUE(model.ActiveSelf());
    EXPECT_TRUE(Errors().empty());
}

TEST_F(RayAndHand, WithoutAModelOrAnInteractorNothingHappens) {
    SceneObject& hand = Make("Hand");
    auto* interactor = hand.AddComponent<DirectInteractor>();
    hand.AddComponent<HandModelHider>();
    Make("Lonely").AddComponent<HandModelHider>();
    interaction->SelectEnter(*interactor, Grabbable("Cup"));
    Step();
    EXPECT_TRUE(Errors().empty());
    EXPECT_TRUE(log.lines.empty());
}

}  // namespace
}  // namespace keyhole::testing
