#pragma once
// How expectations compare an expected object name with an object's path.
#include <string>

namespace keyhole {

/// `expected` is the path, or (without a "/") the last name of the path.
inline bool SameObjectName(const std::string& expected, const std::string& path) {
    if (expected == path)
        return true;
    const size_t slash = path.rfind('/');
    return expected.find('/') == std::string::npos && slash != std::string::npos &&
           path.substr(slash + 1) == expected;
}

}  // namespace keyhole
