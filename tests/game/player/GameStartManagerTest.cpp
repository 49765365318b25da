/*
 * Builds small start-menu scenes, clicks their buttons from code and checks what changes. In the
 * first half, toggling only records a pointing mode, shown by the checkmark; the start click
 * applies it, hides the menu and moves the rig so that the camera stands at the start point. In
 * the second half a click goes from the button through the comfort menu to a recording control,
 * and the labels show that control's settings. Both scenes are stepped once after building, so the
 * tests begin with the set-up done.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/Button.h"
#include "engine/Engine.h"
#include "engine/TextLabel.h"
#include "game/player/ComfortMenu.h"
#include "game/player/GameStartManager.h"
#include "runtime/Runtime.h"
#include "xr/InputSystem.h"
#include "xr/RigOrigin.h"

namespace keyhole {
namespace {

constexpr float kFrame = 1.0f / 60.0f;

// A start menu as the room has it: a rig with a head, the left hand's two interactor
// objects, a menu canvas holding the toggle button (with its checkmark) and the start
// button, and a start point.
class GameStartManagerTest : public ::testing::Test {
protected:
    // Builds the whole scene and replaces every pointer below, so a test may call it again after
    // NewScene. The manager's references must all be set before the step at the end, because its
    // set-up uses them there.
    void Build(bool directActiveAtStart = false, bool withRig = true) {
        Scene& scene = engine.GetScene();
        rigObject = &scene.CreateObject("XR Origin");
        rigObject->GetTransform().SetPosition({-1.0f, 0.0f, 4.0f});
        rigObject->GetTransform().SetRotation(EulerToQuat({8.0f, 30.0f, 0.0f}));  // tilted and turned
        camera = &scene.CreateObject("Main Camera", &rigObject->GetTransform());
        // The head stands away from the rig's origin and is turned 20 degrees within it. Code that
        // put the rig itself at the start point, or gave it the point's rotation, would therefore
        // miss the expected place and heading.
        camera->GetTransform().SetLocalPosition({0.2f, 1.6f, 0.1f});
        camera->GetTransform().SetLocalRotation(EulerToQuat({0.0f, 20.0f, 0.0f}));
        rig = rigObject->AddComponent<RigOrigin>();
        rig->camera = camera;

        rayObject = &scene.CreateObject("Left Ray Interactor", &rigObject->GetTransform());
        rayObject->SetActive(false);  // the menu switches it on
        directObject = &scene.CreateObject("Left Direct Interactor", &rigObject->GetTransform());
        directObject->SetActive(directActiveAtStart);

        menu = &scene.CreateObject("Start Menu");
        SceneObject& toggleObject = scene.CreateObject("Ray Toggle", &menu->GetTransform());
        toggle = toggleObject.AddComponent<Button>();
        checkmark = &scene.CreateObject("Checkmark", &toggleObject.GetTransform());
        checkmark->SetActive(false);
        start = scene.CreateObject("Start Button", &menu->GetTransform()).AddComponent<Button>();

        point = &scene.CreateObject("Start Point");
        point->GetTransform().SetPosition({2.0f, 2.5f, -3.0f});               // raised above the floor
        point->GetTransform().SetRotation(EulerToQuat({0.0f, 90.0f, 0.0f}));  // facing +X

        SceneObject& managerObject = scene.CreateObject("Game Start Manager");
        manager = managerObject.AddComponent<GameStartManager>();
        manager->leftHandRayInteractor = rayObject;
        manager->leftHandDirectInteractor = directObject;
        manager->rayCheckmark = checkmark;
        manager->rayToggleButton = toggle;
        manager->startGameButton = start;
        manager->menuCanvas = menu;
        manager->startTeleportPoint = &point->GetTransform();
        // Without this the rig still exists in the scene but the manager does not know it, so a
        // test can check that it stays put.
        if (withRig)
            manager->xrOrigin = rig;
        engine.Step(kFrame);  // runs the set-up before the first frame tick
    }

    Engine engine;
    SceneObject* rigObject = nullptr;
    SceneObject* camera = nullptr;
    RigOrigin* rig = nullptr;
    SceneObject* rayObject = nullptr;
    SceneObject* directObject = nullptr;
    SceneObject* menu = nullptr;
    SceneObject* checkmark = nullptr;
    Button* toggle = nullptr;
    Button* start = nullptr;
    SceneObject* point = nullptr;
    GameStartManager* manager = nullptr;
};

// Set-up switches the ray and its checkmark on, although both are inactive in the scene. The
// direct hand is left alone until start is clicked, so both of its possible states are tried.
TEST_F(GameStartManagerTest, WithoutAnyClickTheRayIsOnAndTheDirectHandKeepsItsState) {
    for (bool directAtStart : {false, true}) {
        SCOPED_TRACE(directAtStart ? "direct active in the scene" : "direct inactive in the scene");
        engine.NewScene("menu");
        Build(directAtStart);
        engine.Step(kFrame);
        EXPECT_TRUE(rayObject->ActiveSelf());
        EXPECT_TRUE(checkmark->ActiveSelf());
        EXPECT_EQ(directObject->ActiveSelf(), directAtStart);
        EXPECT_TRUE(menu->ActiveSelf());
        EXPECT_TRUE(manager->RayDesiredState());
    }
}

struct ClickCase {
    const char* name;
    int toggles;
    bool rayAfterStart;
};

// The choice begins as the ray and each toggle flips it, so an even count ends on the ray and an
// odd one on the direct hand. Three toggles go direct, ray, direct.
TEST_F(GameStartManagerTest, TogglesThenStartApplyTheChosenPointingMode) {
    const ClickCase cases[] = {
        {"start without toggling", 0, true},
        {"one toggle then start", 1, false},
        {"two toggles then start", 2, true},
        {"three toggles then start", 3, false},
    };
    for (const ClickCase& c : cases) {
        SCOPED_TRACE(c.name);
        engine.NewScene(c.name);
        Build(/*directActiveAtStart=*/false);
        for (int i = 0; i < c.toggles; ++i) {
            toggle->Click();
            // Counted from zero: i = 0 is the first toggle and clears the checkmark, i = 1 sets it
            // again.
            const bool chosen = (i % 2) == 1;  // the first toggle chooses the direct hand
            EXPECT_EQ(checkmark->ActiveSelf(), chosen) << "after toggle " << i + 1;
            // Toggling switches neither interactor: the ray stays on for the menu.
            EXPECT_TRUE(rayObject->ActiveSelf());
            EXPECT_FALSE(directObject->ActiveSelf());
            engine.Step(kFrame);
        }
        start->Click();
        // No step comes between the click and these checks: the mode, the checkmark and the menu
        // must all have changed by the time Click returns.
        EXPECT_EQ(rayObject->ActiveSelf(), c.rayAfterStart);
        EXPECT_EQ(directObject->ActiveSelf(), !c.rayAfterStart);
        EXPECT_EQ(checkmark->ActiveSelf(), c.rayAfterStart);
        EXPECT_FALSE(menu->ActiveSelf());
        EXPECT_FALSE(start->IsClickable()) << "the hidden menu's buttons cannot be clicked";
    }
}

