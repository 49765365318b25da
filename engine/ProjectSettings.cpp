/*
 * Fills in default layer names, answers name lookups by linear search, and sets or tests bits in
 * the layer-pair matrix, ignoring out-of-range indices.
 */
#include "engine/ProjectSettings.h"

#include <algorithm>

namespace keyhole {

ProjectSettings::ProjectSettings() {
    layerNames[0] = "Default";
    layerNames[1] = "TransparentFX";
    layerNames[2] = "Ignore Raycast";
    layerNames[4] = "Water";
    layerNames[5] = "UI";
}

int ProjectSettings::LayerByName(std::string_view name) const {
    // Unnamed slots such as layer 3 hold empty strings, which an empty name would match.
    if (name.empty())
        return -1;
    for (int i = 0; i < 32; ++i) {
        if (layerNames[i] == name)
            return i;
    }
    return -1;
}

uint32_t ProjectSettings::MaskOf(const std::vector<std::string>& names) const {
    uint32_t m = 0;
    for (const auto& n : names) {
        const int l = LayerByName(n);
        // Keeps -1 out of the shift; "Default" and "UI" give 1 | 32 = 33.
        if (l >= 0)
            m |= 1u << l;
    }
    return m;
}

bool ProjectSettings::HasTag(std::string_view tag) const {
    return std::find(tags.begin(), tags.end(), tag) != tags.end();
}

void ProjectSettings::SetLayersIgnored(int a, int b, bool ignored) {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return;
    if (ignored) {
        // LayersIgnored reads only row a, so both rows must change: for 4 and 5, row 4 gets bit 5
        // and row 5 bit 4.
        ignoreLayers[a] |= 1u << b;
        ignoreLayers[b] |= 1u << a;
    } else {
        ignoreLayers[a] &= ~(1u << b);
        ignoreLayers[b] &= ~(1u << a);
    }
}

bool ProjectSettings::LayersIgnored(int a, int b) const {
    if (a < 0 || a > 31 || b < 0 || b > 31)
        return false;
    return (ignoreLayers[a] >> b) & 1u;
}

}  // namespace keyhole
