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

/// The one wording of a suggestion in every message of the program: " — did you mean 'x'?"
/// for the candidate closest to `name` (as ClosestName, and never `name` itself), or empty.
std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates);
/// The same wording for a suggestion found otherwise (a key code, a registry's nearest
/// type): " — did you mean 'x'?", or empty when `suggestion` is.
std::string DidYouMeanName(std::string_view suggestion);

}  // namespace keyhole
