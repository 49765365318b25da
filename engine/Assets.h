#pragma once
// Assets that scene data names: materials, sound and video clips, textures.
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "engine/EmptyReference.h"
#include "engine/EngineObject.h"
#include "engine/Math.h"
#include "engine/ObjectTable.h"
#include "engine/Ref.h"

namespace keyhole {

class Asset {
public:
    virtual ~Asset() = default;
    virtual const char* TypeName() const = 0;
    std::string name;
    /// File the asset was loaded from, relative to the scenes folder; empty when made in code.
    std::string path;

private:
    friend const std::string& CheckAssetFile(const std::filesystem::path&, Asset&);
    bool fileChecked_ = false;
    std::string fileProblem_;
};

class Texture : public Asset {
public:
    static constexpr const char* kTypeName = "Texture";
    const char* TypeName() const override { return kTypeName; }
    int width = 0;
    int height = 0;
};

/// A material: shader name, a main colour (the property "_Color") and named colour properties
/// ("_EmissionColor"). Colour changes through SetColor are recorded in the current engine's
/// trace (kind "material", the material's name as object) when the value changes.
class Material : public Asset {
public:
    static constexpr const char* kTypeName = "Material";
    /// The property name of the main colour.
    static constexpr const char* kMainColor = "_Color";
    const char* TypeName() const override { return kTypeName; }
    std::string shader = "Standard";
    Color color = Color::White();
    std::map<std::string, Color> colors;
    std::map<std::string, float> floats;
    std::shared_ptr<Texture> mainTexture;
    /// Enabled shader keywords ("_EMISSION").
    std::map<std::string, bool> keywords;

    bool HasColor(const std::string& property) const {
        return property == "_Color" || colors.count(property) > 0;
    }
    Color GetColor(const std::string& property) const;
    void SetColor(const std::string& property, const Color& c);
    /// A copy named "<name> (Instance)", as a renderer makes for itself.
    std::shared_ptr<Material> Instantiate() const;
};

class AudioClip : public Asset {
public:
    static constexpr const char* kTypeName = "AudioClip";
    const char* TypeName() const override { return kTypeName; }
    float lengthSeconds = 0.0f;
    int frequency = 44100;
    int channels = 1;
};

/// A video clip. Its file is a clip description (see ReadVideoClipFile); once read, the
/// description's size, frame rate and frame count replace what the scene data said.
class VideoClip : public Asset {
public:
    static constexpr const char* kTypeName = "VideoClip";
    const char* TypeName() const override { return kTypeName; }
    float lengthSeconds = 0.0f;
    int width = 0;
    int height = 0;
    /// Frames per second and number of frames; 0 until a description was read.
    float frameRate = 0.0f;
    int frameCount = 0;
};

/// Largest asset file that is opened (a clip description, a sound file's header).
inline constexpr std::uintmax_t kMaxAssetFileBytes = 64u * 1024u * 1024u;
/// Largest clip description.
inline constexpr std::uintmax_t kMaxVideoDescriptionBytes = 64u * 1024u;

/// Reads a video clip description, a small text file:
///
///     keyhole-video 1
///     size 64 36       (width and height in pixels, 1 to 16384)
///     rate 12          (frames per second, above 0 and at most 1000)
///     frames 24        (1 to 10 000 000)
///
/// `#` starts a comment; every key is required once. On success the clip's size, rate, frame
/// count and length are set and "" is returned, else a sentence naming the line and problem.
std::string ReadVideoClipFile(const std::filesystem::path& file, VideoClip& clip);

/// Checks, once per asset, the file it was loaded from: that it exists and is a regular file
/// of at most kMaxAssetFileBytes, that a sound clip's file is a RIFF/WAVE file, and that a
/// video clip's file is a valid description (which is then read into the clip). Returns ""
/// when the file is usable, when the asset was made in code (empty `path`) or when `folder`
/// is empty; else a sentence naming the file and its problem. The answer is kept.
const std::string& CheckAssetFile(const std::filesystem::path& folder, Asset& asset);

/// Reads an asset slot as required: the asset, or EmptyReference (naming the slot's field in
/// the engine's error line) when the slot is empty.
template <class X>
X& RequiredAsset(const std::shared_ptr<X>& slot) {
    if (!slot)
        throw EmptyReference(&slot, X::kTypeName);
    return *slot;
}

using MaterialRef = std::shared_ptr<Material>;
using AudioClipRef = std::shared_ptr<AudioClip>;
using TextureRef = std::shared_ptr<Texture>;
using VideoClipRef = std::shared_ptr<VideoClip>;

}  // namespace keyhole
