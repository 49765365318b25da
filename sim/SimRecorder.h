#pragma once
// Records what the simulated devices did, frame by frame, as a playthrough of pose steps
// that `keyhole play` replays to the same log and trace.
#include <string>
#include <vector>

#include "playthrough/Playthrough.h"
#include "xr/InputSystem.h"
#include "xr/TrackedPoseDriver.h"
#include "xr/XRController.h"

namespace keyhole {

class SimRecorder {
public:
    /// Takes the devices' raw state as the frame that just ran used it (call right after the step).
    void Capture(InputSystem& input);
    /// Frames captured so far.
    int Frames() const { return frames_; }
    /// The recording as playthrough JSON: consecutive equal frames become one pose step.
    std::string ToJson(const std::string& scene, uint64_t seed, double frameRate) const;
    /// Writes the recording; false (with `error` set) when the file cannot be written.
    bool Write(const std::string& path, const std::string& scene, uint64_t seed, double frameRate,
               std::string& error) const;

private:
    struct Run {
        DevicePose poses[3];
        int frames = 0;
    };
    std::vector<Run> runs_;
    int frames_ = 0;
};

}  // namespace keyhole
