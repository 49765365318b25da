#pragma once
// OpenXR results as text: every failed call of the backend becomes one line that names the
// call and the result, e.g. "xrCreateSession failed: XR_ERROR_GRAPHICS_DEVICE_INVALID".
#include <string>

#include <openxr/openxr.h>

namespace keyhole {

/// The result's enumerator name ("XR_SESSION_LOSS_PENDING"), or "XrResult(-1234)" for a
/// value this build's headers do not know. Needs no instance, so it also names the failures
/// of xrCreateInstance.
std::string XrResultName(XrResult result);

/// "<call> failed: <result name>".
std::string XrCallFailure(const char* call, XrResult result);

/// Tells whether an OpenXR call succeeded; when it did not, `error` (if still empty) gets
/// the call's failure line. Success codes such as XR_SESSION_LOSS_PENDING count as success.
inline bool XrOk(XrResult result, const char* call, std::string& error) {
    if (XR_SUCCEEDED(result))
        return true;
    if (error.empty())
        error = XrCallFailure(call, result);
    return false;
}

}  // namespace keyhole
