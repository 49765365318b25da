#pragma once
// The mixer: every playing audio source of the scene, mixed to interleaved stereo float
// samples on the engine's clock. It runs as an engine system at the end of each frame: it
// reads the sources (clip, volume, pitch, loop, mute, spatial blend, play/pause/stop and
// one-shots), applies what changed at the frame's start sample, and renders the frame.
// Rendered frames go to sinks (a WAV file) and, when asked, to a queue that a live output
// (the desktop simulator's audio device) pulls from. See docs/audio.md.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "audio/ClipStore.h"
#include "engine/Audio.h"
#include "engine/Engine.h"
#include "engine/ListenerPose.h"

namespace keyhole {

struct PhaseTable;

struct MixerSettings {
    /// Output sample rate (frames per second); the output always has two channels.
    int sampleRate = 48000;
    /// The folder that clip files are relative to (the scenes folder).
    std::filesystem::path assetRoot;
    ClipLimits clipLimits;
    /// Attenuation: full level up to `minDistance` metres, then minDistance / distance,
    /// constant beyond `maxDistance`.
    float minDistance = 1.0f;
    float maxDistance = 500.0f;
    /// At most this many voices sound at once; one-shots beyond it are dropped (reported once).
    size_t maxVoices = 256;
    /// Keep rendered frames for `Pull` (a live output); at most `pullCapacitySeconds` are
    /// kept, the oldest dropped first.
    bool keepForPull = false;
    double pullCapacitySeconds = 2.0;
    /// Where the mix is heard from while no listener object is set (SetListener), asked at
    /// every sync. Unset, or giving nothing: the object named "Main Camera", else the world
    /// origin. The commands give the rig's camera (RigCameraListener, xr/RigOrigin.h).
    std::function<std::optional<ListenerPose>(Scene&)> listener;
    /// Receives one line per problem (a clip that cannot be read). Empty: the engine's log
    /// at error level.
    std::function<void(const std::string&)> report;
};

/// Receives the mix as it is rendered: `frames` frames of two interleaved channels.
class AudioSink {
public:
    virtual ~AudioSink() = default;
    virtual void Write(const float* interleaved, size_t frames) = 0;
};

class AudioMixer : public EngineSystem {
public:
    static constexpr int kChannels = 2;

    AudioMixer(Engine& engine, MixerSettings settings);
    ~AudioMixer() override;
    AudioMixer(const AudioMixer&) = delete;
    AudioMixer& operator=(const AudioMixer&) = delete;

    void OnStage(FrameStage stage) override;
    void OnSceneUnloading(Scene& scene) override;

    const MixerSettings& Settings() const { return settings_; }
    void AddSink(AudioSink* sink);
    void RemoveSink(AudioSink* sink);

    /// The object whose transform is the listener. Unset (or destroyed): the settings'
    /// `listener`, else the object named "Main Camera", else the world origin.
    void SetListener(SceneObject* listener);
    /// Where the mix is heard from now (as the next sync takes it).
    ListenerPose CurrentListener();

    /// What the end of a frame does: renders up to the frame's start, applies the sources'
    /// changes there, and renders the frame (its length taken from the frame just run).
    void EndFrame();
    /// Renders the rest up to the end of the current frame (nothing when already there).
    void Flush();

    /// Takes up to `maxFrames` rendered frames (two interleaved floats each) from the pull
    /// queue (`keepForPull`); returns how many were written to `out`.
    size_t Pull(float* out, size_t maxFrames);
    size_t PendingFrames() const { return pull_.size() / kChannels; }

    /// Output frames rendered since the mixer was made (the output clock).
    int64_t FramesRendered() const { return cursor_; }
    /// The output frame at which a moment of the engine's unscaled clock begins.
    int64_t FrameAt(double seconds) const;
    /// Voices sounding now (main clips, one-shots and fading tails).
    size_t VoiceCount() const;
    ClipStore& Clips() { return clips_; }

    /// Reads the sources and applies their changes at the current output frame.
    void Sync();
    /// Renders `frames` output frames with the voices as they are, adding nothing to the clock
    /// of the engine; `out` receives 2 * frames floats. Sinks and the pull queue get them too.
    void Render(size_t frames);
    /// The last block given to the sinks.
    const std::vector<float>& LastBlock() const { return block_; }

    struct Voice;
    struct Tracked;

private:
    void Report(const std::string& line);
    void Refresh();
    std::shared_ptr<const PhaseTable> TableFor(double step);
    /// The clip resampled once to the output rate (kept for later voices), when its length
    /// there is a whole number of frames and it fits the clip limits; else the clip itself.
    /// Voices at pitch 1 then read it by plain copy.
    std::shared_ptr<const ClipData> AtOutputRate(const std::shared_ptr<const ClipData>& data);
    /// The clip (at the output rate) rendered once at `step` clip frames per output frame, kept
    /// for later voices at the same step, so that a voice at a steady pitch reads it by plain
    /// copy; null for steps of 1 or below 0, or when the copy would not fit the clip limits
    /// (it counts against the limit for all sounds).
    std::shared_ptr<const ClipData> AtStep(const std::shared_ptr<const ClipData>& data, double step,
                                           bool makeNew);
    /// Sets a voice's step with its kernel and, when there is one, its pitched copy.
    void SetStep(Voice& voice, double step);
    /// Hands a voice over to the tails, to fade out and end.
    void Retire(std::unique_ptr<Voice>& voice);
    void ComputeGains(const AudioSource& source, const Vec3& listenerAt, const Vec3& listenerRight,
                      float gains[2]);
    void RenderBlock(float* out, size_t frames);

    Engine& engine_;
    MixerSettings settings_;
    ClipStore clips_;
    std::vector<AudioSink*> sinks_;
    Ref<SceneObject> listener_;
    std::vector<std::unique_ptr<Tracked>> tracked_;
    std::vector<std::unique_ptr<Voice>> tails_;
    std::vector<std::shared_ptr<const PhaseTable>> tables_;
    std::map<const ClipData*, std::shared_ptr<const ClipData>> resampled_;
    // (clip, step) to the clip held (so that its address stays its own) and its copy.
    std::map<std::pair<const ClipData*, double>,
             std::pair<std::shared_ptr<const ClipData>, std::shared_ptr<const ClipData>>>
        pitched_;
    uint64_t seenVersion_ = ~uint64_t{0};
    Scene* seenScene_ = nullptr;
    int64_t cursor_ = 0;
    int rampFrames_ = 96;
    bool voicesReported_ = false;
    std::vector<float> block_;
    std::deque<float> pull_;
};

/// The engine's mixer: made and added on the first call, the same one afterwards (the
/// settings of later calls are ignored).
AudioMixer& AttachAudioMixer(Engine& engine, MixerSettings settings = {});

}  // namespace keyhole
