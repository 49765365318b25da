#pragma once
// What the player would see, hear and feel, recorded for tests and `--trace`.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace keyhole {

/// One audible or visible change. `kind` is one of "sound", "material", "light", "active",
/// "haptic", "ui", "trail", "video", "particles", "animation"; `object` is the scene object's name
/// (for a material's own colour changes, the material's name).
struct TraceEntry {
    int64_t frame = 0;
    double time = 0.0;
    std::string kind;
    std::string object;
    std::string text;
};

class Trace {
public:
    void Record(std::string_view kind, std::string_view object, std::string text);
    const std::vector<TraceEntry>& Entries() const { return entries_; }
    /// Entries of one kind, in order.
    std::vector<TraceEntry> OfKind(std::string_view kind) const;
    size_t Count(std::string_view kind, std::string_view textContains = {}) const;
    void Clear() { entries_.clear(); }
    void SetClock(int64_t frame, double time) {
        frame_ = frame;
        time_ = time;
    }
    /// "[frame 12 t=0.200] sound FuseBox: one-shot 'power_on' volume 1.00 pitch 1.00"
    static std::string Format(const TraceEntry& e);

private:
    std::vector<TraceEntry> entries_;
    int64_t frame_ = 0;
    double time_ = 0.0;
};

}  // namespace keyhole
