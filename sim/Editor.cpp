/*
 * Runs the scene editor's window, in which the same view serves for editing and for playing the
 * scene. Each frame turns window events into state such as cursor, drag, look motion and key
 * edges, then either flies the editor's camera or feeds that state to the running play, draws
 * scene, handles and panels, and finally carries out what the panels asked for. Edits go through
 * the document, while a handle drag moves the object in the view and is committed on release. Open
 * must have returned 0 before frames are run or the document, panels or camera are used.
 */
#include "sim/Editor.h"

#include <SDL.h>
#include <epoxy/gl.h>
#include <imgui.h>

#include <chrono>
#include <cmath>
#include <optional>
#include <ostream>

#include "engine/Scene.h"
#include "engine/SceneObject.h"
#include "playthrough/Paths.h"
#include "playthrough/SceneQuery.h"
#include "sim/EditorDocument.h"
#include "sim/EditorPanels.h"
#include "sim/SceneKeys.h"
#include "sim/SceneView.h"
#include "sim/SimSession.h"
#include "sim/ViewLabels.h"
#include "sim/Window.h"
#include "sim/WindowUi.h"
#include "xr/RigOrigin.h"

namespace keyhole {

namespace {

using Clock = std::chrono::steady_clock;

// Shared by the editor's camera and a play's look: a drag of 100 pixels turns 15 degrees.
constexpr float kLookDegreesPerPixel = 0.15f;
constexpr float kFlyMetresPerSecond = 2.0f;
constexpr float kWheelMetres = 0.25f;

// x, y, z and the scale handle's centre.
const ImU32 kAxisColors[4] = {IM_COL32(230, 70, 60, 255), IM_COL32(90, 210, 70, 255),
                              IM_COL32(70, 120, 240, 255), IM_COL32(220, 220, 220, 255)};
const ImU32 kHotColor = IM_COL32(255, 220, 60, 255);

// Replaces the alpha bits of a packed colour and keeps the rest. Alpha must lie in 0 to 255, or
// its bits would spill beyond their byte.
ImU32 WithAlpha(ImU32 c, int alpha) {
    return (c & ~IM_COL32_A_MASK) | (static_cast<ImU32>(alpha) << IM_COL32_A_SHIFT);
}

}  // namespace

// All of the editor's state. Event handlers write the input fields, and FlyCamera or PlayInput
// uses them up, whichever mode is running.
struct Editor::Impl {
    explicit Impl(EditorOptions o) : options(std::move(o)) {}

    EditorOptions options;
    // Null until Open succeeds in loading a scene; nearly everything below reads it without
    // checking.
    std::unique_ptr<EditorDocument> doc;
    SimWindow window;
    SceneView view;
    HandleSettings handles;
    std::unique_ptr<EditorPanels> panels;
    WindowUi ui;
    std::string title;
    // Set when leaving has been agreed; Frame then returns false once it has finished its work.
    bool closing = false;

    // The editor's own camera (a play looks from the head instead).
    Vec3 eye{0.0f, 1.6f, -2.0f};
    // Both angles are in degrees. Zero yaw looks along +z, 90 along +x, and positive pitch looks
    // up.
    float yaw = 0.0f;
    float pitch = 0.0f;

    // The mouse as the window's events tell it (pushed events too), in window pixels.
    Vec2 mouse{0.0f};
    bool leftDown = false;
    bool looking = false;
    // Motion gathered over the events of a frame, set to zero by whoever uses it, so no movement
    // counts twice.
    Vec2 lookPixels{0.0f};
    float wheel = 0.0f;
    std::optional<HandleDrag> drag;
    // A path rather than a pointer: the object is looked up at each move, and nothing happens if
    // it is no longer there.
    std::string dragged;  // the path of the object being dragged
    HandlePart hot;

    // A play's edges, consumed by its next logic frame.
    bool takeLeft = false, takeRight = false, gripToggle = false;
    Clock::time_point last = Clock::now();

    void Activate() const { ui.Activate(); }

    // The size in pixels of what is drawn. A hidden window uses the size from the options, so
    // output does not depend on the display.
    void TargetSize(int& w, int& h) const {
        if (options.hidden) {
            w = options.width;
            h = options.height;
        } else {
            window.DrawableSize(w, h);
        }
    }

    // The height is raised to at least 1, so a window with no height does not cause a division by
    // zero.
    float Aspect() const {
        int w = 1, h = 1;
        TargetSize(w, h);
        return static_cast<float>(w) / static_cast<float>(std::max(h, 1));
    }

