#pragma once
// The scene view's text labels drawn with Dear ImGui: the simulator's window and the
// headset's eyes draw them the same way.
#include <vector>

#include "sim/SceneView.h"

struct ImDrawList;

namespace keyhole {

/// Adds each label, centred on its point, to `list` (an ImGui frame must be under way);
/// `scale` takes the view's pixels to the ImGui display's.
void AddViewLabels(ImDrawList& list, const std::vector<ViewLabel>& labels, float scale);

}  // namespace keyhole
