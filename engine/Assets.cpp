/*
 * Records material colour changes, parses video clip descriptions and checks the files that assets
 * were loaded from. CheckAssetFile refuses a bad link, a missing or oversized file, then passes a
 * video clip on to ReadVideoClipFile and tests a sound clip's first bytes. Its verdict is stored
 * in the asset, so later calls answer without touching the disk. Problems travel as returned
 * sentences, and an empty one means success.
 */
#include "engine/Assets.h"

#include <cmath>
#include <cstdio>
#include <sstream>

#include "engine/Engine.h"
#include "engine/FileRead.h"

namespace keyhole {

namespace {

// Three decimals for each channel: 1, 0.5, 0, 1 gives "(1.000, 0.500, 0.000, 1.000)". snprintf
// cuts off text that would overrun the buffer.
std::string ColorText(const Color& c) {
    char buf[96];
    std::snprintf(buf, sizeof buf, "(%.3f, %.3f, %.3f, %.3f)", c.r, c.g, c.b, c.a);
    return buf;
}

std::string Quoted(const std::string& s) {
    return "'" + s + "'";
}

}  // namespace

// The main colour lives in its own field, so an entry named "_Color" in `colors` is never read
// here. An unknown property gives transparent black, the same as one set to that value; HasColor
// tells them apart.
Color Material::GetColor(const std::string& property) const {
    if (property == kMainColor)
        return color;
    auto it = colors.find(property);
    return it == colors.end() ? Color{0, 0, 0, 0} : it->second;
}

void Material::SetColor(const std::string& property, const Color& c) {
    Color* slot = nullptr;
    if (property == kMainColor) {
        slot = &color;
    } else {
        auto it = colors.find(property);
        // A new property starts at the value GetColor gives for an unknown one. Setting it to
        // transparent black therefore adds the entry, so HasColor turns true, but records nothing.
        if (it == colors.end())
            it = colors.emplace(property, Color{0, 0, 0, 0}).first;
        slot = &it->second;
    }
    if (*slot == c)
        return;
    *slot = c;
    // Without a current engine the colour still changes; only the trace entry is left out.
    if (Engine* e = Engine::Current())
        e->trace.Record("material", name, property + " " + ColorText(c));
}

// Colours, floats and keywords are copied, but `mainTexture` is a shared pointer, so both
// materials refer to the same texture object. Instantiating a copy again adds the suffix a second
// time.
std::shared_ptr<Material> Material::Instantiate() const {
    auto m = std::make_shared<Material>(*this);
    m->name = name + " (Instance)";
    return m;
}

// Parses into local variables and fills the clip only at the end, so a failed read leaves it as it
// was. The header must come first; the three keys may follow in any order.
std::string ReadVideoClipFile(const std::filesystem::path& file, VideoClip& clip) {
    const std::string shown = Quoted(file.generic_string());
    const FileReadResult read = ReadFileBounded(file, {.maxBytes = kMaxVideoDescriptionBytes});
    if (read.error == FileReadError::TooLarge)
        return "video clip file " + shown + " is " + std::to_string(read.size) +
               " bytes, more than the limit of " + std::to_string(kMaxVideoDescriptionBytes);
    if (!read.Ok())
        return "video clip file " + shown + " cannot be read: " + read.problem;
    std::istringstream in(read.text);
    int width = 0, height = 0, frames = 0;
    float rate = 0.0f;
    bool header = false, haveSize = false, haveRate = false, haveFrames = false;
    std::string line;
    int number = 0;
    while (std::getline(in, line)) {
        ++number;
        const std::string at = shown + " line " + std::to_string(number) + ": ";
        // Cut before the words are read, so "rate 12 # slow" parses as "rate 12". A line holding
        // only a comment is skipped but still counted in the line number.
        if (const size_t hash = line.find('#'); hash != std::string::npos)
            line.erase(hash);
        std::istringstream words(line);
        std::string key;
        if (!(words >> key))
            continue;
        std::string rest;
        // Must run after the values are read, as the order of the || tests ensures: one more word
        // means extra text. "frames 24.5" is refused this way, since 24 is read and ".5" is left
        // over.
        auto trailing = [&] { return static_cast<bool>(words >> rest); };
        if (!header) {
            int version = 0;
            if (key != "keyhole-video" || !(words >> version) || trailing())
                return at + "expected the header 'keyhole-video 1'";
            if (version != 1)
                return at + "unknown description version " + std::to_string(version) +
                       " (this engine reads 1)";
            header = true;
            continue;
        }
        if (key == "size") {
            if (haveSize)
                return at + "'size' is given twice";
            // The range is tested on the wide values, before the casts to int could change them.
            long long w = 0, h = 0;
            if (!(words >> w >> h) || trailing() || w < 1 || h < 1 || w > 16384 || h > 16384)
                return at + "'size' expects a width and a height from 1 to 16384";
            width = static_cast<int>(w);
            height = static_cast<int>(h);
            haveSize = true;
        } else if (key == "rate") {
            if (haveRate)
                return at + "'rate' is given twice";
            double r = 0.0;
            if (!(words >> r) || trailing() || !std::isfinite(r) || r <= 0.0 || r > 1000.0)
                return at + "'rate' expects frames per second above 0 and at most 1000";
            // Checked again as stored: a rate too small for a float becomes 0, and one just
            // above it makes a clip of 10^7 frames last for ever.
            rate = static_cast<float>(r);
            // For example, 1e-30 passes because 1e7 / 1e-30 = 1e37 fits a float, while 1e-32 is
            // refused because 1e39 does not.
            if (!(rate > 0.0f) || !std::isfinite(1.0e7f / rate))
                return at + "'rate' expects frames per second above 0 and at most 1000";
            haveRate = true;
        } else if (key == "frames") {
            if (haveFrames)
                return at + "'frames' is given twice";
            long long f = 0;
            if (!(words >> f) || trailing() || f < 1 || f > 10000000)
                return at + "'frames' expects a whole number from 1 to 10000000";
            frames = static_cast<int>(f);
            haveFrames = true;
        } else {
            return at + "unknown key " + Quoted(key) + " (expected size, rate or frames)";
        }
    }
    // Also reached when the file holds nothing but blank lines and comments.
    if (!header)
        return "video clip file " + shown + " is empty: expected the header 'keyhole-video 1'";
    for (auto [have, key] : {std::pair{haveSize, "size"}, {haveRate, "rate"}, {haveFrames, "frames"}}) {
        if (!have)
            return "video clip file " + shown + " gives no '" + key + "'";
    }
    clip.width = width;
    clip.height = height;
    clip.frameRate = rate;
    clip.frameCount = frames;
    // The checks on `rate` keep this from dividing by zero or overflowing: 24 frames at 12 per
    // second give 2 seconds.
    clip.lengthSeconds = static_cast<float>(frames) / rate;
    return {};
}

const std::string& CheckAssetFile(const std::filesystem::path& folder, Asset& asset) {
    // An empty folder does not mark the asset as checked, so a later call that has a folder still
    // does the work.
    if (asset.fileChecked_ || asset.path.empty() || folder.empty())
        return asset.fileProblem_;
    // Set before the checks, so a failure is kept as well: a file repaired afterwards is not
    // looked at again for this asset object.
    asset.fileChecked_ = true;
    const std::filesystem::path file = folder / asset.path;
    const std::string shown = Quoted(asset.path);
    // An asset is one of the folder's own: a link that leads out of it is refused, as a
    // scene's is.
    if (!IsInsideFolder(file, folder)) {
        asset.fileProblem_ = "file " + shown + " is a link that leads outside the scenes folder";
        return asset.fileProblem_;
    }
    // Only the header is read; the size is checked on the file as opened.
    const FileReadResult head = ReadFileBounded(file, {.maxBytes = kMaxAssetFileBytes, .prefixBytes = 12});
    if (head.error == FileReadError::Missing || head.error == FileReadError::NotRegular) {
        asset.fileProblem_ = "file " + shown + " does not exist or is not a regular file";
        return asset.fileProblem_;
    }
    if (!head.Ok()) {
        asset.fileProblem_ =
            "file " + shown +
            (head.error == FileReadError::TooLarge ? std::string(" is too large") : " cannot be read");
        return asset.fileProblem_;
    }
    if (auto* video = dynamic_cast<VideoClip*>(&asset)) {
        // Opens the file again under the much smaller description limit, so a video file that
        // passed the size check above can still be refused here.
        std::string problem = ReadVideoClipFile(file, *video);
        // The description names the file itself; keep the path relative to the scenes folder.
        const std::string full = Quoted(file.generic_string());
        if (const size_t at = problem.find(full); at != std::string::npos)
            problem.replace(at, full.size(), shown);
        asset.fileProblem_ = std::move(problem);
    } else if (dynamic_cast<AudioClip*>(&asset)) {
        const std::string& magic = head.text;
        // The twelve bytes read are just enough: "RIFF" in bytes 0 to 3, a field that is not
        // examined in 4 to 7, "WAVE" in 8 to 11. Only the signature is tested, not whether the
        // sound can be decoded.
        const bool wave =
            magic.size() >= 12 && magic.compare(0, 4, "RIFF") == 0 && magic.compare(8, 4, "WAVE") == 0;
        const bool other =
            magic.size() >= 4 && (magic.compare(0, 4, "OggS") == 0 || magic.compare(0, 4, "fLaC") == 0);
        if (!wave && !other)
            asset.fileProblem_ = "file " + shown + " is not a WAVE, Ogg or FLAC sound file";
    }
    // For other kinds, such as a texture, only the link, existence, size and readability were
    // checked.
    return asset.fileProblem_;
}

}  // namespace keyhole