    // Builds the forward vector from the two angles: yaw 90 and pitch 0 give (1, 0, 0). There is
    // no roll.
    Quat EyeRotation() const {
        const float y = glm::radians(yaw), p = glm::radians(pitch);
        return LookRotation(Vec3(std::sin(y) * std::cos(p), std::sin(p), std::cos(y) * std::cos(p)));
    }

    // The inverse of EyeRotation; the direction must not be zero, as it is normalised. The clamp
    // keeps a rounding result just above 1 from making asin return NaN.
    void LookAlong(const Vec3& forward) {
        const Vec3 f = glm::normalize(forward);
        yaw = glm::degrees(std::atan2(f.x, f.z));
        pitch = glm::degrees(std::asin(std::clamp(f.y, -1.0f, 1.0f)));
    }

    ViewCamera Camera() const {
        // During a play the session's camera answers, so picking, projecting and drawing all
        // follow the player's view without asking the mode.
        if (SimSession* play = doc->Play())
            return play->Camera(Aspect());
        ViewCamera cam;
        cam.aspect = Aspect();
        cam.position = eye;
        cam.rotation = EyeRotation();
        return cam;
    }

    // The camera starts where it is told, else at the room's head.
    void PlaceCamera() {
        if (options.lookFrom) {
            eye = *options.lookFrom;
            LookAlong(options.lookAt ? *options.lookAt - eye : kVecForward);
            return;
        }
        // The first rig with a camera set decides; any tilt of the head to the side is lost, as
        // just yaw and pitch are kept. Without one, the default position stays.
        for (RigOrigin* rig : doc->View().GetScene().FindComponents<RigOrigin>()) {
            if (SceneObject* head = rig->camera.TryGet()) {
                eye = head->GetTransform().Position();
                LookAlong(head->GetTransform().Forward());
                return;
            }
        }
    }

    // The cursor in target pixels, and the ray through it.
    Vec2 CursorPixels() const {
        // Mouse events come in window units, while drawing uses drawable pixels, which differ on
        // high-density displays. With a window 800 wide and a target 1600 wide, mouse x 400
        // becomes 800.
        int w = 1, h = 1, ww = 1, wh = 1;
        TargetSize(w, h);
        SDL_GetWindowSize(window.Handle(), &ww, &wh);
        // For a hidden window the pushed mouse positions already count in target pixels, so the
        // scale becomes 1.
        if (options.hidden)
            ww = w, wh = h;
        return Vec2(mouse.x * static_cast<float>(w) / static_cast<float>(std::max(ww, 1)),
                    mouse.y * static_cast<float>(h) / static_cast<float>(std::max(wh, 1)));
    }
    Vec2 ViewSize() const {
        int w = 1, h = 1;
        TargetSize(w, h);
        return Vec2(static_cast<float>(w), static_cast<float>(h));
    }
    // The camera takes the cursor as a fraction of the view, hence the division.
    Vec3 CursorRay() const { return Camera().RayThrough(CursorPixels() / ViewSize()); }

    // Empty during a play or with nothing selected, which is what keeps handles from being drawn
    // or grabbed then.
    std::optional<HandleFrame> SelectedFrame() {
        SceneObject* o = doc->SelectedInView();
        if (!o || doc->Playing())
            return std::nullopt;
        return FrameOf(o->GetTransform(), Camera(), handles);
    }

    // An unfinished drag is dropped without being committed, so no drag carries over from one mode
    // into the other.
    void TogglePlay() {
        drag.reset();
        if (doc->Playing())
            doc->StopPlay();
        else
            doc->StartPlay();
    }

    // Tries the handles first, since they are drawn over the scene, then a pick the panels are
    // waiting for, then plain selection.
    void LeftPressed() {
        if (doc->Playing())
            return;
        if (auto frame = SelectedFrame()) {
            const HandlePart part = HitHandle(*frame, handles.mode, Camera(), CursorPixels(), ViewSize());
            if (part) {
                SceneObject* o = doc->SelectedInView();
                HandleDrag d(o->GetTransform(), *frame, part, handles, Camera().position, CursorRay());
                // A drag that could not start from this angle falls through, and the click is
                // treated as one on the scene.
                if (d.Active()) {
                    drag = d;
                    dragged = doc->Selected();
                    return;
                }
            }
        }
        const SceneObject* picked = view.Pick(Camera().position, CursorRay());
        // While the panels wait for a pick, a click on nothing keeps them waiting and leaves the
        // selection alone.
        if (panels->Picking()) {
            if (picked)
                panels->Picked(EditorDocument::PathOf(*picked));
            return;
        }
        // Clicking where there is no object clears the selection.
        doc->Select(picked ? EditorDocument::PathOf(*picked) : std::string());
    }

