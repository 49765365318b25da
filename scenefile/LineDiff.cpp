#include "scenefile/LineDiff.h"

#include <algorithm>
#include <cstdint>
#include <vector>

#include "engine/TextEscape.h"

namespace keyhole {

namespace {

// Each line with its line break, so that a changed ending counts as a changed line.
std::vector<std::string_view> SplitLines(std::string_view t) {
    std::vector<std::string_view> out;
    size_t start = 0;
    while (start < t.size()) {
        size_t end = t.find_first_of("\r\n", start);
        if (end == std::string_view::npos)
            end = t.size();
        else if (t[end] == '\r' && end + 1 < t.size() && t[end + 1] == '\n')
            end += 2;
        else
            end += 1;
        out.push_back(t.substr(start, end - start));
        start = end;
    }
    return out;
}

// A line as shown: without its break, escaped.
std::string Shown(std::string_view line) {
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
        line.remove_suffix(1);
    return EscapeText(line);
}

}  // namespace

std::string LineDiff(std::string_view before, std::string_view after, const std::string& beforeName,
                     const std::string& afterName) {
    if (before == after)
        return "";
    const std::vector<std::string_view> a = SplitLines(before);
    const std::vector<std::string_view> b = SplitLines(after);
    // Common prefix and suffix first, then a longest common subsequence of the middle.
    size_t pre = 0;
    while (pre < a.size() && pre < b.size() && a[pre] == b[pre])
        ++pre;
    size_t suf = 0;
    while (suf < a.size() - pre && suf < b.size() - pre && a[a.size() - 1 - suf] == b[b.size() - 1 - suf])
        ++suf;
    const size_t n = a.size() - pre - suf;
    const size_t m = b.size() - pre - suf;
    // ' ', '-' or '+' with the line, for the whole files.
    std::vector<std::pair<char, std::string_view>> ops;
    for (size_t i = 0; i < pre; ++i)
        ops.push_back({' ', a[i]});
    if (n * m <= 4'000'000) {
        std::vector<std::vector<uint32_t>> lcs(n + 1, std::vector<uint32_t>(m + 1, 0));
        for (size_t i = n; i-- > 0;) {
            for (size_t j = m; j-- > 0;) {
                lcs[i][j] =
                    a[pre + i] == b[pre + j] ? lcs[i + 1][j + 1] + 1 : std::max(lcs[i + 1][j], lcs[i][j + 1]);
            }
        }
        size_t i = 0;
        size_t j = 0;
        while (i < n || j < m) {
            if (i < n && j < m && a[pre + i] == b[pre + j]) {
                ops.push_back({' ', a[pre + i]});
                ++i;
                ++j;
            } else if (i < n && (j == m || lcs[i + 1][j] >= lcs[i][j + 1])) {
                ops.push_back({'-', a[pre + i++]});
            } else {
                ops.push_back({'+', b[pre + j++]});
            }
        }
    } else {
        // Too large to align: the middle as removed, then added.
        for (size_t i = 0; i < n; ++i)
            ops.push_back({'-', a[pre + i]});
        for (size_t j = 0; j < m; ++j)
            ops.push_back({'+', b[pre + j]});
    }
    for (size_t i = a.size() - suf; i < a.size(); ++i)
        ops.push_back({' ', a[i]});

    constexpr size_t kContext = 3;
    std::string out = "--- " + EscapeText(beforeName) + "\n+++ " + EscapeText(afterName) + "\n";
    size_t k = 0;
    while (k < ops.size()) {
        if (ops[k].first == ' ') {
            ++k;
            continue;
        }
        // A hunk: from kContext lines before this change to kContext lines after the last
        // change that is at most 2 * kContext unchanged lines away from the previous one.
        size_t start = k >= kContext ? k - kContext : 0;
        size_t end = k;
        size_t last = k;
        while (end < ops.size()) {
            if (ops[end].first != ' ')
                last = end;
            else if (end - last > 2 * kContext)
                break;
            ++end;
        }
        end = std::min(ops.size(), last + 1 + kContext);
        size_t lineA = 1;
        size_t lineB = 1;
        for (size_t q = 0; q < start; ++q) {
            lineA += ops[q].first != '+';
            lineB += ops[q].first != '-';
        }
        size_t countA = 0;
        size_t countB = 0;
        for (size_t q = start; q < end; ++q) {
            countA += ops[q].first != '+';
            countB += ops[q].first != '-';
        }
        out += "@@ -" + std::to_string(countA ? lineA : lineA - 1) + "," + std::to_string(countA) + " +" +
               std::to_string(countB ? lineB : lineB - 1) + "," + std::to_string(countB) + " @@\n";
        for (size_t q = start; q < end; ++q) {
            out += ops[q].first;
            out += Shown(ops[q].second);
            out += "\n";
        }
        k = end;
    }
    return out;
}

}  // namespace keyhole
