#pragma once
// The line diff that `keyhole check --fix --dry-run` prints.
#include <string>
#include <string_view>

namespace keyhole {

/// A line diff of two texts in the unified format ("--- a", "+++ b", "@@ -l,n +l,n @@",
/// three lines of context); empty when they are equal. Lines end at "\n", "\r\n" or "\r";
/// the names and the lines are shown escaped (engine/TextEscape.h), so that a control
/// character in a file can neither forge a line of the diff nor drive the terminal.
std::string LineDiff(std::string_view before, std::string_view after, const std::string& beforeName,
                     const std::string& afterName);

}  // namespace keyhole
