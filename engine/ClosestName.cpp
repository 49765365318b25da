/*
 * Finds the known name nearest to a mistyped one and words the suggestion. DidYouMean drops
 * hopeless candidates, ClosestName ranks the rest by EditDistance, and DidYouMeanName formats the
 * winner, passing an empty result through as no suggestion.
 */
#include "engine/ClosestName.h"

#include <algorithm>
#include <utility>

namespace keyhole {

size_t EditDistance(std::string_view a, std::string_view b) {
    // Two rows of the distance table suffice: prev[j] is the cost of turning the first i - 1
    // characters of a into the first j of b.
    std::vector<size_t> prev(b.size() + 1), cur(b.size() + 1);
    for (size_t j = 0; j <= b.size(); ++j)
        prev[j] = j;
    for (size_t i = 1; i <= a.size(); ++i) {
        cur[0] = i;
        for (size_t j = 1; j <= b.size(); ++j) {
            const size_t sub = prev[j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1);
            cur[j] = std::min({prev[j] + 1, cur[j - 1] + 1, sub});
        }
        std::swap(prev, cur);
    }
    return prev[b.size()];
}

std::string ClosestName(std::string_view name, const std::vector<std::string>& candidates) {
    const size_t limit = std::max<size_t>(2, name.size() / 3);
    std::string best;
    // Starting one past the limit makes the strict comparison accept a distance equal to it; on a
    // tie the earlier candidate stays. A 12-character name allows 4 edits.
    size_t bestD = limit + 1;
    for (const auto& c : candidates) {
        const size_t d = EditDistance(name, c);
        if (d < bestD) {
            bestD = d;
            best = c;
        }
    }
    return best;
}

std::string DidYouMean(std::string_view name, const std::vector<std::string>& candidates) {
    // Edit distance is quadratic in the lengths: long names get no suggestion.
    constexpr size_t kLongest = 200;
    if (name.size() > kLongest)
        return {};
    std::vector<std::string> close;
    for (const std::string& c : candidates) {
        // The length difference is the least possible distance, so this filter loses no candidate
        // that ClosestName would accept.
        const size_t d = c.size() > name.size() ? c.size() - name.size() : name.size() - c.size();
        if (c.size() <= kLongest && d <= std::max<size_t>(2, name.size() / 3))
            close.push_back(c);
    }
    const std::string best = ClosestName(name, close);
    return best == name ? std::string() : DidYouMeanName(best);
}

std::string DidYouMeanName(std::string_view suggestion) {
    return suggestion.empty() ? std::string() : " — did you mean '" + std::string(suggestion) + "'?";
}

}  // namespace keyhole
