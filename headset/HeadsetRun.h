#pragma once
// A playthrough run (or a free run of a scene) on a headset: rides along `Play` as a run
// observer and owns its frame clock. Before every engine frame it reads the runtime's
// events, waits for the frame, and writes the head and hands into the input system as the
// pose and feature steps would; after it, the frame is drawn (when a view is attached) and
// ended. While the session is not focused the game is paused (time scale 0) with the
// devices held where they were.
#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "engine/Engine.h"
#include "headset/Comfort.h"
#include "headset/HeadsetInput.h"
#include "headset/HeadsetSession.h"
#include "playthrough/Runner.h"

namespace keyhole {

class RigOrigin;

/// Draws one frame into the runtime's images: the views located for `frame` and the
/// projection layer appended to `layers`. False with `error` set when a call failed.
class HeadsetView {
public:
    virtual ~HeadsetView() = default;
    /// Made once the instance exists and before the session: fills the graphics binding
    /// that xrCreateSession takes (null for none).
    virtual bool Prepare(HeadsetSession& session, const void*& binding, std::string& error) = 0;
    /// After the session is created: the swapchains.
    virtual bool Start(HeadsetSession& session, std::string& error) = 0;
    /// `toWorld` takes a pose of the tracking space (engine axes) into the world, as the head
    /// is placed there.
    virtual bool Draw(Engine& engine, HeadsetSession& session, const HeadsetFrame& frame,
                      const std::function<void(Vec3&, Quat&)>& toWorld,
                      std::vector<const XrCompositionLayerBaseHeader*>& layers, std::string& error) = 0;
    /// Before the session goes: swapchains destroyed.
    virtual void Stop() = 0;
};

struct HeadsetRunOptions {
    HeadsetSession::Options session;
    ComfortSettings comfort;
    /// Take `comfort` from the engine the run attaches to (the project file's "vr" settings,
    /// as CreatePlayEngine gave them to the input system's DefaultComfort).
    bool comfortFromProject = false;
    /// Told about waits the player should know of ("waiting for the headset"); may be empty.
    std::function<void(const std::string&)> status;
    /// Called after every engine frame with the engine (the recorder captures there).
    std::function<void(Engine&)> afterFrame;
    /// Frames that a session asked to exit still gets to reach its end, at most.
    int exitFrames = 600;
};

class HeadsetRun : public RunObserver {
public:
    /// `view` draws the frames (null: nothing is drawn, as in a headless session); not owned.
    explicit HeadsetRun(HeadsetRunOptions options, HeadsetView* view = nullptr);
    ~HeadsetRun() override;
    HeadsetRun(const HeadsetRun&) = delete;
    HeadsetRun& operator=(const HeadsetRun&) = delete;

    /// Sets `request.options.beforeFrame` and `afterFrame` to this run and adds it to the observers.
    void RideAlong(PlayRequest& request);

    /// RunObserver: creates the instance, the session and the actions on the engine built
    /// by Play. A failure (the call and its result) stops the run before it starts.
    /// While attached, the engine's comfort choices (InputSystem::Comfort) are this session's:
    /// seated play remakes the tracking space before the next frame, a recentre maps the
    /// poses from the next frame on, as the runtime's own recentring and the menu button do.
    bool Attach(Engine& engine, const PlayRequest& request, std::vector<std::string>& problems) override;
    /// Asks the runtime to end the session and runs empty frames until it has.
    void Finish(Engine& engine, const RunResult& result) override;

    /// The runner's hooks: false stops the run (the session is over, or a call failed).
    bool BeforeFrame(float& frameSeconds);
    bool AfterFrame();

    /// The first runtime failure ("xrWaitFrame failed: XR_ERROR_SESSION_LOST"); empty when none.
    const std::string& Error() const { return error_; }
    /// Why the session ended before the run did (empty when it did not).
    const std::string& Ended() const { return ended_; }
    HeadsetSession& Session() { return *session_; }
    /// Frames the engine ran paused because the session was not focused.
    int64_t PausedFrames() const { return pausedFrames_; }
    /// The display period the runtime predicted last (0 before the first frame).
    XrDuration LastPeriod() const { return frame_.displayPeriod; }

private:
    class SessionComfort final : public ComfortControl {
    public:
        explicit SessionComfort(HeadsetRun& run) : run_(run) {}
        const ComfortSettings& Settings() const override { return run_.options_.comfort; }
        void SetTurn(ComfortSettings::Turn turn) override { run_.options_.comfort.turn = turn; }
        void SetSeated(bool seated) override;
        void Recentre() override;

    private:
        HeadsetRun& run_;
    };

    bool WaitUntilRunning();
    /// Asks the runtime to end the session and runs empty frames until it has (bounded).
    void EndSession();
    void ApplyProfiles();
    void Pause(bool paused);
    void ReadDevices();
    void Comfort(float seconds);
    RigOrigin* Rig();
    bool MakeSpace();

    HeadsetRunOptions options_;
    HeadsetView* view_ = nullptr;
    Engine* engine_ = nullptr;
    std::unique_ptr<HeadsetSession> session_;
    std::unique_ptr<HeadsetInput> input_;
    HeadsetFrame frame_;
    bool frameOpen_ = false;
    bool spaceMade_ = false;
    bool paused_ = false;
    float savedTimeScale_ = 1.0f;
    int64_t pausedFrames_ = 0;
    std::array<std::string, 2> profiles_;
    TurnControl turn_;
    Recentre recentre_;
    SessionComfort comfort_{*this};
    float menuHeld_ = 0.0f;
    // The head as the runtime gave it (before a recentre), which a recentre starts from.
    Vec3 headPosition_{0.0f};
    Quat headRotation_{1.0f, 0.0f, 0.0f, 0.0f};
    std::string error_;
    std::string ended_;
};

}  // namespace keyhole
