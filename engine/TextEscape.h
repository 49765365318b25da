#pragma once
// Text from outside (file names, object names, file contents) shown in the log, the trace and
// reports: control characters and bytes that are not valid UTF-8 are written as escapes, so
// such text can neither forge a line nor drive the terminal. Valid UTF-8 (accents, emoji) is
// kept as it is.
#include <string>
#include <string_view>

namespace keyhole {

/// "\n", "\r", "\t", "\\x1b" (other C0 controls and DEL as "\xNN", C1 controls as "\u0085"),
/// and each byte of an invalid UTF-8 sequence as "\xNN". A backslash stays a backslash.
std::string EscapeText(std::string_view text);

/// True when EscapeText would change nothing.
bool IsPlainText(std::string_view text);

}  // namespace keyhole