    // Moves the object in the view only; the document learns of the change when the button is
    // released.
    void Dragged() {
        if (!drag)
            return;
        if (SceneObject* o = FindByPath(doc->View().GetScene(), dragged))
            drag->To(o->GetTransform(), Camera().position, CursorRay());
    }

    void LeftReleased() {
        if (!drag)
            return;
        // The drag ends before the object is looked up, so it is over even when that object has
        // gone.
        drag.reset();
        if (SceneObject* o = FindByPath(doc->View().GetScene(), dragged))
            doc->CommitTransform(*o);
    }

    // Each press backs out of one thing, the innermost first: a drag, a pick, a play, and then the
    // editor. RequestLeave may refuse, and then the editor stays open.
    void Escape() {
        if (drag) {
            drag.reset();
            doc->Apply({.ok = true});  // the view back as the file has it
        } else if (panels->Picking()) {
            panels->Picked("");
        } else if (doc->Playing()) {
            doc->StopPlay();
        } else if (doc->RequestLeave()) {
            closing = true;
        }
    }

    // Shortcuts of the edit mode; true when the key was one.
    bool EditKey(const SDL_Keysym& key) {
        const bool ctrl = (key.mod & KMOD_CTRL) != 0;
        const bool shift = (key.mod & KMOD_SHIFT) != 0;
        // With Ctrl held the plain shortcuts are never reached, so an unlisted combination such as
        // Ctrl+W does not switch the handle mode.
        if (ctrl) {
            switch (key.sym) {
                case SDLK_z:
                    shift ? doc->Redo() : doc->Undo();
                    return true;
                case SDLK_y:
                    doc->Redo();
                    return true;
                case SDLK_s:
                    doc->Save();
                    return true;
                case SDLK_d:
                    if (!doc->Selected().empty())
                        doc->Apply(doc->Session().Duplicate(doc->Selected()));
                    return true;
                default:
                    return false;
            }
        }
        if (looking)
            return false;  // W A S D fly the camera while the right button is held
        switch (key.sym) {
            case SDLK_w:
                handles.mode = HandleMode::Move;
                return true;
            case SDLK_e:
                handles.mode = HandleMode::Rotate;
                return true;
            case SDLK_r:
                handles.mode = HandleMode::Scale;
                return true;
            case SDLK_l:
                handles.local = !handles.local;
                return true;
            case SDLK_x:
                handles.snap = !handles.snap;
                return true;
            case SDLK_DELETE:
                // The selection is cleared only after a deletion that succeeded; after a failed
                // one the object is still there and stays selected.
                if (!doc->Selected().empty() && doc->Apply(doc->Session().Delete(doc->Selected())))
                    doc->Select("");
                return true;
            case SDLK_f:
                if (SceneObject* o = doc->SelectedInView()) {
                    // Keeps the viewing direction and steps back 1.5 metres from the object, which
                    // puts it in the centre. Looking along +z at an object at (0, 1, 5), the eye
                    // goes to (0, 1, 3.5).
                    const Vec3 at = o->GetTransform().Position();
                    eye = at - EyeRotation() * kVecForward * 1.5f;
                }
                return true;
            default:
                return false;
        }
    }

    // A play's keys; true when the key was one.
    bool PlayKey(const SDL_Keysym& key) {
        switch (key.sym) {
            case SDLK_1:
                // Keys set a flag rather than act, because events arrive outside the play's logic
                // frames; PlayInput passes the flag on once.
                takeLeft = true;
                return true;
            case SDLK_2:
                takeRight = true;
                return true;
            case SDLK_TAB:
                // Tab switches hands: it takes the right when the left is active, and the left
                // otherwise, including when the play has no controls.
                if (SimSession* play = doc->Play();
                    play && play->Controls() && play->Controls()->ActiveHand() == Hand::Left)
                    takeRight = true;
                else
                    takeLeft = true;
                return true;
            case SDLK_g:
                gripToggle = true;
                return true;
            default:
                return false;
        }
    }