// It is the camera that must land on the point, not the rig's origin. With the head 1.6 above an
// upright rig and the point at 2.5, the origin ends at a height of 0.9.
TEST_F(GameStartManagerTest, StartPlacesTheCameraAtARaisedStartPointFacingItsForward) {
    Build();
    start->Click();
    const Vec3 head = camera->GetTransform().Position();
    const Vec3 target = point->GetTransform().Position();
    EXPECT_NEAR(head.x, target.x, 1e-4f);
    EXPECT_NEAR(head.y, target.y, 1e-4f) << "height included";
    EXPECT_NEAR(head.z, target.z, 1e-4f);

    Vec3 view = camera->GetTransform().Forward();
    // Only the heading counts, so the view is flattened and brought back to length one before
    // comparing. The point is turned about the vertical alone, so its forward is level already. To
    // make the head face 90 degrees, the rig must end at 70, since the head adds its own 20.
    view.y = 0.0f;
    view = glm::normalize(view);
    const Vec3 wanted = point->GetTransform().Forward();
    EXPECT_NEAR(view.x, wanted.x, 1e-4f);
    EXPECT_NEAR(view.z, wanted.z, 1e-4f);

    // The rig began with an 8 degree tilt. Start must remove it, or the player would stand in a
    // leaning world.
    const Vec3 up = rigObject->GetTransform().Up();
    EXPECT_NEAR(up.x, 0.0f, 1e-4f);
    EXPECT_NEAR(up.y, 1.0f, 1e-4f);
    EXPECT_NEAR(up.z, 0.0f, 1e-4f);
}

