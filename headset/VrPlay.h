#pragma once
// `keyhole vr`: a scene, or a playthrough, played on a headset through OpenXR, with the same
// log, notes and trace as `keyhole play` prints.
#include <cstdint>
#include <functional>
#include <string>

#include "playthrough/Runner.h"
#include "xr/Comfort.h"

namespace keyhole {

struct VrRequest {
    /// As for `keyhole play`. Without a playthrough the scene runs until the session ends.
    PlayRequest play;
    /// A session without graphics (XR_MND_headless): nothing is drawn.
    bool headless = false;
    /// Where to write what the head and hands did, as a playthrough of pose steps ("": nowhere).
    std::string record;
    /// How the rig turns, seated or standing, recentring; the project file's "vr" settings
    /// when `comfortFromProject` (the default), else these.
    ComfortSettings comfort;
    bool comfortFromProject = true;
    /// Told about waits (the runtime has not started the session yet).
    std::function<void(const std::string&)> status;
};

struct VrOutcome {
    PlayOutcome play;
    /// No runtime is installed, or a call to the runtime failed during the run: one line.
    std::string runtimeProblem;
    /// The runtime ended the session before the run was over (why, and at which frame).
    std::string ended;
    /// The recording could not be written.
    std::string recordProblem;
    /// Frames the game stood paused because the session was not focused.
    int64_t pausedFrames = 0;
};

/// Plays the request on the runtime the OpenXR loader finds. A playthrough whose steps move
/// the hands (move, grab, press ...) is refused: in a headset the hands are the player's.
VrOutcome PlayInHeadset(const VrRequest& request);

}  // namespace keyhole
