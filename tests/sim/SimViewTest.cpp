// The simulator's picture, drawn headless in a hidden window (under xvfb-run with Mesa's
// software OpenGL): regions of the picture are checked with a tolerance. Without a display
// the tests skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>

#include <SDL.h>

#include "engine/SceneObject.h"
#include "playthrough/Runner.h"
#include "sim/SimSession.h"
#include "sim/Simulator.h"
#include "tests/sim/Display.h"
#include "tests/support/Files.h"
#include "xr/InputSystem.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"
#include "xr/XRNode.h"

namespace keyhole {
namespace {

// Opens a simulator per situation, runs it for a set number of frames and judges the result by
// mean colours, projected positions, hand state, exit codes or written files. Headless builds the
// options, Open and Run must succeed in that order, and only then are Project, Capture and Session
// consulted. A scene position goes through Project to a pixel, and Around averages the captured
// picture there. Comparisons over time use separate simulators with different frame counts instead
// of pausing one run.
struct Rgb {
    float r = 0, g = 0, b = 0;
    float Luma() const { return 0.299f * r + 0.587f * g + 0.114f * b; }
};

// Mean colour of the square of `radius` pixels around `at`.
Rgb Around(const Image& img, Vec2 at, int radius) {
    Rgb sum;
    int n = 0;
    for (int y = static_cast<int>(at.y) - radius; y <= static_cast<int>(at.y) + radius; ++y) {
        for (int x = static_cast<int>(at.x) - radius; x <= static_cast<int>(at.x) + radius; ++x) {
            // Pixels outside the picture are left out of both the sum and the count, so a square
            // over the edge isn't darkened by them.
            if (x < 0 || y < 0 || x >= img.width || y >= img.height)
                continue;
            const uint8_t* p = img.At(x, y);
            sum.r += p[0] / 255.0f;
            sum.g += p[1] / 255.0f;
            sum.b += p[2] / 255.0f;
            ++n;
        }
    }
    // A square wholly outside the picture has n = 0 and yields black instead of dividing by zero.
    if (n)
        sum = {sum.r / n, sum.g / n, sum.b / n};
    return sum;
}

// The radius is the longer side, so the square covers the whole picture from its centre: at
// 640x360 it spans x from -320 to 960, and Around drops the excess.
float MeanLuma(const Image& img) {
    return Around(img, Vec2(img.width / 2.0f, img.height / 2.0f), std::max(img.width, img.height)).Luma();
}

std::string Text(const Rgb& c) {
    std::ostringstream s;
    s << "rgb(" << c.r << ", " << c.g << ", " << c.b << ")";
    return s.str();
}

// A bare name such as "solve.json" is looked up in the playthroughs folder of the scenes; anything
// containing a slash is taken as a path unchanged.
SimOptions Headless(const std::string& playthrough, int frames) {
    SimOptions o;
    o.scenesFolder = DefaultScenesFolder();
    o.playthroughFile = playthrough.find('/') == std::string::npos
                            ? (o.scenesFolder / "playthroughs" / playthrough).string()
                            : playthrough;
    o.frames = frames;
    o.hidden = true;
    o.panels = false;
    o.width = 640;
    o.height = 360;
    return o;
}

using testing::HasDisplay;
using testing::kLeakCheckedBuild;

// Opens and runs a simulator; skips the test when no window can be opened.
#define RUN_OR_SKIP(sim)                                                 \
    do {                                                                 \
        if (!HasDisplay())                                               \
            GTEST_SKIP() << "no display (run under xvfb-run)";           \
        if (kLeakCheckedBuild)                                           \
            GTEST_SKIP() << "the system's GL driver leaks at exit";      \
        std::ostringstream err_, out_;                                   \
        const int opened_ = (sim).Open(err_);                            \
        if (opened_ == 3)                                                \
            GTEST_SKIP() << err_.str();                                  \
        ASSERT_EQ(opened_, 0) << err_.str();                             \
        ASSERT_EQ((sim).Run(out_, err_), 0) << err_.str() << out_.str(); \
    } while (0)

// A missing object fails the test through EXPECT_TRUE, since ASSERT_TRUE can't be used in a
// function that returns a value. The origin is returned so that the caller can go on without a
// null dereference.
Vec3 PositionOf(Simulator& sim, const char* name) {
    const SceneObject* o = sim.Session().GetEngine().GetScene().Find(name);
    EXPECT_TRUE(o) << name;
    return o ? o->GetTransform().Position() : Vec3(0.0f);
}

TEST(SimView, TheDoorLightTurnsFromLockedToUnlockedAfterTheSolve) {
    const Vec3 from(0.6f, 1.7f, 0.8f);
    // Both runs share this camera, so the frame count is the only option that differs between the
    // two pictures.
    auto look = [&](int frames) {
        SimOptions o = Headless("solve.json", frames);
        o.lookFrom = from;
        o.lookAt = Vec3(1.8f, 2.1f, 2.43f);
        return o;
    };
    Simulator locked(look(5));
    // The macro's skip and assert return from the test body itself, which a helper function could
    // not do; the lines below are reached only when Open and Run both returned 0.
    RUN_OR_SKIP(locked);
    Vec2 at;
    ASSERT_TRUE(locked.Project(PositionOf(locked, "Door Light"), at));
    const Rgb before = Around(locked.Capture(), at, 2);
    EXPECT_LT(before.g, 0.35f) << Text(before);
    EXPECT_LT(before.g - before.r, 0.1f) << "not yet green: " << Text(before);

    Simulator solved(look(0));
    RUN_OR_SKIP(solved);
    ASSERT_TRUE(solved.Project(PositionOf(solved, "Door Light"), at));
    const Rgb after = Around(solved.Capture(), at, 2);
    EXPECT_GT(after.g, 0.6f) << Text(after);
    // Brightness alone isn't enough: white (1, 1, 1) passes the check on green above, but its lead
    // over red is 0 and fails here.
    EXPECT_GT(after.g - after.r, 0.3f) << Text(after);
    EXPECT_GT(after.g - after.b, 0.3f) << Text(after);
}

TEST(SimView, TheFadeCanvasDarkensTheViewDuringATeleport) {
    Simulator start(Headless("teleport_anchor.json", 3));
    RUN_OR_SKIP(start);
    const float open = MeanLuma(start.Capture());
    // The later limits are fractions of this value, so it needs a floor. With open at 0.5, the
    // faded picture must stay below 0.05 and the one after arrival must exceed 0.35.
    EXPECT_GT(open, 0.3f);

    Simulator faded(Headless("teleport_anchor.json", 24));
    RUN_OR_SKIP(faded);
    const float dark = MeanLuma(faded.Capture());
    EXPECT_LT(dark, open * 0.1f) << "open " << open << ", while teleporting " << dark;

    Simulator arrived(Headless("teleport_anchor.json", 50));
    RUN_OR_SKIP(arrived);
    const float after = MeanLuma(arrived.Capture());
    EXPECT_GT(after, open * 0.7f) << "the view comes back after the teleport: " << after;
}

TEST(SimView, AHeldObjectIsDrawnAtTheHand) {
    SimOptions o = Headless(std::string(KEYHOLE_SIM_TEST_DATA) + "/hold_key.json", 0);
    o.interaction = false;  // the key alone, no hand box over it
    Simulator held(o);
    RUN_OR_SKIP(held);
    const Vec3 key = PositionOf(held, "Cabinet Key");
    const Vec3 hand = PositionOf(held, "Right Controller");
    Vec2 keyAt, handAt;
    ASSERT_TRUE(held.Project(key, keyAt));
    ASSERT_TRUE(held.Project(hand, handAt));
    EXPECT_LT(glm::length(keyAt - handAt), 40.0f) << "the key is drawn away from the hand";
    const Image picture = held.Capture();
    const Rgb drawn = Around(picture, keyAt, 1);

    // The same spot with the key still on its table shows what stands behind it.
    SimOptions early = o;
    // Everything but the frame count is copied from the first run, because keyAt is reused below
    // and must mean the same spot in both pictures.
    early.frames = 2;
    Simulator before(early);
    RUN_OR_SKIP(before);
    const Rgb behind = Around(before.Capture(), keyAt, 1);
    // Objects without a renderer are drawn from their collider in a blue grey.
    EXPECT_GT(drawn.b, drawn.r) << Text(drawn);
    // Red and blue differences are added, so 0.05 and 0.04 together pass where neither would
    // alone.
    EXPECT_GT(std::abs(drawn.b - behind.b) + std::abs(drawn.r - behind.r), 0.08f)
        << "key " << Text(drawn) << ", background " << Text(behind);
}

TEST(SimView, KeysWorkTheHandTheyHold) {
    if (!HasDisplay() || kLeakCheckedBuild)
        GTEST_SKIP() << "no display, or a leak-checked build";
    SimOptions o = Headless("solve.json", 3);
    // The playthrough is cleared in favour of a bare scene, leaving the pushed keys as the input
    // under test.
    o.playthroughFile.clear();
    o.scene = "escape_room";
    Simulator sim(o);
    // Open and Run are called by hand here because the key events have to be queued between them.
    std::ostringstream out, err;
    const int opened = sim.Open(err);
    if (opened == 3)
        GTEST_SKIP() << err.str();
    ASSERT_EQ(opened, 0) << err.str();
    // SDL copies each event into its queue and keeps the order, so 1 arrives before g and the grip
    // is expected on the left hand, with the right one still open.
    for (SDL_Keycode key : {SDLK_1, SDLK_g}) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        SDL_PushEvent(&e);
    }
    ASSERT_EQ(sim.Run(out, err), 0) << err.str();
    HandControls* hands = sim.Session().Controls();
    ASSERT_TRUE(hands);
    EXPECT_EQ(hands->ActiveHand(), Hand::Left);
    EXPECT_TRUE(hands->GripClosed(Hand::Left));
    EXPECT_FALSE(hands->GripClosed(Hand::Right));
    InputSystem& input = InputSystem::Of(sim.Session().GetEngine());
    EXPECT_EQ(input.RawDevice(XRNode::LeftHand).grip, 1.0f);
    EXPECT_EQ(input.RawDevice(XRNode::RightHand).grip, 0.0f);
}

TEST(SimView, AScreenshotIsWrittenAsAPng) {
    // Declared before the simulator, the folder is destroyed after it.
    const testing::ScratchFolder folder("keyhole_sim_shot_");
    const std::string path = (folder.Path() / "shot.png").string();
    SimOptions o = Headless("teleport_anchor.json", 2);
    o.screenshot = path;
    Simulator sim(o);
    RUN_OR_SKIP(sim);
    std::ifstream f(path, std::ios::binary);
    // The extra parentheses keep this from being parsed as a function declaration. A file that
    // can't be opened gives an empty vector.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    Image img;
    ASSERT_TRUE(DecodePng(bytes, img));
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 360);
}

TEST(SimView, AnUnwritableScreenshotOrRecordingIsReported) {
    if (!HasDisplay() || kLeakCheckedBuild)
        GTEST_SKIP() << "no display, or a leak-checked build";
    SimOptions o = Headless("teleport_anchor.json", 2);
    o.screenshot = "/no/such/folder/shot.png";
    o.record = "/no/such/folder/run.json";
    Simulator sim(o);
    std::ostringstream out, err;
    const int opened = sim.Open(err);
    if (opened == 3)
        GTEST_SKIP() << err.str();
    ASSERT_EQ(opened, 0) << err.str();
    // Opening succeeds despite both bad paths; the failure shows in Run's exit code. Both messages
    // are required, so one failed write must not keep the other from being reported.
    EXPECT_EQ(sim.Run(out, err), 2);
    EXPECT_NE(err.str().find("/no/such/folder/shot.png: cannot write the screenshot"), std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("/no/such/folder/run.json: cannot write the recording"), std::string::npos)
        << err.str();
}

}  // namespace
}  // namespace keyhole
