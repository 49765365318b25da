/*
 * Turns live device state into a playthrough that can be replayed. Capture samples the keys and
 * three device poses and either lengthens the last run or starts a new one, so a still stretch
 * costs one entry. ToJson walks the runs in order and writes key changes ahead of the pose step of
 * the run that saw them; Write puts that text in a file. Capture has to be called once per engine
 * frame, because the run lengths and frames_ count its calls.
 */
#include "sim/SimRecorder.h"

#include <cstdio>

#include "engine/FileRead.h"

namespace keyhole {

namespace {

XRNode NodeOf(int device) {
    return device == kPoseHead ? XRNode::Head : device == kPoseLeft ? XRNode::LeftHand : XRNode::RightHand;
}

// Nine significant digits give every float back exactly.
std::string F(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.9g", static_cast<double>(v));
    return buf;
}

std::string PoseJson(const DevicePose& p, bool hand) {
    std::string out = "{\"position\": [" + F(p.position.x) + ", " + F(p.position.y) + ", " + F(p.position.z) +
                      "], \"rotation\": [" + F(p.rotation.x) + ", " + F(p.rotation.y) + ", " +
                      F(p.rotation.z) + ", " + F(p.rotation.w) + "]";
    // Grip, trigger and primary are written for hands only; the head's entry has just position and
    // rotation.
    if (hand) {
        out += ", \"grip\": " + F(p.grip) + ", \"trigger\": " + F(p.trigger) +
               ", \"primary\": " + (p.primary ? "true" : "false");
    }
    return out + "}";
}

std::string Escaped(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        out += c;
    }
    return out;
}

}  // namespace

void SimRecorder::Capture(InputSystem& input) {
    // The bindings are read once, on the first call. The name is the text before '=', or the whole
    // text when there is none. When two buttons share a first key, the one listed first keeps it.
    if (!buttonsRead_) {
        buttonsRead_ = true;
        for (const std::string& binding : input.GetEngine().settings.inputButtons) {
            const std::string name = binding.substr(0, binding.find('='));
            const std::vector<KeyCode> keys = input.KeysOfButton(name);
            if (!keys.empty() && !buttons_.count(keys.front()))
                buttons_[keys.front()] = name;
        }
    }
    Run now;
    // Starts at 1, as the loop in ToJson does, so key code 0 is neither sampled nor written.
    for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k)
        now.keys[static_cast<size_t>(k)] = input.GetKey(static_cast<KeyCode>(k));
    for (int d = 0; d < 3; ++d) {
        const XRDeviceState& s = input.RawDevice(NodeOf(d));
        DevicePose& p = now.poses[d];
        p.position = s.position;
        p.rotation = s.rotation;
        // The head's grip, trigger and primary stay at their defaults: ToJson does not write them,
        // and copying them could split a run for a change that the recording cannot show.
        if (d != kPoseHead) {
            p.grip = s.grip;
            p.trigger = s.trigger;
            p.primary = s.primaryButton;
        }
    }
    ++frames_;
    // Only the last run is compared, so order is kept: poses A, A, B, A give three runs of 2, 1
    // and 1 frames, not two.
    if (!runs_.empty()) {
        Run& last = runs_.back();
        bool same = true;
        for (int d = 0; d < 3; ++d)
            same = same && last.poses[d] == now.poses[d];
        same = same && last.keys == now.keys;
        if (same) {
            ++last.frames;
            return;
        }
    }
    now.frames = 1;
    runs_.push_back(now);
}

std::string SimRecorder::ToJson(const std::string& scene, uint64_t seed, double frameRate) const {
    char rate[32];
    // Seventeen significant digits give a double back exactly, so the replay gets the same frame
    // rate.
    std::snprintf(rate, sizeof rate, "%.17g", frameRate);
    std::string out = "{\n  \"name\": \"recorded\",\n  \"description\": \"Recorded by " + Escaped(by) + ": " +
                      std::to_string(frames_) + " frames of head and hand poses.\",\n  \"scene\": \"" +
                      Escaped(scene) + "\",\n  \"frameRate\": " + rate +
                      ",\n  \"seed\": " + std::to_string(seed) +
                      ",\n  \"maxFrames\": " + std::to_string(frames_ + 1) +
                      ",\n  \"settleFrames\": 0,\n  \"allowErrors\": true,\n  \"steps\": [";
    // The key state the steps written so far lead to. It starts with every key up, so a key
    // already down in the first run gets its hold step before the first pose.
    std::bitset<static_cast<size_t>(KeyCode::Count)> down;
    bool first = true;
    auto next = [&] {
        out += first ? "\n" : ",\n";
        first = false;
    };
    for (size_t i = 0; i < runs_.size(); ++i) {
        const Run& r = runs_[i];
        // Keys change before the frames that saw them change; no frame passes for them.
        for (int k = 1; k < static_cast<int>(KeyCode::Count); ++k) {
            const auto bit = static_cast<size_t>(k);
            // Only changes become steps: a key down in the second and third runs gives one hold
            // before the second and one release before the fourth.
            if (r.keys[bit] == down[bit])
                continue;
            next();
            const auto button = buttons_.find(static_cast<KeyCode>(k));
            if (button != buttons_.end())
                out += "    {\"do\": \"button\", \"name\": \"" + Escaped(button->second) + "\"";
            else
                out += std::string("    {\"do\": \"key\", \"key\": \"") +
                       KeyCodeName(static_cast<KeyCode>(k)) + "\"";
            out += r.keys[bit] ? ", \"hold\": true}" : ", \"release\": true}";
            down[bit] = r.keys[bit];
        }
        next();
        out += "    {\"do\": \"pose\", \"frames\": " + std::to_string(r.frames) +
               ",\n     \"head\": " + PoseJson(r.poses[kPoseHead], false) +
               ",\n     \"left\": " + PoseJson(r.poses[kPoseLeft], true) +
               ",\n     \"right\": " + PoseJson(r.poses[kPoseRight], true) + "}";
    }
    out += "\n  ]\n}\n";
    return out;
}

bool SimRecorder::Write(const std::string& path, const std::string& scene, uint64_t seed, double frameRate,
                        std::string& error) const {
    // Every write and the close checked: a full disk shows only there.
    if (const std::string problem = WriteFileChecked(path, ToJson(scene, seed, frameRate));
        !problem.empty()) {
        error = path + ": cannot write the recording (" + problem + ")";
        return false;
    }
    return true;
}

}  // namespace keyhole
