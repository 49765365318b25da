// What a headset shows after the solve: the room drawn into the runtime's images, one pass per
// eye. The recorded solve is replayed with the OpenGL session; at its end the head turns to the
// door; the door light must show in its unlocked colour in each eye where that eye, set half
// the eye separation to its side with its own field of view, sees it. Needs a display (label
// "gui"; skipped without one).
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "engine/Scene.h"
#include "playthrough/SceneQuery.h"
#include "sim/Png.h"
#include "tests/headset/SolveRecording.h"
#include "tests/support/Files.h"

namespace keyhole {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

bool HasDisplay() {
    const char* x = std::getenv("DISPLAY");
    return x && *x;
}

// The test runtime's eyes (its README): 0.064 m apart, fields of view mirroring each other.
constexpr float kIpd = 0.064f;
struct EyeFov {
    float left, right, up, down;
};
constexpr EyeFov kLeftEye{-0.95f, 0.75f, 0.80f, -0.85f};
constexpr EyeFov kRightEye{-0.75f, 0.95f, 0.80f, -0.85f};
constexpr int kEyePixels = 256;

// Where a world point lands in an eye's image (pixels from the top left).
Vec2 Project(const Vec3& world, const Vec3& eye, const Quat& rotation, const EyeFov& fov) {
    const Vec3 local = glm::inverse(rotation) * (world - eye);
    const float l = std::tan(fov.left), r = std::tan(fov.right), u = std::tan(fov.up), d = std::tan(fov.down);
    return {(local.x / local.z - l) / (r - l) * kEyePixels, (u - local.y / local.z) / (u - d) * kEyePixels};
}

// The centre of the door light's green within `radius` pixels of `around`; false when none.
bool GreenNear(const Image& img, Vec2 around, int radius, Vec2& centre) {
    double sx = 0, sy = 0;
    int n = 0;
    for (int y = std::max(0, int(around.y) - radius); y <= std::min(img.height - 1, int(around.y) + radius);
         ++y) {
        for (int x = std::max(0, int(around.x) - radius);
             x <= std::min(img.width - 1, int(around.x) + radius); ++x) {
            const uint8_t* p = img.At(x, y);
            if (p[1] > 150 && p[1] > p[0] + 60 && p[1] > p[2] + 60) {
                sx += x + 0.5;
                sy += y + 0.5;
                ++n;
            }
        }
    }
    if (n < 4)
        return false;
    centre = Vec2(static_cast<float>(sx / n), static_cast<float>(sy / n));
    return true;
}

Image Read(const fs::path& file) {
    Image img;
    const std::string bytes = testing::ReadText(file);
    EXPECT_TRUE(DecodePng(std::vector<uint8_t>(bytes.begin(), bytes.end()), img)) << file;
    return img;
}

TEST(VrPicture, AfterTheSolveEachEyeSeesTheDoorLightUnlockedFromItsOwnPlace) {
    if (!HasDisplay())
        GTEST_SKIP() << "no display (run under xvfb-run)";
    const testing::ScratchFolder folder("keyhole_vr_picture_");
    const fs::path& dir = folder.Path();
    std::unique_ptr<SimSession> end;
    const fs::path recording = testing::RecordSolve(dir, &end);
    ASSERT_TRUE(end);
    Scene& scene = end->GetEngine().GetScene();
    std::string problem;
    SceneObject* light = FindByPath(scene, "Door/Door Light", &problem);
    SceneObject* head = FindByPath(scene, "XR Origin/Camera Offset/Main Camera", &problem);
    ASSERT_TRUE(light && head) << problem;
    const Transform& space = *head->GetTransform().Parent();

    // The head 0.6 m from the light on the player's side, level with it, looking at it.
    const Vec3 target = light->GetTransform().Position();
    Vec3 away = head->GetTransform().Position() - target;
    away.y = 0.0f;
    const Vec3 eyeAt = target + glm::normalize(away) * 0.6f;
    const Quat look = LookRotation(target - eyeAt);
    const Vec3 trackedAt = space.InverseTransformPoint(eyeAt);
    const Quat trackedLook = glm::normalize(glm::inverse(space.Rotation()) * look);

    json script = json::parse(testing::ReadText(recording));
    script["steps"].push_back({{"do", "pose"},
                               {"head",
                                {{"position", {trackedAt.x, trackedAt.y, trackedAt.z}},
                                 {"rotation", {trackedLook.x, trackedLook.y, trackedLook.z, trackedLook.w}}}},
                               {"frames", 5}});
    script["maxFrames"] = script["maxFrames"].get<int>() + 5;
    std::ofstream(dir / "solve_then_door.json") << script.dump(1);
    script["runtime"] = {{"eyeSize", {kEyePixels, kEyePixels}}};
    std::ofstream(dir / "runtime_script.json") << script.dump(1);

    const testing::CommandRun run = testing::RunCommand(
        "env", "XR_RUNTIME_JSON='" KEYHOLE_XR_RUNTIME_JSON "' KEYHOLE_XR_SCRIPT='" +
                   (dir / "runtime_script.json").string() + "' KEYHOLE_XR_EYE_PNG='" +
                   (dir / "eye.png").string() +
                   "' KEYHOLE_XR_EYE_PNG_EYE=both '" KEYHOLE_EXE "' vr --quiet --playthrough '" +
                   (dir / "solve_then_door.json").string() + "'");
    ASSERT_EQ(run.exitCode, 0) << run.output;
    const Image left = Read(dir / "eye-left.png");
    const Image right = Read(dir / "eye-right.png");
    ASSERT_EQ(left.width, kEyePixels);
    ASSERT_EQ(right.width, kEyePixels);

    const Vec3 side = look * Vec3(kIpd * 0.5f, 0.0f, 0.0f);
    const Vec2 wantLeft = Project(target, eyeAt - side, look, kLeftEye);
    const Vec2 wantRight = Project(target, eyeAt + side, look, kRightEye);
    Vec2 seenLeft, seenRight;
    ASSERT_TRUE(GreenNear(left, wantLeft, 12, seenLeft))
        << "no unlocked door light near " << wantLeft.x << "," << wantLeft.y << " in the left eye";
    ASSERT_TRUE(GreenNear(right, wantRight, 12, seenRight))
        << "no unlocked door light near " << wantRight.x << "," << wantRight.y << " in the right eye";
    EXPECT_NEAR(seenLeft.x, wantLeft.x, 2.0f);
    EXPECT_NEAR(seenLeft.y, wantLeft.y, 2.0f);
    EXPECT_NEAR(seenRight.x, wantRight.x, 2.0f);
    EXPECT_NEAR(seenRight.y, wantRight.y, 2.0f);
    // The eyes differ by the separation: without it the light would sit where the shared head
    // sees it through each eye's field of view, several pixels from where it is.
    const Vec2 noSeparation = Project(target, eyeAt, look, kRightEye);
    EXPECT_GT(std::fabs(noSeparation.x - seenRight.x), 4.0f);
    EXPECT_NEAR(seenLeft.y, seenRight.y, 1.0f);
}

}  // namespace
}  // namespace keyhole
