/*
 * Turns OpenXR result codes into text by expanding the reflection header's list of results into a
 * switch, so the known names follow the headers the build uses.
 */
#include "headset/XrCall.h"

#include <openxr/openxr_reflection.h>

namespace keyhole {

std::string XrResultName(XrResult result) {
    switch (result) {
#define KEYHOLE_XR_RESULT_CASE(name, value) \
    case name:                              \
        return #name;
        XR_LIST_ENUM_XrResult(KEYHOLE_XR_RESULT_CASE)
#undef KEYHOLE_XR_RESULT_CASE
            default : break;
    }
    return "XrResult(" + std::to_string(static_cast<int>(result)) + ")";
}

std::string XrCallFailure(const char* call, XrResult result) {
    return std::string(call) + " failed: " + XrResultName(result);
}

}  // namespace keyhole