// Start is not a one-time action. The rig is first moved away so that the second placement can be
// seen, and the menu is shown again because a hidden button takes no clicks.
TEST_F(GameStartManagerTest, StartingAgainPlacesThePlayerAgain) {
    Build();
    start->Click();
    rigObject->GetTransform().SetPosition({5.0f, 0.0f, 5.0f});
    menu->SetActive(true);  // something shows the menu again
    start->Click();
    const Vec3 head = camera->GetTransform().Position();
    EXPECT_NEAR(glm::length(head - point->GetTransform().Position()), 0.0f, 1e-4f);
    EXPECT_FALSE(menu->ActiveSelf());
}

// The positions are compared exactly, with no tolerance, since nothing should write to either
// transform. The single toggle makes the direct hand the chosen one, which shows that the mode is
// applied even though the placement is skipped.
TEST_F(GameStartManagerTest, WithoutARigStartAppliesTheModeButLeavesThePlayerWhereTheyStand) {
    Build(/*directActiveAtStart=*/false, /*withRig=*/false);
    const Vec3 rigBefore = rigObject->GetTransform().Position();
    const Vec3 headBefore = camera->GetTransform().Position();
    toggle->Click();
    start->Click();
    EXPECT_EQ(rigObject->GetTransform().Position(), rigBefore);
    EXPECT_EQ(camera->GetTransform().Position(), headBefore);
    EXPECT_FALSE(rayObject->ActiveSelf());
    EXPECT_TRUE(directObject->ActiveSelf());
    EXPECT_FALSE(menu->ActiveSelf());
}

TEST_F(GameStartManagerTest, EmptyReferencesSkipOnlyTheirOwnStepsSilently) {
    // The sink is added before the manager exists, so that a message from its creation or set-up
    // would be caught as well.
    MemoryLogSink sink;
    engine.log.AddSink(&sink);
    SceneObject& o = engine.GetScene().CreateObject("Bare Manager");
    auto* bare = o.AddComponent<GameStartManager>();
    engine.Step(kFrame);
    bare->ToggleRayDesiredState();
    bare->StartGame();
    engine.Step(kFrame);
    // The choice flips even with no checkmark to show it: it is the manager's own state, not read
    // from the scene.
    EXPECT_FALSE(bare->RayDesiredState());
    EXPECT_TRUE(sink.lines.empty());
}

}  // namespace
}  // namespace keyhole

namespace keyhole {
namespace {

// The start menu's comfort panel against a control that records what reaches it, installed
// as a headset backend installs its own.
class RecordedComfort final : public ComfortControl {
public:
    // Returns the very settings that the setters and the tests write to, so a change made directly
    // by a test is what the menu reads next.
    const ComfortSettings& Settings() const override { return settings; }
    void SetTurn(ComfortSettings::Turn turn) override { settings.turn = turn; }
    void SetSeated(bool seated) override { settings.seated = seated; }
    void Recentre() override { ++recentres; }
    ComfortSettings settings;
    // A count rather than a flag, so that a button connected twice would show up as two recentres
    // for one click.
    int recentres = 0;
};

struct ComfortPanel {
    std::unique_ptr<Engine> engine = MakeRuntime();
    RecordedComfort comfort;
    SceneObject* panel = nullptr;
    ComfortMenu* menu = nullptr;
    Button* turn = nullptr;
    Button* seated = nullptr;
    Button* recentre = nullptr;
    TextLabel* turnLabel = nullptr;
    TextLabel* seatedLabel = nullptr;

