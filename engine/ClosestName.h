#pragma once
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace keyhole {

/// Edit distance used for "did you mean" suggestions.
size_t EditDistance(std::string_view a, std::string_view b);
/// Closest of the candidates (distance <= max(2, len/3)), or empty.
std::string ClosestName(std::string_view name, const std::vector<std::string>& candidates);

}  // namespace keyhole
