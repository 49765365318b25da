#pragma once
// The project's names: tags, physics layers and their collision matrix, input buttons.
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace keyhole {

/// Names the project uses: tags, the 32 physics layers, the layer-pair collision matrix
/// and named input buttons.
struct ProjectSettings {
    std::vector<std::string> tags{"Untagged"};
    std::string layerNames[32];
    /// Bit j of ignoreLayers[i] set: layers i and j do not collide (kept symmetric).
    uint32_t ignoreLayers[32] = {};
    std::vector<std::string> inputButtons;
    /// Key names bound to a named button ("Fire1" -> {"LeftControl", "Mouse0"}); a button
    /// without an entry here gets its conventional keys.
    std::map<std::string, std::vector<std::string>, std::less<>> inputButtonKeys;

    ProjectSettings();
    /// Layer index by name, or -1.
    int LayerByName(std::string_view name) const;
    /// Mask of the named layers; unknown names are ignored.
    uint32_t MaskOf(const std::vector<std::string>& names) const;
    bool HasTag(std::string_view tag) const;
    void SetLayersIgnored(int a, int b, bool ignored);
    bool LayersIgnored(int a, int b) const;
};

}  // namespace keyhole
