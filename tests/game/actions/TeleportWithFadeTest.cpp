// Teleport destinations that fade: which event fades, when the request goes out and the
// event is raised, what a cancelled selection, a second teleport during the first, a
// vanished interactor or a missing canvas do; and TeleportPlayer's request.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/Canvas.h"
#include "engine/CanvasGroup.h"
#include "game/GameTypes.h"
#include "game/actions/FadeCanvas.h"
#include "game/actions/TeleportAnchorWithFade.h"
#include "game/actions/TeleportAreaWithFade.h"
#include "game/actions/TeleportPlayer.h"
#include "tests/support/XrWorld.h"

namespace keyhole {
namespace {

// Plays teleports against a simulated rig at 50 frames a second and writes what happens, with its
// frame number, into a journal that the tests compare as a whole. Selecting or triggering a
// destination starts a fade; once the view is covered, the destination raises its event and the
// rig's provider carries out the request, and both leave a line. A comparison therefore checks the
// order, the timing and the absence of other events at once. The last tests use the same rig for
// TeleportPlayer, which sends its request without a fade. The fixture owns the world, and its rig
// and canvas pointers refer into it.
constexpr float kFrame = 0.02f;

// A rig with rays, a fade canvas (clear) and a fading anchor at (3, 0.05, 4) facing +X. The
// journal notes "<frame> <what>" relative to `origin`: the anchor's events, and each
// teleport with the opacity the canvas shows then.
class TeleportWithFadeTest : public ::testing::Test {
protected:
    // Types are registered before objects are built from them. The subscriber reads `group` when a
    // teleport happens, not now, so a canvas made later is still seen; without one the opacity is
    // noted as -1. Cutting the number to four characters turns 1.000000 into "1.00".
    TeleportWithFadeTest() {
        RegisterGameTypes(w.registry);
        w.MakeFloor();
        rig = &w.MakeRig(Vec3{0.0f}, true);
        rig->provider->teleported.Subscribe([this](const TeleportRequest&) {
            Note("teleport alpha " + std::to_string(group ? group->Alpha() : -1.0f).substr(0, 4));
        });
    }

    // Has to run before MakeAnchor, because a destination looks for its fade canvas when it is
    // created. The components and the clear opacity are set within one batch, so the canvas is
    // complete when the batch ends.
    void MakeCanvas() {
        SceneObject& o = w.GetScene().CreateObject("Fade Canvas");
        w.GetScene().BeginBatch();
        group = o.AddComponent<CanvasGroup>();
        group->SetAlpha(0.0f);
        fade = o.AddComponent<FadeCanvas>();
        w.GetScene().EndBatch();
    }

    TeleportAnchorWithFade& MakeAnchor(const std::string& name, const Vec3& at, TeleportTrigger trigger) {
        SceneObject& a = w.GetScene().CreateObject(name);
        a.GetTransform().SetPosition(at);
        a.GetTransform().SetEulerAngles({0.0f, 90.0f, 0.0f});
        w.GetScene().BeginBatch();
        // The box is 0.1 thick, so at a height of 0.05 its top is at 0.1, which is the height the
        // tests point the ray at.
        a.AddComponent<BoxCollider>()->size = Vec3{1.0f, 0.1f, 1.0f};
        auto* anchor = a.AddComponent<TeleportAnchorWithFade>();
        anchor->teleportTrigger = trigger;
        anchor->matchOrientation = MatchOrientation::TargetUpAndForward;
        w.GetScene().EndBatch();
        Watch(*anchor, name);
        return *anchor;
    }

    // Each handler keeps its own copy of the name, since it runs long after this call has
    // returned. An exit whose interactor no longer exists is noted differently, so a test can tell
    // the two apart.
    void Watch(Interactable& i, const std::string& name) {
        i.selectEntered.Subscribe([this, name](const SelectEnterEventArgs&) { Note(name + " entered"); });
        i.selectExited.Subscribe([this, name](const SelectExitEventArgs& a) {
            Note(name + " exited" + (a.interactorObject ? "" : " without interactor"));
        });
        i.activated.Subscribe([this, name](const ActivateEventArgs&) { Note(name + " activated"); });
        i.deactivated.Subscribe([this, name](const DeactivateEventArgs&) { Note(name + " deactivated"); });
    }

    void Note(const std::string& what) {
        journal.push_back(std::to_string(w.engine.time.frameCount - origin) + " " + what);
    }
    void Step(int frames = 1) {
        for (int i = 0; i < frames; ++i)
            w.engine.Step(kFrame);
    }
    // The next frame is frame 0 of the journal.
    void StartJournal() {
        journal.clear();
        // The count is that of the last finished frame, so adding 1 makes the next Step frame 0.
        // Anything a test does directly after this call, before stepping, is noted as frame -1.
        origin = w.engine.time.frameCount + 1;
    }

