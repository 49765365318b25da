/*
 * Runs a scene in a window or hidden, driven by mouse and keyboard or by a playthrough. Open has
 * to succeed before Run, Capture or Draw: it loads the playthrough, finds the scene, builds the
 * session and then the window, view and panels. Run picks RunPlaythrough or RunHands and
 * afterwards writes the screenshot and the recording. PollEvents gathers events into the fields of
 * Impl, TakeInput turns them into one SimInput for a session frame, and DrawFrame renders scene,
 * labels and panels.
 */
#include "sim/Simulator.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <chrono>
#include <ostream>
#include <thread>

#include "playthrough/Paths.h"
#include "playthrough/Runner.h"
#include "playthrough/SceneQuery.h"
#include "sim/LiveAudio.h"
#include "sim/Panels.h"
#include "sim/SceneKeys.h"
#include "sim/SceneView.h"
#include "sim/SimSession.h"
#include "sim/ViewLabels.h"
#include "sim/Window.h"
#include "sim/WindowUi.h"

namespace keyhole {

namespace {

using Clock = std::chrono::steady_clock;

// A drag of 100 pixels turns the view by 15 degrees.
constexpr float kLookDegreesPerPixel = 0.15f;

const char* const kControlsHelp =
    "right drag: look   W A S D: walk   Q / E: down / up\n"
    "1 / 2 / Tab: take the left / right hand\n"
    "the hand follows the cursor; wheel: depth\n"
    "G: grip on / off   left mouse: trigger\n"
    "B or middle mouse: primary button\n"
    "T (hold): teleport ray   P: pause\n"
    "N: one frame while paused   Esc: quit\n"
    "other keys (F, Space, Ctrl ...) reach the room";

double Ms(Clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

// Everything behind Simulator, including the input that waits between PollEvents, which collects
// it, and TakeInput, which hands it on and clears it.
struct Simulator::Impl {
    explicit Impl(SimOptions o) : options(std::move(o)) {}

    SimOptions options;
    // Set only when a playthrough file was given; its presence decides in Run who drives the
    // player.
    std::optional<Playthrough> playthrough;
    std::unique_ptr<SimSession> session;
    LiveAudio audio;
    SimWindow window;
    SceneView view;
    std::unique_ptr<SimPanels> panels;
    WindowUi ui;
    bool quit = false;
    FrameTimes times;

    // Mouse and keyboard state between frames.
    bool looking = false;
    // Mouse motion summed over all events since the last TakeInput, so several small moves between
    // two logic frames are not lost.
    Vec2 lookPixels{0.0f};
    float wheel = 0.0f;
    // Presses wait here until a frame takes them. When no logic frame is due they stay set, so a
    // quick tap still counts.
    bool takeLeft = false, takeRight = false, gripToggle = false, stepFrame = false;

    bool Hidden() const { return options.hidden; }

    // Several simulators may live in one process (tests): each has its own GL and ImGui context.
    void Activate() const { ui.Activate(); }

    // The size in pixels to draw at. A hidden run has the size from the options, whatever the
    // window reports.
    void TargetSize(int& w, int& h) const {
        if (Hidden()) {
            w = options.width;
            h = options.height;
        } else {
            window.DrawableSize(w, h);
        }
    }

    ViewCamera Camera() const {
        int w = 1, h = 1;
        TargetSize(w, h);
        // The height is kept at 1 or more, so a window of zero height does not divide by zero.
        const float aspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
        ViewCamera cam = session->Camera(aspect);
        // A fixed viewpoint replaces the head's pose but keeps its aspect. Without lookAt the view
        // faces kVecForward; lookAt without lookFrom has no effect.
        if (options.lookFrom) {
            cam.position = *options.lookFrom;
            const Vec3 at = options.lookAt ? *options.lookAt : *options.lookFrom + kVecForward;
            cam.rotation = LookRotation(glm::normalize(at - cam.position));
        }
        return cam;
    }

    void PollEvents() {
        Activate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // ImGui sees every event first, including those the simulator acts on below.
            ui.Process(e);
            const ImGuiIO& io = ImGui::GetIO();
            switch (e.type) {
                case SDL_QUIT:
                    quit = true;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE)
                        quit = true;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    // A drag that starts over a panel belongs to the panel, so it does not turn
                    // the view.
                    if (e.button.button == SDL_BUTTON_RIGHT && !io.WantCaptureMouse) {
                        looking = true;
                        // Relative mode hides the cursor and keeps motion coming at the window's
                        // edge, so a long drag can go on turning.
                        SDL_SetRelativeMouseMode(SDL_TRUE);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    // Not gated by WantCaptureMouse: the release has to end the look wherever the
                    // cursor is, or the mouse would stay in relative mode.
                    if (e.button.button == SDL_BUTTON_RIGHT) {
                        looking = false;
                        SDL_SetRelativeMouseMode(SDL_FALSE);
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (looking)
                        lookPixels +=
                            Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
                    break;
                case SDL_MOUSEWHEEL:
                    if (!io.WantCaptureMouse)
                        wheel += static_cast<float>(e.wheel.y);
                    break;
                case SDL_KEYDOWN:
                    // Key repeats are skipped, or holding G would flip the grip again and again
                    // and holding P would flicker between paused and running.
                    if (io.WantCaptureKeyboard || e.key.repeat)
                        break;
                    switch (e.key.keysym.sym) {
                        case SDLK_ESCAPE:
                            quit = true;
                            break;
                        case SDLK_1:
                            takeLeft = true;
                            break;
                        case SDLK_2:
                            takeRight = true;
                            break;
                        case SDLK_TAB:
                            // Tab goes to the other hand: left gives right, and right gives left.
                            // With no controls, as during a playthrough, it falls to the left
                            // flag.
                            if (session->Controls() && session->Controls()->ActiveHand() == Hand::Left)
                                takeRight = true;
                            else
                                takeLeft = true;
                            break;
                        case SDLK_g:
                            gripToggle = true;
                            break;
                        case SDLK_p:
                            session->paused = !session->paused;
                            break;
                        case SDLK_n:
                            stepFrame = true;
                            break;
                        default:
                            break;
                    }
                    break;
                default:
                    break;
            }
        }
    }

    // This frame's mouse and keyboard, as intentions; edges are consumed.
    SimInput TakeInput() {
        SimInput in;
        const ImGuiIO& io = ImGui::GetIO();
        int mx = 0, my = 0, ww = 1, wh = 1;
        const Uint32 buttons = SDL_GetMouseState(&mx, &my);
        // SDL reports the mouse in window coordinates, so the division uses the window size and
        // not the drawable size, which can be larger on high-density screens. The result is a
        // fraction from the top left.
        SDL_GetWindowSize(window.Handle(), &ww, &wh);
        in.cursor = Vec2(static_cast<float>(mx) / static_cast<float>(std::max(ww, 1)),
                         static_cast<float>(my) / static_cast<float>(std::max(wh, 1)));
        // While looking, the cursor is in relative mode and its position means nothing for the
        // hand, so it counts as outside the view.
        in.cursorInView =
            !Hidden() && !looking && !io.WantCaptureMouse && (SDL_GetMouseFocus() == window.Handle());
        // SDL's y grows downward, so it is negated: a drag of 20 pixels right and 10 up gives a
        // look of (3, 1.5) degrees.
        in.look = Vec2(lookPixels.x, -lookPixels.y) * kLookDegreesPerPixel;
        lookPixels = Vec2(0.0f);
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        // While a panel has the keyboard these stay at their defaults, so typing in a field does
        // not walk the player or raise the teleport ray.
        if (!io.WantCaptureKeyboard) {
            in.move = HeldMove(keys);
            in.teleport = keys[SDL_SCANCODE_T];
            in.primary = keys[SDL_SCANCODE_B] || (buttons & SDL_BUTTON(SDL_BUTTON_MIDDLE));
        }
        if (!io.WantCaptureKeyboard)
            in.keys = HeldSceneKeys(keys);
        in.trigger = !io.WantCaptureMouse && (buttons & SDL_BUTTON(SDL_BUTTON_LEFT));
        in.wheel = wheel;
        wheel = 0.0f;
        in.takeLeft = takeLeft;
        in.takeRight = takeRight;
        in.gripToggle = gripToggle;
        // Cleared once taken, so that of several frames run in one pass only the first sees the
        // press. Otherwise one G with two frames due would switch the grip on and off again.
        takeLeft = takeRight = gripToggle = false;
        return in;
    }

    ViewStats DrawFrame(bool withPanels) {
        Activate();
        const auto start = Clock::now();
        int w = 1, h = 1;
        TargetSize(w, h);
        // The target has to be bound before the view draws, since SceneView draws into whatever
        // framebuffer is bound.
        window.BindTarget(w, h);
        ViewOptions vo;
        vo.interaction = options.interaction;
        if (HandControls* c = session->Controls())
            vo.activeHand = c->ActiveHand() == Hand::Left ? 0 : 1;
        vo.selected = panels ? panels->Selected() : nullptr;
        view.Draw(session->GetEngine(), Camera(), w, h, vo);

        ui.NewFrame(Hidden(), w, h);
        const ImGuiIO& io = ImGui::GetIO();
        // The background list lies over the scene but under the panels. The scale turns drawable
        // pixels into ImGui units: with a display 1280 wide and a drawable 2560 wide it is 0.5.
        AddViewLabels(*ImGui::GetBackgroundDrawList(), view.Labels(),
                      io.DisplaySize.x / static_cast<float>(std::max(w, 1)));
        if (withPanels && panels)
            panels->Draw(times, view.Stats(), session->Controls() ? kControlsHelp : "");
        ui.Render(w, h);
        // Set after the panels are drawn, so the time they show is that of the draw before.
        times.drawMs = Ms(Clock::now() - start);
        return view.Stats();
    }

    void Show() {
        DrawFrame(options.panels);
        window.Present();
    }

    bool BudgetReached() const {
        // Counts the engine's own frames, not drawn ones; a budget of 0 or less means no limit.
        return options.frames > 0 && session->GetEngine().time.frameCount >= options.frames;
    }

    // Hands by mouse and keyboard until the budget or the window ends.
    void RunHands() {
        session->TakeControls();
        auto last = Clock::now();
        while (!quit && !BudgetReached()) {
            const auto frameStart = Clock::now();
            PollEvents();
            // A hidden run ignores the clock and does one logic frame per pass, as fast as it can
            // and without drawing.
            int due = 1;
            if (!Hidden()) {
                const auto now = Clock::now();
                due = session->FramesDue(std::chrono::duration<double>(now - last).count());
                last = now;
                // FramesDue returns 0 while paused, so a step request puts one frame back. The
                // panel's request is asked for only while paused.
                if (session->paused && (stepFrame || (panels && panels->TakeStepRequest())))
                    due = 1;
            }
            // Cleared on every pass, so N pressed while the simulation runs does not come back as
            // a step after a later pause.
            stepFrame = false;
            int w = 1, h = 1;
            TargetSize(w, h);
            // Set before the frames run, because the session uses it for the camera through which
            // the hands follow the cursor.
            session->viewAspect = static_cast<float>(w) / static_cast<float>(std::max(h, 1));
            const auto logicStart = Clock::now();
            // The budget is checked before each frame and not just per pass: with a budget of 100,
            // 98 frames done and 4 due, only 2 run.
            for (int i = 0; i < due && !BudgetReached(); ++i) {
                SimInput in = TakeInput();
                if (i > 0)
                    in.look = Vec2(0.0f);
                session->Frame(in);
                audio.Feed();
            }
            times.logicFrames = due;
            times.logicMs = Ms(Clock::now() - logicStart);
            if (!Hidden()) {
                Show();
                times.frameMs = Ms(Clock::now() - frameStart);
            }
        }
    }

    // A playthrough drives the player; the view follows every frame, in real time when visible.
    int RunPlaythrough(std::ostream& out, std::ostream& err) {
        RunOptions ro;
        ro.out = &out;
        auto last = Clock::now();
        double owed = 0.0;
        // Called by the runner after each logic frame; returning false ends the run. Holding back
        // the return is what pauses the playthrough, since the next frame waits for it.
        ro.afterFrame = [&]() {
            audio.Feed();
            // Recorded before the budget check, so the last frame of a limited run is in the
            // recording too.
            if (SimRecorder* r = session->Recorder())
                r->Capture(InputSystem::Of(session->GetEngine()));
            if (BudgetReached())
                return false;
            if (Hidden())
                return true;
            PollEvents();
            do {
                const auto drawStart = Clock::now();
                Show();
                PollEvents();
                const auto now = Clock::now();
                times.frameMs = Ms(now - drawStart);
                owed += std::chrono::duration<double>(now - last).count() * session->speed;
                last = now;
                const bool stepping = stepFrame || (panels && panels->TakeStepRequest());
                stepFrame = false;
                if (session->paused && !stepping) {
                    std::this_thread::sleep_for(std::chrono::milliseconds(16));
                    // Time spent paused is not owed, so the playthrough does not rush to catch up
                    // on resume.
                    owed = 0.0;
                    // In a do loop this jumps to the condition, so closing the window while paused
                    // still ends the wait.
                    continue;
                }
                const double frame = 1.0 / playthrough->frameRate;
                if (owed < frame)
                    std::this_thread::sleep_for(std::chrono::duration<double>(frame - owed));
                owed = std::max(0.0, owed - frame);
                break;
            } while (!quit);
            return !quit;
        };
        PlaythroughRunner runner(session->GetEngine(), *playthrough, ro);
        const RunResult result = runner.Run();
        // A run ended early by the budget or by closing the window is not a failure and gives 0.
        if (!result.passed && !result.stopped) {
            err << result.failure << '\n';
            return 1;
        }
        return 0;
    }
};

Simulator::Simulator(SimOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

Simulator::~Simulator() {
    // This simulator's context is made current first, since another one in the process may be
    // active. Panels go before the session they point into, and the ImGui and GL resources before
    // the window that holds their context.
    impl_->Activate();
    impl_->panels.reset();
    impl_->ui.Destroy();
    // A failed Open may have left no window and so no GL context, in which case the view has
    // nothing to free.
    if (impl_->window.IsOpen())
        impl_->view.Destroy();
    impl_->session.reset();
    impl_->window.Close();
}

// Returns 0 when ready, 2 for a bad playthrough, scene or selection, and 3 when the window or the
// GL view cannot be made.
int Simulator::Open(std::ostream& err) {
    SimOptions& o = impl_->options;
    uint64_t seed = o.seed;
    double frameRate = 60.0;
    if (!o.playthroughFile.empty()) {
        PlaythroughParse parsed = LoadPlaythrough(o.playthroughFile);
        if (!parsed.Ok()) {
            for (const auto& e : parsed.errors)
                err << e << '\n';
            return 2;
        }
        impl_->playthrough = std::move(*parsed.playthrough);
        // The playthrough's seed and frame rate replace the option's seed and the default of 60,
        // since its steps are counted in frames.
        seed = impl_->playthrough->seed;
        frameRate = impl_->playthrough->frameRate;
    }
    // The playthrough's scene is looked for next to it first; one named on the command line
    // is a path or a name in the working folder or the scenes folder.
    std::string problem;
    std::filesystem::path sceneFile;
    if (o.scene.empty() && impl_->playthrough && !impl_->playthrough->scene.empty()) {
        // Written back into the options, because the window title and the recording's scene name
        // are taken from there later.
        o.scene = impl_->playthrough->scene;
        sceneFile = ResolveScene(o.scene, o.scenesFolder, FolderOf(o.playthroughFile), problem);
    } else {
        if (o.scene.empty())
            o.scene = "escape_room";
        sceneFile = ResolveSceneArgument(o.scene, o.scenesFolder, problem);
    }
    if (sceneFile.empty()) {
        err << problem << '\n';
        return 2;
    }
    impl_->session = std::make_unique<SimSession>(sceneFile, seed, frameRate);
    if (!impl_->session->Ok()) {
        for (const auto& p : impl_->session->Problems())
            err << p << '\n';
        return 2;
    }
    // Started before any frame has run, so the recording covers the run from its first frame.
    if (!o.record.empty())
        impl_->session->StartRecording();

    std::string error;
    if (!impl_->window.Open(("keyhole sim: " + o.scene).c_str(), o.width, o.height, o.hidden, error)) {
        err << error << '\n';
        return 3;
    }
    // Comes after the window, because compiling the GL program needs the current context that the
    // window brings.
    if (!impl_->view.Create(error)) {
        err << error << '\n';
        return 3;
    }
    impl_->ui.Create(impl_->window);
    impl_->panels = std::make_unique<SimPanels>(impl_->session->GetEngine(), impl_->session.get());
    // Sound only for a window someone watches; headless runs stay silent and byte-stable.
    if (!o.hidden)
        impl_->audio.Open(impl_->session->GetEngine(), FolderOf(sceneFile), err);
    // Done last, since the selection is kept by the panels, which have to exist by now.
    if (!o.select.empty()) {
        std::string problem;
        SceneObject* picked = FindByPath(impl_->session->GetEngine().GetScene(), o.select, &problem);
        if (!picked) {
            err << "--select: " << problem << '\n';
            return 2;
        }
        impl_->panels->Select(picked);
    }
    return 0;
}

int Simulator::Run(std::ostream& out, std::ostream& err) {
    Impl& s = *impl_;
    int code = 0;
    if (s.playthrough) {
        code = s.RunPlaythrough(out, err);
    } else {
        // The sink lives on this stack frame, so it has to be removed from the log before the
        // block ends. A playthrough gets the stream through its run options instead.
        StreamLogSink sink(out);
        s.session->GetEngine().log.AddSink(&sink);
        s.RunHands();
        s.session->GetEngine().log.RemoveSink(&sink);
    }
    if (!s.options.screenshot.empty()) {
        std::string error;
        // Capture draws afresh, so a hidden run, which has drawn nothing so far, still gives a
        // picture of its final state.
        if (!WritePng(s.options.screenshot, Capture(), error)) {
            err << error << '\n';
            // The first failure's code stands: a playthrough that failed with 1 still returns 1
            // when the picture cannot be written either.
            code = code ? code : 2;
        }
    }
    if (!s.options.record.empty()) {
        std::string error;
        // The recorder exists here because Open starts it under the same condition, a non-empty
        // record path.
        if (!s.session->Recorder()->Write(s.options.record, SceneNameOf(s.options.scene), s.session->Seed(),
                                          s.session->FrameRate(), error)) {
            err << error << '\n';
            code = code ? code : 2;
        }
    }
    return code;
}

Image Simulator::Capture() {
    // Panels are left out of hidden pictures, even when the options ask for them.
    impl_->DrawFrame(impl_->options.panels && !impl_->Hidden());
    return impl_->window.ReadTarget();
}

void Simulator::Draw() {
    impl_->DrawFrame(impl_->options.panels && !impl_->Hidden());
    // Waits until the GL commands are done, so a caller that times this call measures the drawing
    // and not just its queueing.
    glFinish();
}

SimSession& Simulator::Session() {
    // Valid only once Open has created the session.
    return *impl_->session;
}

ViewCamera Simulator::Camera() const {
    return impl_->Camera();
}

bool Simulator::Project(const Vec3& world, Vec2& pixel) const {
    Vec2 p;
    // The camera gives fractions of the view, which are scaled to pixels: (0.25, 0.5) at 1280 by
    // 720 becomes (320, 360). When it cannot project the point, pixel is left untouched.
    if (!impl_->Camera().Project(world, p))
        return false;
    int w = 1, h = 1;
    impl_->TargetSize(w, h);
    pixel = Vec2(p.x * static_cast<float>(w), p.y * static_cast<float>(h));
    return true;
}

int RunSimulator(const SimOptions& options, std::ostream& out, std::ostream& err) {
    Simulator sim(options);
    const int opened = sim.Open(err);
    if (opened != 0)
        return opened;
    return sim.Run(out, err);
}

}  // namespace keyhole
