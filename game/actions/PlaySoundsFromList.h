#pragma once
#include <cstdint>
#include <vector>

#include "engine/Assets.h"
#include "engine/Audio.h"
#include "engine/Component.h"

namespace keyhole {

/// Plays clips from a playlist on the audio source of its own object, stepped forwards,
/// backwards, at random or to a position (the playlist cursor rule of PlaylistCursor.h).
/// With an empty playlist nothing plays and the source keeps its clip.
class PlaySoundsFromList : public Component {
    KEYHOLE_COMPONENT(PlaySoundsFromList)
public:
    /// Loop the current clip; copied to the audio source when the setting is edited.
    bool shouldLoop = false;
    /// The playlist.
    std::vector<AudioClipRef> audioClips;

    /// Steps the cursor forward and plays the entry at the cursor.
    void NextClip();
    /// Steps the cursor back and plays the entry at the cursor.
    void PreviousClip();
    /// Moves the cursor to a random position and plays that entry.
    void RandomClip();
    /// Moves the cursor to `value` clamped into the list and plays that entry.
    void PlayAtIndex(int32_t value);
    /// Pauses the audio source.
    void PauseClip();
    /// Stops the audio source.
    void StopClip();
    /// Plays the entry at the cursor again, from its beginning.
    void PlayCurrentClip();

    /// Authoring-tool step when a setting is edited (never run in the game): `shouldLoop`
    /// goes to the audio source's loop flag.
    void OnSettingsEdited();

    void OnCreated() override;

private:
    void PlayClip(const AudioClipRef& clip);
    Ref<AudioSource> audioSource;
    int32_t index = 0;
};

}  // namespace keyhole