    explicit ComfortPanel(const ComfortSettings& start) {
        // The starting settings go in before the control is installed and the menu enabled, so the
        // first label texts already come from them.
        comfort.settings = start;
        InputSystem::Of(*engine).SetComfortControl(&comfort);
        Scene& scene = engine->GetScene();
        scene.BeginBatch();  // enabled once its references are set, as a loaded scene is
        panel = &scene.CreateObject("Comfort");
        // Makes a button under the panel. If `label` is given, a text label goes on the same
        // object and is handed back through it; the recentre button passes null because its text
        // never changes.
        const auto button = [&](const char* name, TextLabel** label) {
            SceneObject& o = scene.CreateObject(name, &panel->GetTransform());
            if (label)
                *label = o.AddComponent<TextLabel>();
            return o.AddComponent<Button>();
        };
        turn = button("Turn Button", &turnLabel);
        seated = button("Play Button", &seatedLabel);
        recentre = button("Recentre Button", nullptr);
        menu = panel->AddComponent<ComfortMenu>();
        menu->turnButton = turn;
        menu->turnLabel = turnLabel;
        menu->seatedButton = seated;
        menu->seatedLabel = seatedLabel;
        menu->recentreButton = recentre;
        scene.EndBatch();
        engine->Step(kFrame);
    }
    // Members are destroyed in reverse order, so `comfort` goes before the engine. The control is
    // taken out first, or the input system would be left with a pointer to a destroyed object.
    ~ComfortPanel() { InputSystem::Of(*engine).SetComfortControl(nullptr); }
};

// Turning switches between snap and smooth, and from off it goes to snap. Each click must leave
// the other setting as it was and must not recentre.
TEST(ComfortMenu, EachButtonChangesTheChoiceItShowsAndTheLabelSaysSo) {
    using Turn = ComfortSettings::Turn;
    struct Case {
        Turn turnBefore;
        bool seatedBefore;
        const char* click;  // "turn" or "seated"
        Turn turnAfter;
        bool seatedAfter;
        const char* turnText;
        const char* seatedText;
    };
    const Case cases[] = {
        {Turn::Snap, false, "turn", Turn::Smooth, false, "Turn: smooth", "Play: standing"},
        {Turn::Smooth, false, "turn", Turn::Snap, false, "Turn: snap", "Play: standing"},
        {Turn::Off, true, "turn", Turn::Snap, true, "Turn: snap", "Play: seated"},
        {Turn::Snap, false, "seated", Turn::Snap, true, "Turn: snap", "Play: seated"},
        {Turn::Smooth, true, "seated", Turn::Smooth, false, "Turn: smooth", "Play: standing"},
    };
    for (const Case& c : cases) {
        ComfortSettings start;
        start.turn = c.turnBefore;
        start.seated = c.seatedBefore;
        ComfortPanel p(start);
        SCOPED_TRACE(std::string(TurnName(c.turnBefore)) + (c.seatedBefore ? " seated, " : " standing, ") +
                     c.click);
        (std::string(c.click) == "turn" ? p.turn : p.seated)->Click();
        EXPECT_EQ(p.comfort.settings.turn, c.turnAfter);
        EXPECT_EQ(p.comfort.settings.seated, c.seatedAfter);
        // The labels are read without a step in between, so the click itself has to renew them and
        // not only the next frame.
        EXPECT_EQ(p.turnLabel->Text(), c.turnText);
        EXPECT_EQ(p.seatedLabel->Text(), c.seatedText);
        EXPECT_EQ(p.comfort.recentres, 0);
    }
}

TEST(ComfortMenu, RecentresOnItsButtonFollowsChoicesMadeElsewhereAndIgnoresClicksWhileHidden) {
    // The default settings are snap turning and standing, which the checks below rely on.
    ComfortPanel p({});
    p.recentre->Click();
    EXPECT_EQ(p.comfort.recentres, 1);
    // A playthrough step or the headset changed a choice: the label follows at the next frame.
    p.comfort.settings.seated = true;
    // Nothing has told the menu about the change yet, so the old text stays until a frame runs.
    EXPECT_EQ(p.seatedLabel->Text(), "Play: standing");
    p.engine->Step(kFrame);
    EXPECT_EQ(p.seatedLabel->Text(), "Play: seated");
    // Hidden with the menu, its listeners are gone: the buttons' events reach nothing.
    p.panel->SetActive(false);
    // Invoke raises the event directly, where Click would be stopped by the hidden button. Only
    // the removal of the listeners can keep the settings and the count unchanged.
    p.turn->onClick.Invoke();
    p.recentre->onClick.Invoke();
    EXPECT_EQ(p.comfort.settings.turn, ComfortSettings::Turn::Snap);
    EXPECT_EQ(p.comfort.recentres, 1);
    p.panel->SetActive(true);  // shown again: connected again, once
    p.recentre->Click();
    // One more than before; a listener added again without the earlier removal would have made it
    // three.
    EXPECT_EQ(p.comfort.recentres, 2);
}

}  // namespace
}  // namespace keyhole
