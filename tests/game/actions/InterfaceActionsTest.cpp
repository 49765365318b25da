// Interaction and interface actions: the message cursor, layer and physics switches that
// restore what they found, forced selections, the ray switch, canvases, animation
// parameters and controller vibration.
#include <string>
#include <vector>

#include "engine/Animator.h"
#include "engine/Button.h"
#include "engine/Canvas.h"
#include "engine/SceneManager.h"
#include "engine/TextLabel.h"
#include "game/actions/ApplyPhysics.h"
#include "game/actions/LoadScene.h"
#include "game/actions/ManuallySelectObject.h"
#include "game/actions/PlayAnimation.h"
#include "game/actions/SetInteractionLayer.h"
#include "game/actions/ShowMessageFromList.h"
#include "game/actions/ToggleInterface.h"
#include "game/actions/ToggleRay.h"
#include "game/actions/VibrateController.h"
#include "tests/game/GameWorld.h"
#include "xr/InputSystem.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"
#include "xr/XRNode.h"

namespace keyhole::testing {
namespace {

// Builds a small scene for each test, calls an action component on it, and compares the result
// with component state, listener calls, log lines and trace entries. Direct calls show what an
// action does at once, while InFrame is used where the action is expected to fail, so that the
// failure arrives as a log line. Several actions remember or change something while they are being
// created, so the order in which components are added and fields are set is part of those tests.
// The log and trace are shared through the fixture, and Reset empties both along with the scene,
// which the looping tests rely on between passes.
class InterfaceActions : public GameWorld {
protected:
    InterfaceActions() { Reset("interface"); }

