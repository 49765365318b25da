#pragma once
// Name matching the input layer's lookups share (key names, binding paths, buttons).
#include <cctype>
#include <cstddef>
#include <string_view>

namespace keyhole {

/// The letter in lower case, other bytes as they are (std::tolower of the "C" locale, which the
/// program never leaves, without its call: bindings are matched every frame).
inline char LowerAscii(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

inline bool EqualsNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    }
    return true;
}

inline std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

}  // namespace keyhole