    test::XrWorld w;
    test::XrRig* rig = nullptr;
    // Both stay null until MakeCanvas runs; a test that reads the opacity has to call it first.
    CanvasGroup* group = nullptr;
    FadeCanvas* fade = nullptr;
    std::vector<std::string> journal;
    int64_t origin = 0;
};

struct TriggerCase {
    const char* name;
    TeleportTrigger trigger;
    // The exact lines expected, in order. Two events in the same frame must also come in the order
    // given.
    std::vector<std::string> journal;
};

class TeleportTriggers : public TeleportWithFadeTest, public ::testing::WithParamInterface<TriggerCase> {};

// Grip at frame 0, trigger down at 3 and up at 5, grip up at 7. A quarter-second fade at
// 50 frames a second covers the view 14 frames after it starts.
TEST_P(TeleportTriggers, OnlyTheTriggerEventFadesAndTeleportsOnceTheViewIsCovered) {
    MakeCanvas();
    TeleportAnchorWithFade& anchor = MakeAnchor("Anchor", {3.0f, 0.05f, 4.0f}, GetParam().trigger);
    Step();
    Player& p = w.GetPlayer();
    p.PointAt(Hand::Right, {3.0f, 0.1f, 4.0f});
    Step();
    // The grip below selects whatever the ray hits, so without this check a badly aimed ray would
    // show up as a puzzling empty journal.
    ASSERT_EQ(rig->right.ray->HitInteractable(), &anchor);

    StartJournal();
    p.Grip(Hand::Right);
    Step(3);
    p.Trigger(Hand::Right);
    Step(2);
    p.Trigger(Hand::Right, false);
    Step(2);
    p.Grip(Hand::Right, false);
    Step(40);
    // The expected frames are the input frame plus 14: grip up at 7 gives 21, trigger down at 3
    // gives 17, trigger up at 5 gives 19 and grip down at 0 gives 14. Stepping 40 more frames
    // leaves time for the view to clear again.
    EXPECT_EQ(journal, GetParam().journal);
    // The fade's own value runs past zero on its last step, while the opacity on the canvas stops
    // at exactly 0. Hence the two different checks.
    EXPECT_LT(fade->Alpha(), 0.0f) << "the view is clear again";
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    const Vec3 cam = rig->head->GetTransform().Position();
    EXPECT_NEAR(cam.x, 3.0f, 1e-4f);
    EXPECT_NEAR(cam.z, 4.0f, 1e-4f);
}

// An event that is not listed must not be noted. With OnActivated, for instance, releasing the
// trigger at frame 5 and the grip at frame 7 adds no line, although both happen before the
// teleport at 17.
INSTANTIATE_TEST_SUITE_P(
    Fade, TeleportTriggers,
    ::testing::Values(TriggerCase{"OnSelectExited",
                                  TeleportTrigger::OnSelectExited,
                                  {"0 Anchor entered", "21 Anchor exited", "21 teleport alpha 1.00"}},
                      // At once without a fade, then again once covered; select exited never raised.
                      TriggerCase{"OnSelectEntered",
                                  TeleportTrigger::OnSelectEntered,
                                  {"0 Anchor entered", "0 teleport alpha 0.00", "14 Anchor entered",
                                   "14 teleport alpha 1.00"}},
                      TriggerCase{"OnActivated",
                                  TeleportTrigger::OnActivated,
                                  {"0 Anchor entered", "17 Anchor activated", "17 teleport alpha 1.00"}},
                      TriggerCase{"OnDeactivated",
                                  TeleportTrigger::OnDeactivated,
                                  {"0 Anchor entered", "19 Anchor deactivated", "19 teleport alpha 1.00"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The selection begins and is cancelled before the first frame, so the fade starts at -1 and the
// exit is raised 14 frames later, at 13. There is no teleport line, and the head is still at x =
// 0.
TEST_F(TeleportWithFadeTest, ACancelledSelectionFadesButSendsNoRequest) {
    MakeCanvas();
    TeleportAnchorWithFade& anchor =
        MakeAnchor("Anchor", {3.0f, 0.05f, 4.0f}, TeleportTrigger::OnSelectExited);
    Step();
    StartJournal();
    w.manager->SelectEnter(*rig->right.ray, anchor);
    anchor.SetEnabled(false);  // ends the selection as cancelled
    // The highest opacity is sampled after each frame, because by the end the canvas is clear
    // again and would look as if no fade had happened.
    float highest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        Step();
        highest = std::max(highest, group->Alpha());
    }
    EXPECT_EQ(journal, (std::vector<std::string>{"-1 Anchor entered", "13 Anchor exited"}));
    EXPECT_FLOAT_EQ(highest, 1.0f);
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    EXPECT_NEAR(rig->head->GetTransform().Position().x, 0.0f, 1e-5f);
}

// Alone, A would finish at frame 13. B starts after frame 4 and resets the shared fade, so both
// sequences wait until 4 + 14 = 18. The two requests are then carried out in the same frame, and
// the rig ends at B, x = -2.
TEST_F(TeleportWithFadeTest, ASecondTeleportDuringTheFirstRestartsTheFadeAndBothWaitForIt) {
    MakeCanvas();
    TeleportAnchorWithFade& a = MakeAnchor("A", {3.0f, 0.05f, 4.0f}, TeleportTrigger::OnSelectExited);
    TeleportAnchorWithFade& b = MakeAnchor("B", {-2.0f, 0.05f, 1.0f}, TeleportTrigger::OnSelectExited);
    Step();
    StartJournal();
    RayInteractor& ray = *rig->right.ray;
    w.manager->SelectEnter(ray, a);
    w.manager->SelectExit(ray, a);  // A's sequence starts now, before frame 0
    Step(5);
    // A frame adds 0.02 / 0.25 = 0.08 to the fade, so five frames give 0.4.
    EXPECT_NEAR(fade->Alpha(), 0.4f, 1e-4f);
    w.manager->SelectEnter(ray, b);
    w.manager->SelectExit(ray, b);  // B's fade in starts over from 0
    EXPECT_FLOAT_EQ(fade->Alpha(), 0.0f);
    Step(40);
    // Nothing moves until B's fade has covered the view (14 frames after frame 4).
    // A's select exited is raised only with its handling, which waits for B's fade too.
    EXPECT_EQ(journal, (std::vector<std::string>{"-1 A entered", "4 B entered", "18 A exited", "18 B exited",
                                                 "18 teleport alpha 1.00", "18 teleport alpha 1.00"}));
    EXPECT_NEAR(rig->head->GetTransform().Position().x, -2.0f, 1e-4f);
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
}

TEST_F(TeleportWithFadeTest, AnInteractorGoneDuringTheFadeRaisesTheEventWithoutARequest) {
    MakeCanvas();
    TeleportAnchorWithFade& anchor =
        MakeAnchor("Anchor", {3.0f, 0.05f, 4.0f}, TeleportTrigger::OnSelectExited);
    Step();
    StartJournal();
    w.manager->SelectEnter(*rig->right.ray, anchor);
    w.manager->SelectExit(*rig->right.ray, anchor);
    // The selection has already ended normally, and the sequence is waiting for the fade when its
    // interactor disappears. The exit event must still be raised, now without an interactor, and
    // no request may follow.
    w.GetScene().Destroy(*rig->right.rayObject);
    Step(30);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"-1 Anchor entered", "13 Anchor exited without interactor"}));
    // The streamed text is evaluated only when the check fails, so front() is not called on an
    // empty log.
    EXPECT_TRUE(w.log.lines.empty()) << w.log.lines.front().text;
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
}

struct CutOffCase {
    const char* name;
    bool destroy;  // destroy the anchor's object instead of deactivating it
};

class CutOffSequence : public TeleportWithFadeTest, public ::testing::WithParamInterface<CutOffCase> {};

// The anchor's object goes away while the view is hidden: no teleport, and the view does not
// stay hidden.
TEST_P(CutOffSequence, RevealsTheViewAgain) {
    MakeCanvas();
    TeleportAnchorWithFade& anchor =
        MakeAnchor("Anchor", {3.0f, 0.05f, 4.0f}, TeleportTrigger::OnSelectExited);
    Step();
    StartJournal();
    w.manager->SelectEnter(*rig->right.ray, anchor);
    w.manager->SelectExit(*rig->right.ray, anchor);
    Step(10);
    // Ten frames of 0.08 each: the view is largely hidden but not yet covered, so the sequence is
    // still waiting when it is cut off.
    EXPECT_NEAR(group->Alpha(), 0.8f, 1e-4f);
    // Deactivating takes effect at once and its result is checked straight away: the opacity jumps
    // from 0.8 to 1 and the fade turns round. Destroying completes with the frame, so that case
    // steps first and is judged by its end state.
    if (GetParam().destroy) {
        w.GetScene().Destroy(anchor.Owner());
        Step();
    } else {
        anchor.Owner().SetActive(false);
        EXPECT_FLOAT_EQ(group->Alpha(), 1.0f) << "the fade out starts from opaque";
        EXPECT_FALSE(fade->IsFadingIn());
    }
    Step(30);
    // The interrupted sequence raises neither the exit nor a teleport. The canvas must still
    // return to clear, since nothing else would uncover the view.
    EXPECT_EQ(journal, (std::vector<std::string>{"-1 Anchor entered"}));
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
    EXPECT_TRUE(w.log.lines.empty()) << w.log.lines.front().text;
}

INSTANTIATE_TEST_SUITE_P(Anchor, CutOffSequence,
                         ::testing::Values(CutOffCase{"Deactivated", false}, CutOffCase{"Destroyed", true}),
                         [](const auto& info) { return std::string(info.param.name); });

// The reference is looked up once, so a canvas that appears later does not fill it. The sequence
// stops before raising the exit event, which is why the journal ends with the entry, and the log
// holds a single error.
TEST_F(TeleportWithFadeTest, WithoutAFadeCanvasTheSequenceStopsWithAnErrorNamingTheField) {
    TeleportAnchorWithFade& anchor =
        MakeAnchor("Anchor", {3.0f, 0.05f, 4.0f}, TeleportTrigger::OnSelectExited);
    MakeCanvas();  // too late: the anchor looked when it was created
    Step();
    StartJournal();
    w.manager->SelectEnter(*rig->right.ray, anchor);
    w.manager->SelectExit(*rig->right.ray, anchor);
    Step(30);
    EXPECT_EQ(journal, (std::vector<std::string>{"-1 Anchor entered"}));
    ASSERT_EQ(w.log.lines.size(), 1u);
    EXPECT_EQ(w.log.lines[0].text,
              "TeleportAnchorWithFade on 'Anchor': required reference 'fadeCanvas' (FadeCanvas) is empty in "
              "FadeSequence");
    EXPECT_FLOAT_EQ(group->Alpha(), 0.0f);
}

TEST_F(TeleportWithFadeTest, TheAreaTeleportsToWhereTheRayPointsOnceCovered) {
    MakeCanvas();
    SceneObject& o = w.GetScene().CreateObject("Area");
    o.GetTransform().SetPosition({-3.0f, 0.0f, 3.0f});
    w.GetScene().BeginBatch();
    o.AddComponent<BoxCollider>()->size = Vec3{3.0f, 0.1f, 3.0f};
    // The trigger is left at its default, and the journal shows that the exit starts the fade: the
    // grip is released at frame 2 and the teleport comes at 16.
    auto* area = o.AddComponent<TeleportAreaWithFade>();
    w.GetScene().EndBatch();
    Watch(*area, "Area");
    Step();
    Player& p = w.GetPlayer();
    p.PointAt(Hand::Right, {-3.5f, 0.05f, 2.5f});
    Step();
    StartJournal();
    p.Grip(Hand::Right);
    Step(2);
    p.Grip(Hand::Right, false);
    Step(30);
    EXPECT_EQ(journal,
              (std::vector<std::string>{"0 Area entered", "16 Area exited", "16 teleport alpha 1.00"}));
    const Vec3 cam = rig->head->GetTransform().Position();
    // The target is the point hit by the ray, not the middle of the area at (-3, 0, 3). The box is
    // 0.1 thick around y = 0, so its surface is at 0.05 and the head stands its usual height above
    // that.
    EXPECT_NEAR(cam.x, -3.5f, 1e-3f);
    EXPECT_NEAR(cam.y, 0.05f + test::XrWorld::kHeadHeight, 1e-3f);
    EXPECT_NEAR(cam.z, 2.5f, 1e-3f);
}

// ---------------------------------------------------------------------------------------
// TeleportPlayer

struct PlayerCase {
    const char* name;
    bool withAnchor;
    bool withProvider;
    bool destinationElsewhere;  // the anchor's destination transform is another object's
    bool anchorDestroyed;
    bool providerDisabled;
    // The expected outcome: whether calling Teleport leaves a request waiting at the provider.
    bool queued;
};

class TeleportPlayerRequest : public TeleportWithFadeTest,
                              public ::testing::WithParamInterface<PlayerCase> {};

TEST_P(TeleportPlayerRequest, QueuesTheAnchorsDestinationOrNothing) {
    const PlayerCase& c = GetParam();
    Scene& s = w.GetScene();
    SceneObject& a = s.CreateObject("Anchor");
    a.GetTransform().SetPosition({-4.0f, 0.5f, -1.0f});
    a.GetTransform().SetEulerAngles({0.0f, 180.0f, 0.0f});
    SceneObject& elsewhere = s.CreateObject("Elsewhere");
    elsewhere.GetTransform().SetPosition({1.0f, 0.0f, 6.0f});
    // The pitch of 10 degrees tilts the destination's up axis away from vertical, so the camera
    // checks at the end have to measure along that axis and not along world y.
    elsewhere.GetTransform().SetEulerAngles({10.0f, 30.0f, 0.0f});
    s.BeginBatch();
    auto* anchor = a.AddComponent<TeleportationAnchor>();
    anchor->matchOrientation = MatchOrientation::TargetUpAndForward;
    if (c.destinationElsewhere)
        anchor->teleportAnchorTransform = &elsewhere.GetTransform();
    auto* tp = s.CreateObject("Switch").AddComponent<TeleportPlayer>();
    if (c.withAnchor)
        tp->anchor = anchor;
    if (c.withProvider)
        tp->provider = rig->provider;
    s.EndBatch();
    // Collects the requests the provider has carried out, so the test can check their contents as
    // well as their number.
    std::vector<TeleportRequest> done;
    rig->provider->teleported.Subscribe([&](const TeleportRequest& r) { done.push_back(r); });
    Step(3);
    if (c.anchorDestroyed) {
        s.Destroy(a);
        // The destruction completes in this frame; from then on the component holds a reference to
        // an anchor that no longer exists and has to treat it like an empty one.
        Step();
    }
    if (c.providerDisabled)
        rig->provider->SetEnabled(false);
    // Taken before the next frame moves the clock, because the request must carry the time of the
    // call and not the time it is carried out.
    const double at = w.engine.time.time;
    tp->Teleport();
    // The request waits until the next frame, so it is checked here as pending and after the Step
    // as done.
    EXPECT_EQ(rig->provider->HasPendingRequest(), c.queued);
    Step();
    EXPECT_TRUE(w.log.lines.empty()) << w.log.lines.front().text;
    ASSERT_EQ(done.size(), c.queued ? 1u : 0u);
    if (!c.queued) {
        EXPECT_NEAR(rig->head->GetTransform().Position().x, 0.0f, 1e-5f);
        // With nothing queued there is no done[0] to inspect, so the refused cases end after
        // checking that the rig has not moved.
        return;
    }
    const Transform& dest = c.destinationElsewhere ? elsewhere.GetTransform() : a.GetTransform();
    const TeleportRequest& r = done[0];
    EXPECT_LT(glm::length(r.destinationPosition - dest.Position()), 1e-5f);
    // A quaternion and its negative describe the same rotation, so the absolute value of the dot
    // product is compared with 1.
    EXPECT_LT(std::abs(std::abs(glm::dot(r.destinationRotation, dest.Rotation())) - 1.0f), 1e-5f);
    EXPECT_EQ(r.matchOrientation, MatchOrientation::TargetUpAndForward);
    EXPECT_FLOAT_EQ(r.requestTime, static_cast<float>(at));
    // The camera stands on the destination, facing its forward.
    const Transform& cam = rig->head->GetTransform();
    EXPECT_LT(glm::length(cam.Position() - (dest.Position() + dest.Up() * test::XrWorld::kHeadHeight)),
              1e-3f);
    // Removes the part of each forward vector that lies along the destination's up axis, so a
    // pitched head does not disturb the comparison. What is left is the heading, normalised
    // because removing that part shortens the vector.
    Vec3 f = cam.Forward() - dest.Up() * glm::dot(cam.Forward(), dest.Up());
    Vec3 want = dest.Forward() - dest.Up() * glm::dot(dest.Forward(), dest.Up());
    EXPECT_LT(glm::length(glm::normalize(f) - glm::normalize(want)), 1e-3f);
}

// The first two cases differ in where the destination is taken from: the anchor's own transform,
// or another object's when one is assigned. The other four break one condition each and must queue
// nothing, without logging an error.
INSTANTIATE_TEST_SUITE_P(
    Teleport, TeleportPlayerRequest,
    ::testing::Values(PlayerCase{"RotatedAnchor", true, true, false, false, false, true},
                      PlayerCase{"DestinationElsewhere", true, true, true, false, false, true},
                      PlayerCase{"NoProvider", true, false, false, false, false, false},
                      PlayerCase{"NoAnchor", false, true, false, false, false, false},
                      PlayerCase{"AnchorDestroyed", true, true, false, true, false, false},
                      PlayerCase{"ProviderRefuses", true, true, false, false, true, false}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace keyhole
