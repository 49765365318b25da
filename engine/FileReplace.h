#pragma once
// Replacing a user's file with new contents, for the tools that rewrite files they read
// (`keyhole check --fix`, an editor's save). The new contents go into a file created
// exclusively, under a name nobody can guess, in the same folder, and are synced before a
// rename puts them in place, so that the file is at every moment either the old or the new
// one. Nothing is written when the file changed since it was read (as git refuses), when it
// is read-only, or when the new file could not keep its mode and owner. A symbolic link is
// kept and its target written; a file with more than one hard link is refused, since a
// rename would split the links and writing in place would leave every name with a
// half-written file after a crash or a full disk.
#include <filesystem>
#include <string>
#include <string_view>

#include "engine/FileRead.h"

namespace keyhole {

/// Replaces the contents of the file at `path` (or of the file its links lead to) with
/// `text`, provided it still is the file `readStamp` describes (ReadFileBounded's stamp).
/// Returns an empty string, or why nothing was written ("it changed since it was read",
/// "it is read-only", "it has 2 hard links ...", "No space left on device").
std::string ReplaceFile(const std::filesystem::path& path, std::string_view text, const FileStamp& readStamp);

}  // namespace keyhole