    void PollEvents() {
        Activate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) {
            // ImGui sees the event first, and the capture flags tested below tell whether a panel
            // has a claim on the mouse or keyboard.
            ui.Process(e);
            const ImGuiIO& io = ImGui::GetIO();
            switch (e.type) {
                case SDL_QUIT:
                    if (doc->RequestLeave())
                        closing = true;
                    break;
                case SDL_WINDOWEVENT:
                    if (e.window.event == SDL_WINDOWEVENT_CLOSE && doc->RequestLeave())
                        closing = true;
                    break;
                case SDL_MOUSEMOTION:
                    mouse = Vec2(static_cast<float>(e.motion.x), static_cast<float>(e.motion.y));
                    // Relative motion is used because the cursor itself stands still while
                    // relative mouse mode is on.
                    if (looking)
                        lookPixels +=
                            Vec2(static_cast<float>(e.motion.xrel), static_cast<float>(e.motion.yrel));
                    // Comes after the position is stored, since the drag reads the cursor ray from
                    // it.
                    Dragged();
                    break;
                case SDL_MOUSEBUTTONDOWN:
                    mouse = Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    // Capture is tested for presses but not for releases below, so a drag that
                    // ends over a panel still ends.
                    if (e.button.button == SDL_BUTTON_LEFT && !io.WantCaptureMouse) {
                        leftDown = true;
                        LeftPressed();
                    } else if (e.button.button == SDL_BUTTON_RIGHT && !io.WantCaptureMouse) {
                        looking = true;
                        // A hidden window does not seize the pointer of the desktop it runs on.
                        if (!options.hidden)
                            SDL_SetRelativeMouseMode(SDL_TRUE);
                    }
                    break;
                case SDL_MOUSEBUTTONUP:
                    mouse = Vec2(static_cast<float>(e.button.x), static_cast<float>(e.button.y));
                    if (e.button.button == SDL_BUTTON_LEFT) {
                        leftDown = false;
                        LeftReleased();
                    } else if (e.button.button == SDL_BUTTON_RIGHT) {
                        looking = false;
                        SDL_SetRelativeMouseMode(SDL_FALSE);
                    }
                    break;
                case SDL_MOUSEWHEEL:
                    if (!io.WantCaptureMouse)
                        wheel += static_cast<float>(e.wheel.y);
                    break;
                case SDL_KEYDOWN:
                    // Repeats are ignored, or holding F5 would start and stop the play over and
                    // over. Keys typed into a panel's text field do not reach the shortcuts.
                    if (io.WantCaptureKeyboard || e.key.repeat)
                        break;
                    if (e.key.keysym.sym == SDLK_ESCAPE)
                        Escape();
                    else if (e.key.keysym.sym == SDLK_F5)
                        TogglePlay();
                    else if (doc->Playing())
                        PlayKey(e.key.keysym);
                    else
                        EditKey(e.key.keysym);
                    break;
                default:
                    break;
            }
        }
    }

    // The editor's camera: turned by a right drag, flown with W A S D Q E while it is held,
    // pushed along the view by the wheel.
    void FlyCamera(float seconds) {
        yaw += lookPixels.x * kLookDegreesPerPixel;
        // Screen y grows downwards, so it is subtracted: moving the mouse up 100 pixels raises the
        // pitch by 15 degrees. The limit stays short of straight up, where a direction no longer
        // determines a yaw.
        pitch = std::clamp(pitch - lookPixels.y * kLookDegreesPerPixel, -89.0f, 89.0f);
        lookPixels = Vec2(0.0f);
        const Quat r = EyeRotation();
        // The rotation was taken after turning, so the push follows the new direction. Two wheel
        // steps move half a metre, with or without the right button held.
        eye += r * kVecForward * (wheel * kWheelMetres);
        wheel = 0.0f;
        if (!looking || ImGui::GetIO().WantCaptureKeyboard)
            return;
        const Vec3 move = HeldMove(SDL_GetKeyboardState(nullptr));
        // Sideways and forward follow the view, but up and down follow the world's vertical, so
        // rising does not drift when the camera is tilted.
        eye += (r * Vec3(move.x, 0.0f, move.z) + kVecUp * move.y) * (kFlyMetresPerSecond * seconds);
    }

