#pragma once
#include <cstdint>
#include <vector>

#include "engine/Assets.h"
#include "engine/Component.h"
#include "engine/Connection.h"
#include "engine/Ref.h"
#include "engine/Rendering.h"
#include "engine/VideoPlayer.h"

namespace keyhole {

/// Plays a playlist of video clips on the video player of its own object and shows them on
/// the object's renderer: once a clip is prepared, the renderer shows `videoMaterial`. The
/// screen is white while playing and black when stopped. Clips are stepped with the playlist
/// cursor rule of PlaylistCursor.h.
class PlayVideo : public Component {
    KEYHOLE_COMPONENT(PlayVideo)
public:
    /// Before the first frame tick: Play when true, Stop when false.
    bool playAtStart = false;
    /// The material the renderer shows once a clip is prepared; Play makes its main colour
    /// white and Stop black. Required by Play and Stop.
    MaterialRef videoMaterial;
    /// The playlist.
    std::vector<VideoClipRef> videoClips;

    /// Main colour of `videoMaterial` <- opaque white, then the player starts.
    void Play();
    /// Main colour of `videoMaterial` <- opaque black, then the player stops.
    void Stop();
    /// Stop when the player is playing, otherwise Play.
    void TogglePlayStop();
    /// When the player is playing it pauses (the colour stays), otherwise Play.
    void TogglePlayPause();
    /// Play for true, Stop for false.
    void SetPlay(bool value);
    /// Steps the cursor forward, makes that entry the player's clip, then Play; with an empty
    /// playlist the clip stays and Play runs.
    void NextClip();
    /// Steps the cursor back, makes that entry the player's clip, then Play; with an empty
    /// playlist the clip stays and Play runs.
    void PreviousClip();
    /// With a non-empty playlist: a random entry becomes the clip, then Play.
    void RandomClip();
    /// With a non-empty playlist: the entry at `value` clamped into the list becomes the clip,
    /// then Play.
    void PlayAtIndex(int32_t value);

    /// Authoring-tool step when a setting is edited (never run in the game): an empty
    /// `videoMaterial` becomes a new material on the standard lit shader, looked up by name.
    void OnSettingsEdited();

    void OnCreated() override;
    void OnEnabled() override;
    void OnDisabled() override;
    void OnStarted() override;

private:
    /// Listener on the player's prepare-completed callback: the renderer shows `videoMaterial`.
    void ApplyVideoMaterial(VideoPlayer& source);
    void SelectCurrent();
    Ref<VideoPlayer> videoPlayer;
    Ref<Renderer> meshRenderer;
    int32_t index = 0;
    ScopedConnection prepareCompleted_;
};

}  // namespace keyhole
