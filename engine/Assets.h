#pragma once
// Assets that scene data names: materials, sound and video clips, textures.
#include <map>
#include <memory>
#include <string>

#include "engine/Math.h"

namespace keyhole {

class Asset {
public:
    virtual ~Asset() = default;
    virtual const char* TypeName() const = 0;
    std::string name;
    /// File the asset was loaded from, relative to the scenes folder; empty when made in code.
    std::string path;
};

class Texture : public Asset {
public:
    static constexpr const char* kTypeName = "Texture";
    const char* TypeName() const override { return kTypeName; }
    int width = 0;
    int height = 0;
};

/// A material: shader name, a main colour and named colour properties ("_EmissionColor").
class Material : public Asset {
public:
    static constexpr const char* kTypeName = "Material";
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

class VideoClip : public Asset {
public:
    static constexpr const char* kTypeName = "VideoClip";
    const char* TypeName() const override { return kTypeName; }
    float lengthSeconds = 0.0f;
    int width = 0;
    int height = 0;
};

using MaterialRef = std::shared_ptr<Material>;
using AudioClipRef = std::shared_ptr<AudioClip>;
using TextureRef = std::shared_ptr<Texture>;
using VideoClipRef = std::shared_ptr<VideoClip>;

}  // namespace keyhole