    // Called once for each logic frame. When two are due in one drawn frame, both see the held
    // keys, but the look motion, wheel and key edges go to the first alone; when none is due, they
    // wait.
    SimInput PlayInput() {
        SimInput in;
        const ImGuiIO& io = ImGui::GetIO();
        in.cursor = CursorPixels() / ViewSize();
        in.cursorInView = !options.hidden && !looking && !io.WantCaptureMouse;
        // The vertical part changes sign, so that moving the mouse up means looking up.
        in.look = Vec2(lookPixels.x, -lookPixels.y) * kLookDegreesPerPixel;
        lookPixels = Vec2(0.0f);
        const Uint8* keys = SDL_GetKeyboardState(nullptr);
        if (!io.WantCaptureKeyboard) {
            in.move = HeldMove(keys);
            in.teleport = keys[SDL_SCANCODE_T];
            in.primary = keys[SDL_SCANCODE_B];
            in.keys = HeldSceneKeys(keys);
        }
        // Held state, unlike the edges below, so it is repeated to each logic frame while the
        // button is down.
        in.trigger = leftDown && !io.WantCaptureMouse;
        in.wheel = std::exchange(wheel, 0.0f);
        in.takeLeft = std::exchange(takeLeft, false);
        in.takeRight = std::exchange(takeRight, false);
        in.gripToggle = std::exchange(gripToggle, false);
        return in;
    }

    void DrawHandles(ImDrawList& list) {
        auto frame = SelectedFrame();
        if (!frame)
            return;
        const ViewCamera cam = Camera();
        const Vec2 size = ViewSize();
        // Converts target pixels to ImGui's units: with a target 1600 wide and a display 800 wide
        // it is 0.5.
        const float toDisplay = ImGui::GetIO().DisplaySize.x / std::max(size.x, 1.0f);
        // During a drag the grabbed part stays lit, even if the cursor has slid off it.
        hot = drag ? drag->Part() : HitHandle(*frame, handles.mode, cam, CursorPixels(), size);
        for (const HandleShape& shape : HandleShapes(*frame, handles.mode)) {
            std::vector<ImVec2> points;
            for (const Vec3& p : shape.points) {
                Vec2 v;
                if (!cam.Project(p, v))
                    return;
                // The projection gives fractions of the view: 0.25 across a target 1600 wide, at
                // 0.5, lands at 200 in ImGui units.
                v *= size * toDisplay;
                points.emplace_back(v.x, v.y);
            }
            const bool isHot = shape.part == hot;
            const ImU32 color = isHot ? kHotColor : kAxisColors[shape.part.axis];
            // Plane handles are filled half transparent so the object shows through them, and more
            // solid when hot.
            if (shape.filled)
                list.AddConvexPolyFilled(points.data(), static_cast<int>(points.size()),
                                         shape.part.plane ? WithAlpha(color, isHot ? 200 : 110) : color);
            else
                list.AddPolyline(points.data(), static_cast<int>(points.size()), color, 0,
                                 isHot ? 4.0f : 2.5f);
        }
    }

    // The scene goes into the target first, then the interface over it. Draws without reading
    // events or advancing anything, so Capture can call it as well.
    void DrawFrame() {
        Activate();
        int w = 1, h = 1;
        TargetSize(w, h);
        window.BindTarget(w, h);
        ViewOptions vo;
        vo.interaction = doc->Playing();
        if (SimSession* play = doc->Play(); play && play->Controls())
            vo.activeHand = play->Controls()->ActiveHand() == Hand::Left ? 0 : 1;
        // The selection is not passed on during a play.
        vo.selected = doc->Playing() ? nullptr : doc->SelectedInView();
        view.Draw(doc->View(), Camera(), w, h, vo);

        ui.NewFrame(options.hidden, w, h);
        const ImGuiIO& io = ImGui::GetIO();
        // This list lies behind ImGui's windows, so panels cover the labels and handles instead of
        // the other way round.
        ImDrawList& background = *ImGui::GetBackgroundDrawList();
        AddViewLabels(background, view.Labels(), io.DisplaySize.x / static_cast<float>(std::max(w, 1)));
        DrawHandles(background);
        panels->Draw();
        ui.Render(w, h);
    }

    void UpdateTitle() {
        const std::string now = "keyhole edit: " + doc->Title();
        // The window is told only when the text differs, not on every frame.
        if (now != title) {
            title = now;
            SDL_SetWindowTitle(window.Handle(), title.c_str());
        }
    }
};

