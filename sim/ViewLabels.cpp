/*
 * Measures each label at its scaled size first, since centring needs the drawn extent before the
 * text is placed.
 */
#include "sim/ViewLabels.h"

#include <imgui.h>

namespace keyhole {

void AddViewLabels(ImDrawList& list, const std::vector<ViewLabel>& labels, float scale) {
    for (const ViewLabel& l : labels) {
        const float size = l.pixels * scale;
        const ImVec2 extent = ImGui::GetFont()->CalcTextSizeA(size, 1e9f, 0.0f, l.text.c_str());
        // With scale 2, a point at x 100 and text 60 wide start at 200 - 30 = 170.
        const ImVec2 at(l.at.x * scale - extent.x * 0.5f, l.at.y * scale - extent.y * 0.5f);
        list.AddText(ImGui::GetFont(), size, at,
                     ImGui::ColorConvertFloat4ToU32(ImVec4(l.color.r, l.color.g, l.color.b, l.color.a)),
                     l.text.c_str());
    }
}

}  // namespace keyhole
