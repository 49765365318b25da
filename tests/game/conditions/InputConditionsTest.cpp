// Input conditions and the held-action ray: what an input action's callbacks turn into, and
// that nothing arrives while the component is disabled.
#include <algorithm>
#include <string>
#include <vector>

#include "game/conditions/OnButtonPress.h"
#include "game/conditions/OnJoystickMove.h"
#include "game/player/SimulatorRayToggle.h"
#include "tests/game/GameWorld.h"
#include "xr/InputAction.h"
#include "xr/InputSystem.h"
#include "xr/KeyCode.h"

namespace keyhole::testing {
namespace {

// Feeds key states and simulated axis values to components and records the events they raise, or
// the state they leave on a ray, to compare with an expected sequence. A key or axis change
// reaches a component during the next Step, whereas disabling a component acts at once. Components
// get their action inside a Batch, either one of their own through WithAction or one shared by
// reference. Listeners capture locals by reference, so they must not fire after those locals are
// gone.
class InputConditions : public GameWorld {
protected:
    InputConditions() { Reset("input"); }

    /// A component of type T with an action of its own, built in one batch so the action is
    /// there at creation.
    template <class T>
    T& WithAction(const std::string& name, InputAction::Type type, std::vector<std::string> bindings) {
        T* out = nullptr;
        // The lambda fills out, which is dereferenced on return, so this relies on Batch running
        // it before coming back.
        Batch([&] {
            out = Make(name).AddComponent<T>();
            out->action.action = MakeInputAction(name, type, std::move(bindings));
        });
        return *out;
    }
    InputSystem& Input() { return *engine.GetSystem<InputSystem>(); }
};

TEST_F(InputConditions, ButtonPressFiresOnStartAndCancelOnly) {
    auto& button = WithAction<OnButtonPress>("Fire", InputAction::Type::Button, {"<Keyboard>/space"});
    std::vector<std::string> seen;
    button.OnPress.AddListener([&] { seen.push_back("press"); });
    button.OnRelease.AddListener([&] { seen.push_back("release"); });
    Input().SetKey(KeyCode::Space, true);
    Step(3);  // held: performed keeps coming, nothing more fires
    Input().SetKey(KeyCode::Space, false);
    Step();
    // Comparing the whole list also proves that the three held frames added no second press.
    EXPECT_EQ(seen, (std::vector<std::string>{"press", "release"}));

    // Disabled: the action is disabled, so the subscription made at creation delivers nothing.
    button.SetEnabled(false);
    Input().SetKey(KeyCode::Space, true);
    Step(2);
    // The key is let go before the component is enabled again, so the press that follows is a new
    // one and not one left over from the disabled stretch.
    Input().SetKey(KeyCode::Space, false);
    Step();
    EXPECT_EQ(seen.size(), 2u);
    // Enabled again: the same subscription delivers again.
    button.SetEnabled(true);
    Input().SetKey(KeyCode::Space, true);
    Step();
    EXPECT_EQ(seen.back(), "press");
    // Disabling while pressed cancels the action: that is a release too.
    button.SetEnabled(false);
    // No Step comes between, so the release is delivered from within SetEnabled(false). The key
    // itself is still down.
    EXPECT_EQ(seen.back(), "release");
}

TEST_F(InputConditions, JoystickMoveFiresBothAxesXFirstAndTheRestValueOnCancel) {
    // There are no bindings, so the values come from Simulate alone.
    auto& stick = WithAction<OnJoystickMove>("Move", InputAction::Type::TwoAxis, {});
    std::vector<std::string> seen;
    stick.OnXValueChange.AddListener([&](float v) { seen.push_back("x " + std::to_string(v).substr(0, 4)); });
    // Five characters leave room for the sign: -0.8 prints as -0.800000 and is cut to -0.80, while
    // 0 is cut to 0.000. The x listener keeps four, which gives 0.60 and 0.00.
    stick.OnYValueChange.AddListener([&](float v) { seen.push_back("y " + std::to_string(v).substr(0, 5)); });
    InputAction& action = *stick.action.Action();
    action.Simulate(0.0f, Vec2(0.6f, -0.8f));
    Step();
    // Stops the test before the two indexed reads if too few events arrived.
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(seen[0], "x 0.60");
    EXPECT_EQ(seen[1], "y -0.80");
    // Drops the values of the held stick so that the next comparison sees only what the cancel
    // reports.
    seen.clear();
    action.StopSimulating();
    Step();
    EXPECT_EQ(seen, (std::vector<std::string>{"x 0.00", "y 0.000"})) << "canceled reads the rest value";
}

// Two owners of one shared action: the disabled (or inactive) one delivers nothing while the
// other keeps the action enabled.
TEST_F(InputConditions, ADisabledOwnerOfASharedActionDeliversNothing) {
    const InputActionRef fire = MakeInputAction("Fire", InputAction::Type::Button, {"<Keyboard>/space"});
    const InputActionRef move = MakeInputAction("Move", InputAction::Type::TwoAxis, {});
    OnButtonPress* buttons[2] = {};
    OnJoystickMove* sticks[2] = {};
    Batch([&] {
        for (int i = 0; i < 2; ++i) {
            SceneObject& o = Make("Owner " + std::to_string(i));
            buttons[i] = o.AddComponent<OnButtonPress>();
            // useReference makes the component take the shared action, so both owners listen to
            // the same object. It is set within the batch so that it is in place at creation.
            buttons[i]->action.useReference = true;
            buttons[i]->action.reference = fire;
            sticks[i] = o.AddComponent<OnJoystickMove>();
            sticks[i]->action.useReference = true;
            sticks[i]->action.reference = move;
        }
    });
    // The same input runs twice: first with owner 1's components disabled, then with its whole
    // object inactive. Both must silence it equally.
    for (const bool deactivate : {false, true}) {
        SCOPED_TRACE(deactivate ? "inactive object" : "disabled components");
        std::vector<std::string> seen;
        for (int i = 0; i < 2; ++i) {
            const std::string who = std::to_string(i);
            // who is captured by value because it ends with this loop iteration. seen is captured
            // by reference and lasts until the end of the pass.
            buttons[i]->OnPress.AddListener([&seen, who] { seen.push_back("press " + who); });
            buttons[i]->OnRelease.AddListener([&seen, who] { seen.push_back("release " + who); });
            sticks[i]->OnXValueChange.AddListener([&seen, who](float) { seen.push_back("x " + who); });
        }
        if (deactivate) {
            buttons[1]->Owner().SetActive(false);
        } else {
            buttons[1]->SetEnabled(false);
            sticks[1]->SetEnabled(false);
        }
        Input().SetKey(KeyCode::Space, true);
        move->Simulate(0.0f, Vec2(0.5f, 0.0f));
        Step();
        Input().SetKey(KeyCode::Space, false);
        move->StopSimulating();
        Step();
        std::sort(seen.begin(), seen.end());  // the two actions report in either order
        // Owner 0 reports x twice, once for the simulated value and once for the rest value on
        // cancel. An entry ending in 1 would come from the silenced owner.
        EXPECT_EQ(seen, (std::vector<std::string>{"press 0", "release 0", "x 0", "x 0"}));
        // Undoes both ways of silencing whichever was used, so the second pass starts with both
        // owners active.
        buttons[1]->Owner().SetActive(true);
        buttons[1]->SetEnabled(true);
        sticks[1]->SetEnabled(true);
        // The listeners refer to this pass's seen, which is about to go out of scope. Left in
        // place, they would write to a dead vector in the next pass and add duplicate entries.
        for (int i = 0; i < 2; ++i) {
            buttons[i]->OnPress.RemoveAllListeners();
            buttons[i]->OnRelease.RemoveAllListeners();
            sticks[i]->OnXValueChange.RemoveAllListeners();
        }
    }
}

TEST_F(InputConditions, SimulatorRayIsOnExactlyWhileTheActionIsHeld) {
    SceneObject& rayObject = Make("Ray");
    auto* ray = rayObject.AddComponent<RayInteractor>();
    SimulatorRayToggle* toggle = nullptr;
    // The batch lets the toggle find its ray and its action when it is first enabled, which is
    // when it switches the ray off.
    Batch([&] {
        toggle = rayObject.AddComponent<SimulatorRayToggle>();
        toggle->ray = ray;
        toggle->toggleAction.action = MakeInputAction("Ray", InputAction::Type::Button, {"<Keyboard>/r"});
    });
    EXPECT_FALSE(ray->IsEnabled()) << "switched off when enabled";
    std::vector<bool> frames;
    for (bool held : {false, true, true, true, false, false}) {
        Input().SetKey(KeyCode::R, held);
        Step();
        // The ray is sampled after each Step, so the matching sequences show that it follows the
        // key in the same frame, without a lag.
        frames.push_back(ray->IsEnabled());
    }
    EXPECT_EQ(frames, (std::vector<bool>{false, true, true, true, false, false}));

    // Disabled while held: the ray stays as it was.
    Input().SetKey(KeyCode::R, true);
    Step();
    // OnButtonPress reports a release when disabled while held. This component instead leaves the
    // ray on, and the key release that follows does not reach it.
    toggle->SetEnabled(false);
    Input().SetKey(KeyCode::R, false);
    Step(2);
    EXPECT_TRUE(ray->IsEnabled());
}

TEST_F(InputConditions, SimulatorRayWithoutAnActionSaysSoOnce) {
    SceneObject& rayObject = Make("Ray");
    auto* ray = rayObject.AddComponent<RayInteractor>();
    Batch([&] { rayObject.AddComponent<SimulatorRayToggle>()->ray = ray; });
    // Several frames run so that a message repeated per frame would show up as extra entries in
    // the exact comparison below.
    Step(4);
    EXPECT_TRUE(ray->IsEnabled()) << "the ray stays as the scene set it";
    EXPECT_EQ(Errors(), std::vector<std::string>{
                            "SimulatorRayToggle on 'Ray': required input action 'toggleAction' is empty"});
}

}  // namespace
}  // namespace keyhole::testing
