// The headset backend against the project's scripted OpenXR runtime, on the bundled room
// half way through the solve, in the same run:
// - BM_HeadsetStereoFrame: drawing one headset frame (both eyes into the runtime's images,
//   512 x 512 each, views located, images acquired and released) against the simulator's
//   mono frame of the same view at the same size, drawn in the same context (the goal: at
//   most 2.1 times). Needs a display (xvfb-run: Mesa's software OpenGL); skips without one.
// - BM_HeadsetBackendFrame: a headless session's own cost per frame (events, xrWaitFrame and
//   xrBeginFrame, action sync, locating the head and hands, xrEndFrame) against the engine's
//   logic frame it paces.
#include <benchmark/benchmark.h>

#include <epoxy/gl.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "engine/Scene.h"
#include "headset/HeadsetRun.h"
#include "headset/StereoView.h"
#include "playthrough/Runner.h"
#include "sim/SceneView.h"
#include "sim/SimSession.h"
#include "xr/RigOrigin.h"

namespace keyhole {
namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

// The room with keys in their locks and fuses in the box (500 frames of the solve).
std::unique_ptr<SimSession> RoomMidSolve() {
    const std::filesystem::path scenes = DefaultScenesFolder();
    PlaythroughParse parsed = LoadPlaythrough((scenes / "playthroughs" / "solve.json").string());
    if (!parsed.Ok())
        return nullptr;
    auto session = std::make_unique<SimSession>(scenes / "escape_room.scene.json", parsed.playthrough->seed,
                                                parsed.playthrough->frameRate);
    if (!session->Ok())
        return nullptr;
    RunOptions options;
    options.frameLimit = 500;  // the run stops there, half way
    PlaythroughRunner(session->GetEngine(), *parsed.playthrough, options).Run();
    return session;
}

// The test runtime with a script that holds the head still for as long as the benchmark runs.
void UseTestRuntime(int eyePixels);

// The room mid-solve with a session of the test runtime attached to its engine; null (the
// benchmark skipped with the reason) when either fails.
std::unique_ptr<SimSession> RoomInHeadset(benchmark::State& state, HeadsetRun& run, int eyePixels) {
    UseTestRuntime(eyePixels);
    auto room = RoomMidSolve();
    if (!room) {
        state.SkipWithError("the room did not load");
        return nullptr;
    }
    std::vector<std::string> problems;
    if (!run.Attach(room->GetEngine(), PlayRequest{}, problems)) {
        state.SkipWithError(("no headset session: " + problems.front()).c_str());
        return nullptr;
    }
    return room;
}

void UseTestRuntime(int eyePixels) {
    const std::filesystem::path script =
        std::filesystem::temp_directory_path() / "keyhole_headset_bench.json";
    std::ofstream(script) << R"({"frameRate": 72, "runtime": {"eyeSize": [)" << eyePixels << ", " << eyePixels
                          << R"(]}, "steps": [{"runtime": "wait", "frames": 100000000}]})";
    setenv("XR_RUNTIME_JSON", KEYHOLE_XR_RUNTIME_JSON, 0);
    setenv("KEYHOLE_XR_SCRIPT", script.c_str(), 1);
    unsetenv("KEYHOLE_XR_RECORD");
}

// Times the stereo view's drawing.
class TimedView : public HeadsetView {
public:
    StereoView view;
    double drawMs = 0.0;
    bool Prepare(HeadsetSession& s, const void*& binding, std::string& error) override {
        return view.Prepare(s, binding, error);
    }
    bool Start(HeadsetSession& s, std::string& error) override { return view.Start(s, error); }
    bool Draw(Engine& engine, HeadsetSession& s, const HeadsetFrame& frame,
              const std::function<void(Vec3&, Quat&)>& toWorld,
              std::vector<const XrCompositionLayerBaseHeader*>& layers, std::string& error) override {
        const auto t0 = Clock::now();
        const bool ok = view.Draw(engine, s, frame, toWorld, layers, error);
        glFinish();  // the drawing done, not only queued
        drawMs += Ms(Clock::now() - t0);
        return ok;
    }
    void Stop() override { view.Stop(); }
};

constexpr int kEyePixels = 512;

void BM_HeadsetStereoFrame(benchmark::State& state) {
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) {
        state.SkipWithError("no display (run under xvfb-run)");
        return;
    }
    TimedView stereo;
    HeadsetRun run(HeadsetRunOptions{}, &stereo);
    auto room = RoomInHeadset(state, run, kEyePixels);
    if (!room)
        return;
    Engine& engine = room->GetEngine();
    // The simulator's frame of the same view, in the same context, at one eye's size.
    SceneView mono;
    std::string error;
    if (!mono.Create(error)) {
        state.SkipWithError(error.c_str());
        return;
    }
    GLuint fbo = 0, color = 0, depth = 0;
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    glGenTextures(1, &color);
    glBindTexture(GL_TEXTURE_2D, color);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, kEyePixels, kEyePixels, 0, GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, kEyePixels, kEyePixels);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);

    double monoMs = 0.0;
    for (auto _ : state) {
        float seconds = 0.0f;
        if (!run.BeforeFrame(seconds)) {
            state.SkipWithError(run.Error().c_str());
            break;
        }
        engine.Step(seconds);
        run.AfterFrame();
        const auto t0 = Clock::now();
        glBindFramebuffer(GL_FRAMEBUFFER, fbo);
        glViewport(0, 0, kEyePixels, kEyePixels);
        ViewCamera camera = room->Camera(1.0f);
        camera.fovY = 90.0f;  // about the runtime's eyes' height of view
        mono.Draw(engine, camera, kEyePixels, kEyePixels, ViewOptions{});
        glFinish();
        monoMs += Ms(Clock::now() - t0);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["stereo_ms"] = stereo.drawMs / n;
    state.counters["mono_ms"] = monoMs / n;
    state.counters["stereo_over_mono"] = monoMs > 0.0 ? stereo.drawMs / monoMs : 0.0;
    mono.Destroy();
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
    run.Finish(engine, RunResult{});
}
BENCHMARK(BM_HeadsetStereoFrame)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_HeadsetBackendFrame(benchmark::State& state) {
    HeadsetRunOptions options;
    options.session.headless = true;
    HeadsetRun run(options);
    auto room = RoomInHeadset(state, run, 64);
    if (!room)
        return;
    Engine& engine = room->GetEngine();
    double backend = 0.0, logic = 0.0;
    for (auto _ : state) {
        float seconds = 0.0f;
        const auto t0 = Clock::now();
        if (!run.BeforeFrame(seconds)) {
            state.SkipWithError(run.Error().c_str());
            break;
        }
        const auto t1 = Clock::now();
        engine.Step(seconds);
        const auto t2 = Clock::now();
        run.AfterFrame();
        const auto t3 = Clock::now();
        backend += Ms(t1 - t0) + Ms(t3 - t2);
        logic += Ms(t2 - t1);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["backend_ms"] = backend / n;
    state.counters["logic_ms"] = logic / n;
    state.counters["backend_over_logic"] = logic > 0.0 ? backend / logic : 0.0;
    run.Finish(engine, RunResult{});
}
BENCHMARK(BM_HeadsetBackendFrame)->Unit(benchmark::kMicrosecond)->MinTime(1.0);

}  // namespace
}  // namespace keyhole