    // Keeps the trace's own order and puts the object's name in front, so one comparison checks
    // who acted, what was done and in which sequence. Entries of other kinds are left out.
    std::vector<std::string> TraceTexts(std::string_view kind) const {
        std::vector<std::string> out;
        for (const auto& e : engine.trace.OfKind(kind))
            out.push_back(e.object + ": " + e.text);
        return out;
    }
};

// The message cursor: one step per entry, then what the label shows and how often
// OnComplete fired so far.
TEST_F(InterfaceActions, MessageCursorFollowsItsStepsAndWraps) {
    struct Move {
        char op;  // 'n' next, 'p' previous, 'i' at index
        // Read only for 'i'; the other moves carry 0 as filler.
        int value;
        std::string shown;
        // The running total since the case began, not the number fired by this step.
        int completions;
    };
    struct Case {
        const char* name;
        std::vector<Move> steps;
    };
    // The expected values fit a cursor that keeps counting outside the list and is wrapped only
    // for display. Two steps past C bring it from 2 to 4, so one step back gives 3, and 3 modulo 3
    // shows A; after a single step past the end, stepping back gives 2 and shows C. Below zero the
    // distance from zero counts: -1 shows B, -2 shows C and -3 shows A. Stepping forward past the
    // end leaves C on the label and fires OnComplete each time, while asking for index 3 directly
    // leaves C without firing it.
    const std::vector<Case> cases = {
        {"forward past the end",
         {{'n', 0, "B", 0}, {'n', 0, "C", 0}, {'n', 0, "C", 1}, {'n', 0, "C", 2}, {'p', 0, "A", 2}}},
        {"back from the start", {{'p', 0, "B", 0}, {'p', 0, "C", 0}, {'p', 0, "A", 0}}},
        {"back right after completion",
         {{'n', 0, "B", 0}, {'n', 0, "C", 0}, {'n', 0, "C", 1}, {'p', 0, "C", 1}}},
        {"at an index", {{'i', -2, "C", 0}, {'i', 3, "C", 0}, {'n', 0, "C", 1}}},
        {"forward from a negative cursor", {{'i', -2, "C", 0}, {'n', 0, "B", 0}, {'n', 0, "A", 0}}},
    };
    for (const Case& c : cases) {
        // Each case needs a new list, because the cursor and its listeners would otherwise carry
        // over from the case before.
        Reset(c.name);
        SceneObject& board = Make("Board");
        auto* label = board.AddComponent<TextLabel>();
        auto* list = board.AddComponent<ShowMessageFromList>();
        list->messageOutput = label;
        list->messages = {"A", "B", "C"};
        int completions = 0;
        list->OnComplete.AddListener([&] { ++completions; });
        // The first message is put on the label by the frame, not by adding the component, so the
        // moves may only begin after it.
        Step();
        ASSERT_EQ(label->Text(), "A") << "the start shows message 0";
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Move& s = c.steps[i];
            if (s.op == 'n')
                list->NextMessage();
            else if (s.op == 'p')
                list->PreviousMessage();
            else
                list->ShowMessageAtIndex(s.value);
            EXPECT_EQ(label->Text(), s.shown) << c.name << ", step " << i;
            EXPECT_EQ(completions, s.completions) << c.name << ", step " << i;
        }
    }
}

// With no messages there is no index to wrap to, so the start and all three ways of moving the
// cursor must leave the label alone, fire nothing and log no error.
TEST_F(InterfaceActions, AnEmptyMessageListChangesNothingVisible) {
    SceneObject& board = Make("Board");
    auto* label = board.AddComponent<TextLabel>();
    // Set before the first frame, so that a start which wrote an empty text would be noticed too.
    label->SetText("before");
    auto* list = board.AddComponent<ShowMessageFromList>();
    list->messageOutput = label;
    int completions = 0;
    list->OnComplete.AddListener([&] { ++completions; });
    Step();
    list->NextMessage();
    list->PreviousMessage();
    list->ShowMessageAtIndex(0);
    EXPECT_EQ(label->Text(), "before");
    EXPECT_EQ(completions, 0);
    EXPECT_TRUE(Errors().empty());
}

TEST_F(InterfaceActions, InteractionLayerComesBackAsItWasAtCreation) {
    SceneObject& hand = Make("Hand");
    auto* interactor = hand.AddComponent<DirectInteractor>();
    // Must come before SetInteractionLayer is added: outside a batch the component is created
    // inside AddComponent, and layer 3 is the value it has to find then.
    interactor->interactionLayers = InteractionLayerMask::Layer(3);
    auto* layer = hand.AddComponent<SetInteractionLayer>();
    layer->targetLayer = InteractionLayerMask::Layer(5);
    layer->ToggleTargetLayer(true);
    EXPECT_EQ(interactor->interactionLayers, InteractionLayerMask::Layer(5));
    // Separates the two possible meanings of restoring: the result must be layer 3 from creation,
    // not whatever mask the interactor held just before the switch back.
    interactor->interactionLayers = InteractionLayerMask::Everything();  // other code meddles
    layer->ToggleTargetLayer(false);
    EXPECT_EQ(interactor->interactionLayers, InteractionLayerMask::Layer(3));
}

TEST_F(InterfaceActions, PhysicsSwitchRestoresTheCreationDetectionMode) {
    SceneObject& crate = Make("Crate");
    crate.AddComponent<BoxCollider>();
    auto* body = crate.AddComponent<RigidBody>();
    // Set before ApplyPhysics is added, since the mode found at its creation is the one
    // EnablePhysics brings back.
    body->SetCollisionDetectionMode(CollisionDetectionMode::ContinuousDynamic);
    // Kinematic and gravity start opposite to what EnablePhysics leaves behind. This shows that it
    // sets these two outright and restores only the detection mode.
    body->SetKinematic(true);
    body->SetUseGravity(false);
    auto* apply = crate.AddComponent<ApplyPhysics>();
    apply->DisablePhysics();
    EXPECT_EQ(body->GetCollisionDetectionMode(), CollisionDetectionMode::Discrete);
    EXPECT_TRUE(body->IsKinematic());
    apply->EnablePhysics();
    EXPECT_EQ(body->GetCollisionDetectionMode(), CollisionDetectionMode::ContinuousDynamic);
    EXPECT_TRUE(body->UseGravity());
    EXPECT_FALSE(body->IsKinematic());
}

TEST_F(InterfaceActions, ApplyPhysicsWithoutABodyFailsAtTheFirstStep) {
    auto* apply = Make("Bare").AddComponent<ApplyPhysics>();
    // Called from within a frame tick, where the failure becomes an error line that Errors can
    // return.
    InFrame([&] { apply->EnablePhysics(); });
    ASSERT_EQ(Errors().size(), 1u);
    EXPECT_NE(Errors()[0].find("'rigidBody'"), std::string::npos) << Errors()[0];
}

TEST_F(InterfaceActions, ForcedSelectionAndReleaseRestoreTheTriggerMode) {
    SceneObject& hand = Make("Hand");
    auto* interactor = hand.AddComponent<DirectInteractor>();
    // Differs from both the default State and the StateChange used during a forced selection, so
    // getting Toggle back proves that the earlier mode was remembered.
    interactor->selectActionTrigger = SelectActionTrigger::Toggle;
    GrabInteractable& torch = Grabbable("Torch");
    // An inactive object cannot be selected, so ManuallySelect has to activate the torch first.
    torch.Owner().SetActive(false);
    auto* select = hand.AddComponent<ManuallySelectObject>();
    select->interactable = &torch;
    std::vector<std::string> seen;
    torch.onSelectEntered.AddListener([&] { seen.push_back("entered"); });
    torch.onSelectExited.AddListener([&] { seen.push_back("exited"); });

    // No frame runs in this test: outside the manager's resolution, activation, mode switch,
    // selection and release are all finished when each call returns.
    select->ManuallySelect();
    EXPECT_TRUE(torch.Owner().ActiveSelf());
    EXPECT_EQ(interactor->selectActionTrigger, SelectActionTrigger::StateChange);
    EXPECT_TRUE(interactor->IsSelecting(torch));
    select->ManuallyDeselect();
    EXPECT_FALSE(interactor->IsSelecting(torch));
    EXPECT_EQ(interactor->selectActionTrigger, SelectActionTrigger::Toggle);
    // The release also leaves the torch inactive again, and the list below shows that its exit
    // event was still delivered, once.
    EXPECT_FALSE(torch.Owner().ActiveSelf());
    EXPECT_EQ(seen, (std::vector<std::string>{"entered", "exited"}));
}

// Called from a hover listener, inside the manager's resolution: the inactive target's
// registration waits for the resolution, and the selection is made with it in the same frame;
// a target that cannot be registered fails with an error line instead of silently.
TEST_F(InterfaceActions, ForcedSelectionFromAnInteractionEventSelectsInTheSameFrame) {
    for (const bool targetEnabled : {true, false}) {
        SCOPED_TRACE(targetEnabled ? "selectable target" : "target's interactable disabled");
        // Clears the log as well, so the error count of the second pass starts from zero.
        Reset("interface");
        SceneObject& hand = Make("Hand");
        auto* interactor = hand.AddComponent<DirectInteractor>();
        interactor->touchRadius = 0.1f;
        GrabInteractable& torch = Grabbable("Torch");
        // Far outside the 0.1 touch radius, so only the forced selection can pick it up. In the
        // first pass the hand stands at x = 10, which is 5 away.
        torch.GetTransform().SetPosition({5.0f, 0.0f, 0.0f});
        torch.SetEnabled(targetEnabled);
        torch.Owner().SetActive(false);
        auto* select = hand.AddComponent<ManuallySelectObject>();
        select->interactable = &torch;
        std::vector<std::string> seen;
        torch.onSelectEntered.AddListener([&] { seen.push_back("entered"); });
        GrabInteractable& bell = Grabbable("Bell");
        // The last two arguments name the component and the operation, the same pair that heads
        // the expected error line below.
        bell.onHoverEntered.AddListener([select] { select->ManuallySelect(); }, select, "ManuallySelect");
        // Puts the bell inside the hand's touch radius, so the next frame starts a hover and the
        // listener runs in the middle of the resolution.
        bell.GetTransform().SetPosition(hand.GetTransform().Position());
        Step();
        // Holds in both passes: the object is activated before the selection is tried, and it
        // stays active when the selection fails.
        EXPECT_TRUE(torch.Owner().ActiveSelf());
        EXPECT_EQ(interactor->IsSelecting(torch), targetEnabled);
        EXPECT_EQ(seen, targetEnabled ? std::vector<std::string>{"entered"} : std::vector<std::string>{});
        if (targetEnabled) {
            EXPECT_TRUE(Errors().empty());
        } else {
            ASSERT_EQ(Errors().size(), 1u);
            EXPECT_EQ(
                Errors()[0],
                "ManuallySelectObject on 'Hand': ManuallySelect failed: 'Torch' could not be selected by "
                "DirectInteractor on 'Hand' (one of them is disabled, inactive or not registered)");
        }
        Step(3);
        EXPECT_EQ(interactor->IsSelecting(torch), targetEnabled) << "kept by the state-change mode";
    }
}

TEST_F(InterfaceActions, ForcedSelectionWithoutATargetDoesNothing) {
    SceneObject& hand = Make("Hand");
    auto* interactor = hand.AddComponent<DirectInteractor>();
    auto* select = hand.AddComponent<ManuallySelectObject>();
    InFrame([&] { select->ManuallySelect(); });
    // State is the interactor's untouched default, so finding it here means that ManuallySelect
    // gave up before changing anything. The missing target is still reported, as one error line.
    EXPECT_EQ(interactor->selectActionTrigger, SelectActionTrigger::State)
        << "stopped before the mode switch";
    EXPECT_EQ(Errors().size(), 1u);
}

TEST_F(InterfaceActions, RaySwitchKeepsTheHandWhileItTouchesSomething) {
    SceneObject& hand = Make("Hand");
    auto* direct = hand.AddComponent<DirectInteractor>();
    direct->touchRadius = 0.1f;
    SceneObject& rayObject = GetScene().CreateObject("Ray", &hand.GetTransform());
    auto* ray = rayObject.AddComponent<RayInteractor>();
    // The batch delays creation until directInteractor is set. ToggleRay already uses that
    // reference while being created, and without it an error is logged, as the next test shows.
    GetScene().BeginBatch();
    auto* toggle = rayObject.AddComponent<ToggleRay>();
    toggle->directInteractor = direct;
    GetScene().EndBatch();
    EXPECT_FALSE(ray->IsEnabled()) << "the direct interactor is active after creation";
    EXPECT_TRUE(direct->IsEnabled());

    toggle->DeactivateRay();  // no switch yet: nothing
    EXPECT_TRUE(direct->IsEnabled());

    GrabInteractable& cup = Grabbable("Cup");
    cup.GetTransform().SetPosition(hand.GetTransform().Position());
    // The touch test depends on contacts found during a frame, so moving the cup onto the hand is
    // not enough by itself.
    Step();
    toggle->ActivateRay();
    EXPECT_TRUE(direct->IsEnabled()) << "touching the cup";
    // Overrides the touch test: the cup is still in the hand, yet the ray now takes over.
    toggle->forceToggle = true;
    toggle->ActivateRay();
    EXPECT_TRUE(ray->IsEnabled());
    EXPECT_FALSE(direct->IsEnabled());
    // Switching back works with the cup still there and forceToggle still set, and exactly one of
    // the two interactors is enabled afterwards.
    toggle->DeactivateRay();
    EXPECT_FALSE(ray->IsEnabled());
    EXPECT_TRUE(direct->IsEnabled());
}

TEST_F(InterfaceActions, RaySwitchWithoutADirectInteractorStopsAfterDisablingTheRay) {
    SceneObject& rayObject = Make("Ray");
    auto* ray = rayObject.AddComponent<RayInteractor>();
    auto* toggle = rayObject.AddComponent<ToggleRay>();
    EXPECT_FALSE(ray->IsEnabled());
    // Counted before ActivateRay is called, so this one error belongs to creation, which had
    // already disabled the ray by then.
    ASSERT_EQ(Errors().size(), 1u);
    InFrame([&] { toggle->ActivateRay(); });
    EXPECT_FALSE(ray->IsEnabled()) << "ActivateRay stops at the touch test";
}

TEST_F(InterfaceActions, InterfaceStartsAsToldAndToggles) {
    SceneObject& panel = Make("Panel");
    auto* canvas = panel.AddComponent<Canvas>();
    SceneObject& buttonObject = GetScene().CreateObject("Go", &panel.GetTransform());
    auto* button = buttonObject.AddComponent<Button>();
    auto* toggle = panel.AddComponent<ToggleInterface>();
    // The starting visibility is applied during the first frame, not when the component is added.
    Step();
    EXPECT_FALSE(canvas->IsEnabled()) << "hidden by default";
    EXPECT_FALSE(button->IsClickable()) << "a hidden canvas's buttons cannot be clicked";
    toggle->Toggle();
    EXPECT_TRUE(canvas->IsEnabled());
    EXPECT_TRUE(button->IsClickable());
    // Two entries in all: the hiding at the start is traced like a later toggle, and the button's
    // change in clickability adds none of its own.
    EXPECT_EQ(TraceTexts("ui"), (std::vector<std::string>{"Panel: canvas hidden", "Panel: canvas shown"}));
}

TEST_F(InterfaceActions, AnimationParametersAndUnknownNames) {
    SceneObject& door = Make("Door");
    Animator* animator = nullptr;
    PlayAnimation* play = nullptr;
    // The parameter lists are filled inside the batch, so the animator already has them when it is
    // created.
    Batch([&] {
        animator = door.AddComponent<Animator>();
        animator->boolParameters = {"IsOpen"};
        animator->triggerParameters = {"Knock"};
        play = door.AddComponent<PlayAnimation>();
    });
    play->SetBoolTrue("IsOpen");
    play->SetTrigger("Knock");
    play->SetBoolFalse("IsOpen");
    // Booleans and triggers are looked up separately, so a name known as one kind is unknown as
    // the other.
    play->SetBoolTrue("Knock");  // a trigger, not a boolean
    play->SetTrigger("Missing");
    EXPECT_FALSE(animator->GetBool("IsOpen"));
    // No frame has run since SetTrigger, so the trigger is still waiting.
    EXPECT_TRUE(animator->IsTriggerSet("Knock"));
    // The two calls with unknown names leave no entry here; they appear only as warnings, and
    // never as errors.
    EXPECT_EQ(TraceTexts("animation"),
              (std::vector<std::string>{"Door: bool 'IsOpen' true", "Door: trigger 'Knock'",
                                        "Door: bool 'IsOpen' false"}));
    std::vector<std::string> warnings;
    for (const auto& l : log.lines) {
        if (l.level == LogLevel::Warning)
            warnings.push_back(l.text);
    }
    EXPECT_EQ(warnings, (std::vector<std::string>{"Animator on 'Door': no boolean parameter 'Knock'",
                                                  "Animator on 'Door': no trigger parameter 'Missing'"}));
    EXPECT_TRUE(Errors().empty());
}

TEST_F(InterfaceActions, VibrationGoesToTheHandController) {
    InputSystem::Of(engine).SetDeviceConnected(XRNode::RightHand, true);
    SceneObject& hand = Make("Right Controller");
    auto* controller = hand.AddComponent<XRController>();
    controller->trackedNode = XRNode::RightHand;
    auto* vibrate = hand.AddComponent<VibrateController>();
    Step();
    // The argument is the duration; the strength is fixed by the method, 0.75 for strong and 0.25
    // for weak.
    vibrate->VibrateStrong(0.5f);
    vibrate->VibrateWeak(0.1f);
    EXPECT_EQ(TraceTexts("haptic"),
              (std::vector<std::string>{"Right Controller: impulse amplitude 0.75 duration 0.50",
                                        "Right Controller: impulse amplitude 0.25 duration 0.10"}));
}

TEST_F(InterfaceActions, SceneLoadsGoThroughTheSceneManager) {
    {
        // A plain engine without AddRuntimeSystems, which is why it has no scene manager to find.
        Engine bare(&Registry());
        MemoryLogSink lines;
        bare.log.AddSink(&lines);
        bare.GetScene().CreateObject("Switcher").AddComponent<LoadScene>()->LoadSceneUsingName("hall");
        ASSERT_EQ(lines.lines.size(), 1u);
        EXPECT_EQ(lines.lines[0].text, "LoadScene on 'Switcher': this runtime has no scene manager");
        // The sink is declared after the engine and so is destroyed before it; removing it keeps
        // the engine from holding a pointer to a dead sink.
        bare.log.RemoveSink(&lines);
    }
    auto* loader = Make("Switcher").AddComponent<LoadScene>();
    SceneManager& manager = *SceneManager::Find(engine);
    loader->LoadSceneUsingName("hall");
    // No frame is run here, so the request stays pending and the current scene remains in place
    // for the reload below.
    EXPECT_EQ(manager.PendingLoad(), std::optional<std::string>("hall"))
        << "takes effect at the end of the frame";
    loader->ReloadCurrentScene();
    // Reloading is a request for the current scene's own name, so the pending entry changes from
    // "hall" to "interface".
    EXPECT_EQ(manager.PendingLoad(), std::optional<std::string>(GetScene().Name()))
        << "the last request wins";
}

}  // namespace
}  // namespace keyhole::testing
