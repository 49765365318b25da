/*
 * Drives an engine run at the headset's pace. RideAlong puts two hooks into the play request:
 * BeforeFrame polls events, begins the runtime's frame and writes the device state the engine step
 * will read, and AfterFrame draws and ends that frame. Attach builds the session and input before
 * the first frame, and Finish unhooks them from the engine and winds the session down. The parts
 * share error_, which makes BeforeFrame refuse further frames once it is set, and frameOpen_,
 * which tells EndSession that a begun frame still has to be ended.
 */
#include "headset/HeadsetRun.h"

#include <chrono>
#include <thread>

#include "engine/Scene.h"
#include "headset/XrAxes.h"
#include "headset/XrCall.h"
#include "playthrough/RunContext.h"
#include "xr/InputSystem.h"
#include "xr/RigComfort.h"
#include "xr/RigOrigin.h"
#include "xr/TrackedPoseDriver.h"

namespace keyhole {

HeadsetRun::HeadsetRun(HeadsetRunOptions options, HeadsetView* view)
    : options_(std::move(options)), view_(view) {}

// The engine is Play's and may be gone by now: only what this run owns is touched.
HeadsetRun::~HeadsetRun() {
    // Runs before the members are destroyed, so session_ still exists while the view lets go of
    // what it made from it. Finish stops the view as well, so Stop has to bear a second call.
    if (view_)
        view_->Stop();
}

// The hooks capture `this`, so the run has to outlive any use of the request. A false BeforeFrame
// marks the result as stopped and fails the current step with the frame number; otherwise the
// step's rate comes from the period that BeforeFrame has just stored in frame_.
void HeadsetRun::RideAlong(PlayRequest& request) {
    request.observers.push_back(this);
    request.options.devicesFromHook = true;
    request.options.beforeStep = [this](RunContext& run) {
        float seconds = 0.0f;
        if (!BeforeFrame(seconds)) {
            run.Result().stopped = true;
            run.Fail(run.Current(), "stopped at frame " + std::to_string(run.FrameCount()));
            return;
        }
        run.SetFrameRate(FrameRateForPeriod(frame_.displayPeriod, engine_->time.maximumDeltaTime));
    };
    request.options.afterFrame = [this] { return AfterFrame(); };
}

bool HeadsetRun::Attach(Engine& engine, const PlayRequest&, std::vector<std::string>& problems) {
    engine_ = &engine;
    // The project file's choices, as the engine was made with them.
    if (options_.comfortFromProject)
        options_.comfort = InputSystem::Of(engine).DefaultComfort().Settings();
    session_ = std::make_unique<HeadsetSession>();
    input_ = std::make_unique<HeadsetInput>();
    std::string error;
    const void* binding = nullptr;
    // The order matters and the chain stops at the first failure, whose message goes to
    // `problems`. Prepare needs the instance and supplies the binding that CreateSession takes;
    // the actions and Start need the session. Without a view, or in a headless session, the view's
    // steps are skipped and the binding stays null.
    const bool ok = session_->CreateInstance(options_.session, error) &&
                    (!view_ || session_->Headless() || view_->Prepare(*session_, binding, error)) &&
                    session_->CreateSession(binding, error) &&
                    input_->Create(session_->Instance(), session_->Session(), error) &&
                    (!view_ || session_->Headless() || view_->Start(*session_, error));
    if (!ok) {
        problems.push_back(error);
        return false;
    }
    // Reached only when the whole chain succeeded. The engine now holds raw pointers into this
    // run, which Finish takes back.
    InputSystem::Of(engine).SetHapticOutput(input_.get());
    InputSystem::Of(engine).SetComfortControl(&comfort_);
    return true;
}

bool HeadsetRun::WaitUntilRunning() {
    // Waits without a limit for the session to run; a poll failure or the session's end breaks the
    // wait. In a session already running it polls once and returns at once, so it also serves as
    // the event pump of each frame.
    for (int polls = 0;; ++polls) {
        if (!session_->PollEvents(error_))
            return false;
        if (session_->Over()) {
            ended_ = session_->OverReason();
            return false;
        }
        if (session_->Running())
            return true;
        // 400 polls at 5 ms are at least two seconds of waiting; testing for equality gives the
        // message once per wait.
        if (polls == 400 && options_.status)
            options_.status("waiting for the headset: the runtime has not started the session yet");
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

RigOrigin* HeadsetRun::Rig() {
    return engine_->GetScene().FindFirstComponent<RigOrigin>();
}

bool HeadsetRun::MakeSpace() {
    // The rig's camera height is what a runtime without a floor is lowered by; a seated
    // player's head is raised to it.
    const RigOrigin* rig = Rig();
    // With a camera height of 1.6, a LOCAL space is placed 1.6 below its usual origin, so a head
    // at that origin reads y = 1.6. A STAGE space ignores the value.
    const float standing = rig ? rig->cameraYOffset : 1.6f;
    spaceMade_ = session_->MakeTrackingSpace(!options_.comfort.seated, standing, error_) != XR_NULL_HANDLE;
    return spaceMade_;
}

void HeadsetRun::ApplyProfiles() {
    session_->profileChanged = false;
    std::array<std::string, 2> now;
    if (!input_->CurrentProfiles(now, error_))
        return;
    InputSystem& input = InputSystem::Of(*engine_);
    const XRNode nodes[2] = {XRNode::LeftHand, XRNode::RightHand};
    // From profile A to B the node is disconnected and then connected; from A to none it is only
    // disconnected; from none to A only connected. A failed query returned above and leaves
    // profiles_ as it was, so nothing is half applied.
    for (int h = 0; h < 2; ++h) {
        // A controller put down, or another taken up: the device at the node goes, or a new one
        // comes (a new handle, as after a playthrough's device step).
        if (now[h] != profiles_[h] && !profiles_[h].empty())
            input.SetDeviceConnected(nodes[h], false);
        if (!now[h].empty())
            input.SetDeviceConnected(nodes[h], true);
        profiles_[h] = now[h];
    }
}

void HeadsetRun::Pause(bool paused) {
    // Called each frame, so a repeated state must return here: saving again while paused would
    // store the 0 set below and lose the game's own scale.
    if (paused == paused_)
        return;
    paused_ = paused;
    if (paused) {
        savedTimeScale_ = engine_->time.timeScale;
        engine_->time.timeScale = 0.0f;
    } else if (engine_->time.timeScale == 0.0f) {
        engine_->time.timeScale = savedTimeScale_;
    }
}

void HeadsetRun::ReadDevices() {
    InputSystem& input = InputSystem::Of(*engine_);
    const auto map = [this](Vec3& p, Quat& q) { recentre_.Apply(p, q); };
    XrSpaceLocation head{XR_TYPE_SPACE_LOCATION};
    if (!XrOk(xrLocateSpace(session_->ViewSpace(), session_->TrackingSpace(), frame_.displayTime, &head),
              "xrLocateSpace", error_))
        return;
    XRDeviceState& h = input.RawDevice(XRNode::Head);
    const XrSpaceLocationFlags valid =
        XR_SPACE_LOCATION_POSITION_VALID_BIT | XR_SPACE_LOCATION_ORIENTATION_VALID_BIT;
    const XrSpaceLocationFlags tracked =
        XR_SPACE_LOCATION_POSITION_TRACKED_BIT | XR_SPACE_LOCATION_ORIENTATION_TRACKED_BIT;
    // Valid and tracked are separate: a runtime may give an estimated pose that is valid but not
    // tracked. Such a pose is still used while h.tracked turns false; without both valid bits the
    // last pose is kept.
    if ((head.locationFlags & valid) == valid) {
        headPosition_ = EngineFromXr(head.pose.position);
        headRotation_ = EngineFromXr(head.pose.orientation);
        // The copies get the recentre, while headPosition_ and headRotation_ stay as the runtime
        // gave them. Recentring from an already mapped pose would count the earlier recentre
        // twice.
        Vec3 p = headPosition_;
        Quat q = headRotation_;
        map(p, q);
        h.position = p;
        h.rotation = q;
    }
    h.tracked = (head.locationFlags & tracked) == tracked;
    input_->Read(frame_.displayTime, session_->TrackingSpace(), map, input.RawDevice(XRNode::LeftHand),
                 input.RawDevice(XRNode::RightHand), error_);
}

// Must follow ReadDevices, whose fresh head pose and button state it uses. The device poses of
// this frame are already written, so a recentre made here reaches them at the next read.
void HeadsetRun::Comfort(float seconds) {
    InputSystem& input = InputSystem::Of(*engine_);
    // Recentring: the runtime moved its LOCAL space itself; a STAGE space stays where the
    // room is, so the head becomes the origin here.
    if (session_->trackingSpaceChanged) {
        session_->trackingSpaceChanged = false;
        if (session_->TrackingIsStage() && session_->changedSpace == XR_REFERENCE_SPACE_TYPE_LOCAL)
            recentre_.At(headPosition_, headRotation_);
        else
            recentre_.Clear();
    }
    const XRDeviceState& left = input.RawDevice(XRNode::LeftHand);
    if (options_.comfort.recentreButton && left.connected && left.menuButton) {
        // Fires once per hold, on the frame that crosses the limit. With a limit of 1 s and frames
        // of 0.25 s, the fourth frame goes from 0.75 to 1.0 and recentres; on the fifth `before`
        // is false. Letting go, or losing the controller, starts the count again.
        const bool before = menuHeld_ < options_.comfort.recentreSeconds;
        menuHeld_ += seconds;
        if (before && menuHeld_ >= options_.comfort.recentreSeconds)
            recentre_.At(headPosition_, headRotation_);
    } else {
        menuHeld_ = 0.0f;
    }
    const XRDeviceState& right = input.RawDevice(XRNode::RightHand);
    const float degrees =
        right.connected ? turn_.Degrees(options_.comfort, right.primary2DAxis.x, seconds) : 0.0f;
    if (degrees != 0.0f) {
        // The rig turns about the camera rather than its own origin, so a player standing away
        // from that origin turns on the spot instead of being swung around it.
        RigOrigin* rig = Rig();
        if (rig && rig->camera)
            rig->RotateAroundCameraPosition(rig->GetTransform().Up(), degrees);
    }
}

void HeadsetRun::SessionComfort::SetSeated(bool seated) {
    if (seated == run_.options_.comfort.seated)
        return;
    run_.options_.comfort.seated = seated;
    // Another space, and a recentre made in the old one means nothing in it.
    run_.spaceMade_ = false;
    run_.recentre_.Clear();
}

void HeadsetRun::SessionComfort::Recentre() {
    run_.recentre_.At(run_.headPosition_, run_.headRotation_);
}

bool HeadsetRun::BeforeFrame(float& frameSeconds) {
    if (!error_.empty() || !WaitUntilRunning())
        return false;
    // The frame comes before the device reads because they locate poses at its predicted display
    // time. From here on a false return leaves the frame open, and EndSession ends it.
    if (!session_->BeginFrame(frame_, error_))
        return false;
    frameOpen_ = true;
    if (!spaceMade_ && !MakeSpace())
        return false;
    if (session_->profileChanged)
        ApplyProfiles();
    Pause(!session_->Focused());
    frameSeconds = FrameSecondsForPeriod(frame_.displayPeriod, engine_->time.maximumDeltaTime);
    // A paused frame skips both the sync and the reads, so the devices keep their last state and
    // no turn or menu hold advances.
    if (paused_) {
        ++pausedFrames_;
    } else {
        if (!input_->Sync(error_))
            return false;
        ReadDevices();
        Comfort(frameSeconds);
    }
    return error_.empty();
}

bool HeadsetRun::AfterFrame() {
    if (options_.afterFrame)
        options_.afterFrame(*engine_);
    std::vector<const XrCompositionLayerBaseHeader*> layers;
    if (view_ && !session_->Headless() && frame_.shouldRender && session_->Visible()) {
        // The tracking space in the world is the head's parent (the rig's camera offset).
        const Transform* space = nullptr;
        for (const TrackedPoseDriver* d : engine_->GetScene().FindComponents<TrackedPoseDriver>()) {
            if (d->trackedNode == XRNode::Head) {
                space = d->GetTransform().Parent();
                break;
            }
        }
        // The recentre acts inside the tracking space, so it comes before the parent's transform,
        // as it does for the head's device pose. Without a parent the tracking space is the world.
        const auto toWorld = [this, space](Vec3& p, Quat& q) {
            recentre_.Apply(p, q);
            if (space) {
                p = space->TransformPoint(p);
                q = glm::normalize(space->Rotation() * q);
            }
        };
        // A failed draw drops its layers but the frame is still ended below, since the runtime
        // expects an end for each frame begun.
        if (!view_->Draw(*engine_, *session_, frame_, toWorld, layers, error_))
            layers.clear();
    }
    const bool ended = session_->EndFrame(frame_, layers, error_);
    frameOpen_ = false;
    // A haptic failure is taken only when nothing else failed, so it cannot replace an earlier
    // error.
    if (error_.empty())
        error_ = input_->TakeError();
    return ended && error_.empty();
}

void HeadsetRun::Finish(Engine& engine, const RunResult&) {
    // The engine may go on after the run, so its pointers to input_ and comfort_ are cleared
    // first.
    InputSystem::Of(engine).SetHapticOutput(nullptr);
    InputSystem::Of(engine).SetComfortControl(nullptr);
    if (session_ && session_->Session() != XR_NULL_HANDLE)
        EndSession();
    if (view_)
        view_->Stop();
    engine_ = nullptr;
}

void HeadsetRun::EndSession() {
    std::string error;  // the run's own failure, if any, is the one to report
    if (frameOpen_)
        session_->EndFrame(frame_, {}, error);
    frameOpen_ = false;
    // A session already over needs no request. Otherwise the end arrives through PollEvents, and
    // while the session still runs it is given empty frames; exitFrames bounds the passes in case
    // the runtime never ends it.
    if (!session_->Over() && !session_->RequestExit(error))
        return;
    for (int i = 0; i < options_.exitFrames && !session_->Over(); ++i) {
        if (!session_->PollEvents(error))
            return;
        if (session_->Running()) {
            HeadsetFrame frame;
            if (!session_->BeginFrame(frame, error) || !session_->EndFrame(frame, {}, error))
                return;
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
}

}  // namespace keyhole
