#pragma once
// Records what the simulated devices did, frame by frame, as a playthrough of pose steps
// that `keyhole play` replays to the same log and trace. Keyboard keys go in beside them as
// key steps (a key that is the first key of a named button as that button's step), put
// down and let up at the frames they were.
#include <bitset>
#include <map>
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
    /// The command that records, as the recording's description names it.
    std::string by = "keyhole sim";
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
        /// The keys down during the run's frames.
        std::bitset<static_cast<size_t>(KeyCode::Count)> keys;
        int frames = 0;
    };
    /// Named buttons by their first key, as the project binds them when capturing starts.
    std::map<KeyCode, std::string> buttons_;
    bool buttonsRead_ = false;
    std::vector<Run> runs_;
    int frames_ = 0;
};

}  // namespace keyhole