Editor::Editor(EditorOptions options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The order matters: panels go before the document they were built on, and the interface and view
// release their graphics objects while the window and its context still exist. The window check
// covers an Open that failed before creating one.
Editor::~Editor() {
    impl_->Activate();
    impl_->panels.reset();
    impl_->ui.Destroy();
    if (impl_->window.IsOpen())
        impl_->view.Destroy();
    impl_->doc.reset();
    impl_->window.Close();
}

// Returns 0 when ready, 2 when the scene or the selection is not usable, and 3 when the window or
// the view cannot be created. The reason is written to the stream in each failing case.
int Editor::Open(std::ostream& err) {
    EditorOptions& o = impl_->options;
    if (o.scene.empty())
        o.scene = "escape_room";
    std::string problem;
    const std::filesystem::path file = ResolveSceneArgument(o.scene, o.scenesFolder, problem);
    if (file.empty()) {
        err << problem << '\n';
        return 2;
    }
    std::vector<std::string> problems;
    impl_->doc = EditorDocument::Open(file, problems);
    if (!impl_->doc) {
        for (const std::string& p : problems)
            err << p << '\n';
        return 2;
    }
    // Checked before the window opens, so a mistyped path ends with a message instead of a window
    // that flashes up.
    if (!o.select.empty()) {
        std::string why;
        if (!impl_->doc->Session().Find(o.select, &why)) {
            err << "--select: " << why << '\n';
            return 2;
        }
        impl_->doc->Select(o.select);
    }
    std::string error;
    // Stored before the window is opened with it, so UpdateTitle finds nothing to change until the
    // document's title does.
    impl_->title = "keyhole edit: " + impl_->doc->Title();
    if (!impl_->window.Open(impl_->title.c_str(), o.width, o.height, o.hidden, error)) {
        err << error << '\n';
        return 3;
    }
    // Needs the open window, whose graphics context the view's resources are created in.
    if (!impl_->view.Create(error)) {
        err << error << '\n';
        return 3;
    }
    impl_->ui.Create(impl_->window);
    // Built once the document exists, as the panels are handed a reference to it and to the handle
    // settings that the shortcuts also change.
    impl_->panels = std::make_unique<EditorPanels>(*impl_->doc, impl_->handles);
    impl_->PlaceCamera();
    return 0;
}

// One turn of the loop; false means the editor is to close. Input is read before the step and the
// picture drawn after it, so a frame shows the effect of its own events.
bool Editor::Frame() {
    Impl& s = *impl_;
    s.PollEvents();
    const auto now = Clock::now();
    const double seconds = std::chrono::duration<double>(now - s.last).count();
    s.last = now;
    if (SimSession* play = s.doc->Play()) {
        play->viewAspect = s.Aspect();
        // A hidden editor advances exactly one logic frame per call whatever the clock says, so
        // the number of steps follows the calls. A visible one catches up with real time, which
        // may mean none or several.
        const int due = s.options.hidden ? 1 : play->FramesDue(seconds);
        for (int i = 0; i < due; ++i)
            play->Frame(s.PlayInput());
    } else {
        // Capped at a tenth of a second: after a two-second stall the camera flies 0.2 metres, not
        // 4.
        s.FlyCamera(static_cast<float>(std::min(seconds, 0.1)));
    }
    s.DrawFrame();
    // What the panels asked for while being drawn is carried out now that drawing is over, and
    // play toggles and leaving are taken up after it.
    s.panels->RunPending();
    if (s.panels->TakePlayToggle())
        s.TogglePlay();
    if (s.panels->TakeLeave())
        s.closing = true;
    s.UpdateTitle();
    if (!s.options.hidden)
        s.window.Present();
    return !s.closing;
}

int Editor::Run() {
    while (Frame()) {
    }
    return 0;
}

// Valid after Open has returned 0, and for as long as the editor lives.
EditorDocument& Editor::Document() {
    return *impl_->doc;
}

EditorPanels& Editor::Panels() {
    return *impl_->panels;
}

HandleSettings& Editor::Handles() {
    return impl_->handles;
}

ViewCamera Editor::Camera() const {
    return impl_->Camera();
}

// Gives target pixels: the centre of a 1280 by 720 view is (640, 360). When the point cannot be
// projected, the output is left untouched.
bool Editor::Project(const Vec3& world, Vec2& pixel) const {
    Vec2 p;
    if (!impl_->Camera().Project(world, p))
        return false;
    pixel = p * impl_->ViewSize();
    return true;
}

std::string Editor::Title() const {
    return impl_->title;
}

// Draws afresh before reading the pixels back, so changes made since the last frame are in the
// image.
Image Editor::Capture() {
    impl_->DrawFrame();
    return impl_->window.ReadTarget();
}

// A failed Open passes its code on as the result; the destructor copes with an editor that was
// opened only in part.
int RunEditor(const EditorOptions& options, std::ostream& err) {
    Editor editor(options);
    const int opened = editor.Open(err);
    if (opened != 0)
        return opened;
    return editor.Run();
}

}  // namespace keyhole
